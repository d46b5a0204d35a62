// Putting new entries into an archive: a new archive written straight from
// the add list, or an existing one rewritten through a RewriteSession (kept,
// replaced and dropped entries, then the new ones).
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/archive_file.h"
#include "platform/file_io.h"

namespace arj {

// Work a caller wraps around the bytes of a new archive: a self-extracting
// build puts its stub in front of the main header and completes the stub
// once the archive is written.  Each returns false once it has set the
// status; the driver then deletes the file.
struct NewArchiveHooks {
    void* Context;
    // Writes the leading part into output, the new, empty file.
    bool (*WriteFront)(void* context, FileHandle output);
    // Finishes the written file at path, closed by then; count is the
    // number of listed paths processed, skipped ones included.
    bool (*Finish)(void* context, const char* path, uint32_t count);
    // Where the file goes in the end (null: the archive's own path), which
    // a listed path naming it is never added as.
    const char* FinalPath;
};

// Writes a new archive at archive's path from list alone; an empty or
// missing list is StatusNothingToAdd.  A failure already in the status ends
// the call at once; on any failure the file is deleted again.  True when the
// archive was written: archive then describes it (its main header, its
// entries right behind it), for the session to take it as an attached one.
// With hooks, their work runs around the archive's own: the file goes on to
// where the caller puts it.
bool CreateNewArchive(ArchiveFile& archive, const FileMaskList* list, const NewArchiveHooks* hooks);
// Rewrites archive with every entry a path of list names replaced (or kept,
// as the ReplaceProc answers) and the listed paths added behind the old
// entries.  Clears the status first.  Once the new archive is in place,
// archive describes it.
void UpdateArchive(ArchiveFile& archive, const FileMaskList* list);

// Whether an archived entry (its ANSI name) is named by a path of the add
// list; sourceGuess (PathBufferSize bytes) receives where that path's file
// would be read from.
bool MatchesAddList(const char* entryName, const FileMaskList* list, char* sourceGuess);
// What to do with an archived entry a listed path names: 0 replace, 1 keep,
// 2 stop; the host's other answers mean replace.
int32_t DecideReplace(const ArcFileItem* entry, const char* sourceGuess);

}  // namespace arj
