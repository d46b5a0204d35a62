// Entry lists, the archive summary and the archive comment, as handed to
// hosts.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/archive_file.h"

namespace arj {

// Empties list without releasing anything.
void ClearEntryList(ArcFileList* list);

// Scans archive into list (emptied first, without releasing) with the
// entries masks selects, summarises it into Engine.Info (valid from then on)
// and returns the ratio.  The status is unchanged on success,
// StatusFileError or StatusNoMemory on failure; the list then holds the
// entries read before it.
int32_t BuildEntryList(ArchiveFile& archive, ArcFileList* list, const FileMaskList* masks);

// Copies the summary of the last list built into info; when none is valid,
// summarises every entry of archive with their comments as a scan reads
// them, keeping no list (the same summary as of a list of them), and leaves
// the summary invalid again.  On a failure info is left alone, and the
// summary of the entries read before it is taken as valid by the next call.
void ReadArchiveInfo(ArchiveFile& archive, ArchiveInfo* info);

// Fills comment with an engine-allocated copy of the archive comment, or
// with no text and length 0 when there is none (or no memory for the copy).
void CopyMainComment(ArcComment* comment);

}  // namespace arj
