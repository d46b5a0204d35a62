// The comments of entries, rewritten in their headers.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/archive_file.h"

namespace arj {

// Gives every entry of archive that masks selects the comment text (ANSI, length bytes, no
// zero among them; null or length 0 for none) through a rewrite: selected
// headers are rebuilt, every other entry is copied byte for byte.  Entry
// comments are loaded by every later scan.  Every selected header is checked
// before anything is written, so a refusal (StatusCommentTooLong, or
// StatusFileError for a header that cannot be read or an archive that would
// reach 2 GiB) leaves no trace.  A failure already in the status ends the
// call before the archive is read.  Otherwise the status tells how the
// rewrite went: StatusFileError, StatusNoMemory or StatusWriteShort.  Once
// the new archive is in place, archive describes it.
void SetEntryComments(ArchiveFile& archive, const FileMaskList* masks, const char* text, int32_t length);

}  // namespace arj
