// Which entries are directories: one rule for the scan, the archive summary,
// extraction, the rewrites, the stub program and arjx.  A header describes a
// directory when its file type is 3 or its attributes carry the directory
// bit; the scan marks such an entry with a final backslash on its listed
// name, so the rule can be asked of a listed entry too (its file type is not
// kept in the item).  Only the host header and constants are included, so
// the programs outside the engine can use the rule.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/arj_format.h"
#include "platform/file_attributes.h"

namespace arj {

// The DOS attributes of a header's entry.  UNIX hosts store permission
// bits in the access mode: a directory then gets the directory bit alone,
// a file the archive bit when its owner may write it (0x80), else the
// read-only bit.
inline uint32_t HeaderAttributes(uint8_t hostSystem, uint8_t fileType, uint32_t accessMode) {
    if (hostSystem != HostUnix) return accessMode;
    if (fileType == FileTypeDirectory) return AttrDirectory;
    return (accessMode & 0x80u) ? AttrArchive : AttrReadOnly;
}

// The rule on a header's file type byte and DOS attributes (for a UNIX
// host, those HeaderAttributes gives).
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
