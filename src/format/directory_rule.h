// Which entries are directories: one rule for the scan, the archive summary,
// extraction and the rewrites.  A header describes a directory when its file
// type is 3 or its attributes carry the directory bit; the scan marks such an
// entry with a final backslash on its listed name, so the rule can be asked
// of a listed entry too (its file type is not kept in the item).
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/arj_format.h"
#include "platform/file_system.h"

namespace arj {

// The rule on a header's file type byte and access mode.
inline bool IsDirectoryHeader(uint8_t fileType, uint32_t attributes) {
    return fileType == FileTypeDirectory || (attributes & AttrDirectory) != 0;
}

// The rule on an entry the scan listed: its directory bit, or the final
// backslash the scan gave it.
inline bool IsDirectoryEntry(const ArcFileItem* entry) {
    return (entry->Attributes & AttrDirectory) != 0 ||
           (entry->NameLength > 0 && entry->Name[entry->NameLength - 1] == '\\');
}

}  // namespace arj
