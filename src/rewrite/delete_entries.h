// Deleting entries from the attached archive through a rewrite.
#pragma once

#include "arjengine.h"
#include "format/archive_file.h"

namespace arj {

// Writes archive anew without every entry whose listed name is the name
// of an entry masks selects (compared without regard to case), and swaps it
// in.  Each deleted entry is reported to the FileNameProc, each kept one
// followed by the ProgressProc, whose answer 0 cancels (StatusCancelled).
// The status tells how it went: StatusFileError when the archive cannot be
// read, would reach 2 GiB or cannot be replaced, StatusNoMemory, or
// StatusWriteShort.  Sets no status on success: the caller clears it first.
// Once the new archive is in place, archive describes it.
void DeleteEntries(ArchiveFile& archive, const FileMaskList* masks);

}  // namespace arj
