// Directory entries a host adds by name, with no directory on disk behind
// them.
#pragma once

#include "format/archive_file.h"

namespace arj {

// A directory name a host may add: not empty, no forbidden character after
// the first, not one of the device names AUX, CON and PRN, and short enough
// to take a trailing backslash in a path buffer.
bool ValidateDirectoryName(const char* name);

// Appends a directory entry for name (valid by ValidateDirectoryName) behind
// the entries of archive, through a rewrite; the path mode
// becomes 1 (relative) until the host passes its options again.  An archive
// that holds a directory entry of that name already is left alone with
// StatusDirectoryExists.  Otherwise the status tells how the rewrite went:
// StatusFileError, StatusNoMemory or StatusWriteShort.  Sets no status on
// success: the caller clears it first.  Once the new archive is in place,
// archive describes it.
void AppendDirectoryEntry(ArchiveFile& archive, const char* name);

}  // namespace arj
