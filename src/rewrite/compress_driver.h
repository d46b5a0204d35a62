// Putting new entries into an archive: a new archive written straight from
// the add list, or an existing one rewritten through a RewriteSession (kept,
// replaced and dropped entries, then the new ones).
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// Adds every path of list to the attached archive: a new archive (NewArchive
// 1) is written from the list, one that exists is updated.  A request for a
// self-extracting archive is refused with StatusNotFound, nothing written.
// The status tells how it went.
void AddListToArchive(const FileMaskList* list);

// Writes the archive at ArchivePath from list alone; an empty or missing
// list is StatusNothingToAdd.  A failure already in the status ends the call
// at once; on any failure the file is deleted again.  Once written, the
// session describes the archive as an attached one (NewArchive 0), so a
// later call in the same session updates it.
void CreateNewArchive(const FileMaskList* list);
// Rewrites the attached archive with every entry a path of list names
// replaced (or kept, as the ReplaceProc answers) and the listed paths added
// behind the old entries.  Clears the status first.
void UpdateArchive(const FileMaskList* list);

// Whether an archived entry (its ANSI name) is named by a path of the add
// list; sourceGuess (PathBufferSize bytes) receives where that path's file
// would be read from.
bool MatchesAddList(const char* entryName, const FileMaskList* list, char* sourceGuess);
// What to do with an archived entry a listed path names: 0 replace, 1 keep,
// 2 stop; the host's other answers mean replace.
int32_t DecideReplace(const ArcFileItem* entry, const char* sourceGuess);

}  // namespace arj
