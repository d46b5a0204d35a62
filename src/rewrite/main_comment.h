// The archive comment, rewritten in the main header of an archive.
#pragma once
#include <cstdint>

#include "format/archive_file.h"

namespace arj {

// Makes text (ANSI, length bytes, no zero among them; read only when length
// is above 0) the comment of archive, the session's: the main header through
// a rewrite that carries every other byte over, then the engine's held copy
// and the archive summary rebuilt; archive's layout then describes the new
// file.  length 0 removes the comment, and does nothing at all (the status
// included) when there is none; with emptyText (the host's text ended at its
// first byte) it sets the empty comment instead: the archive is rewritten
// without one and the status is that of the rewrite.  A comment the main
// header cannot take is refused with StatusCommentTooLong.  Otherwise the
// status tells how the rewrite went: StatusFileError when the archive cannot
// be read or replaced, StatusArchiveTruncated or StatusArchiveDamaged for an
// archive that is never rewritten, StatusNoMemory, or StatusWriteShort.  On
// every failure the archive and the held copy stay as they were.
void SetMainComment(ArchiveFile& archive, const char* text, int32_t length, bool emptyText);

}  // namespace arj
