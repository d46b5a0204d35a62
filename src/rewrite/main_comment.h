// The archive comment, rewritten in the main header of an archive.
#pragma once
#include <cstdint>

#include "format/archive_file.h"

namespace arj {

// Makes text (ANSI, length bytes, no zero among them; read only when length
// is above 0) the comment of archive, the session's: the engine's held copy
// first, then the main header through a rewrite that carries every other
// byte over, then the archive summary rebuilt; archive's layout then
// describes the new file.  length 0 removes the comment, and does nothing
// at all (the status included) when there is none.  A comment the main
// header cannot take is refused with StatusCommentTooLong before anything
// changes.  Otherwise the status tells how the rewrite went: StatusFileError
// when the archive cannot be read or replaced, StatusNoMemory, or
// StatusWriteShort; the held copy stays the new comment either way.
void SetMainComment(ArchiveFile& archive, const char* text, int32_t length);

}  // namespace arj
