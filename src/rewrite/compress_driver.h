// Putting new entries into an archive: a new archive written straight from
// the add list, or an existing one rewritten through a RewriteSession (kept,
// replaced and dropped entries, then the new ones).
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// Adds every path of list to the attached archive: a new archive (NewArchive
// 1) is written from the list, one that exists is updated.  The status tells
// how it went.  (A new self-extracting archive is built by sfx/, which runs
// CreateNewArchive with its hooks.)
void AddListToArchive(const FileMaskList* list);

// Work a caller wraps around the bytes of a new archive: a self-extracting
// build puts its stub in front of the main header and completes the stub
// once the archive is written.  Each returns false once it has set the
// status; the driver then deletes the file.
struct NewArchiveHooks {
    void* Context;
    // Writes the leading part, with OutputHandle open on the new, empty file.
    bool (*WriteFront)(void* context);
    // Finishes the written file at ArchivePath, closed by then; count is the
    // number of listed paths processed, skipped ones included.
    bool (*Finish)(void* context, uint32_t count);
};

// Writes the archive at ArchivePath from list alone; an empty or missing
// list is StatusNothingToAdd.  A failure already in the status ends the call
// at once; on any failure the file is deleted again.  Once written, the
// session describes the archive as an attached one (NewArchive 0), so a
// later call in the same session updates it.
// With hooks, their work runs around the archive's own, and the session is
// left as it was: the file goes on to where the caller puts it.
void CreateNewArchive(const FileMaskList* list, const NewArchiveHooks* hooks);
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
