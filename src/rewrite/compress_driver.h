// Putting new entries into an archive: a new archive written straight from
// the add list, an existing one rewritten through a temporary file (kept,
// replaced and dropped entries, then the new ones), and directory entries
// with no directory on disk behind them.
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

void CreateNewArchive(const FileMaskList* list);
void UpdateArchive(const FileMaskList* list);

// Whether an archived entry (its ANSI name) is named by a path of the add
// list; sourceGuess (PathBufferSize bytes) receives where that path's file
// would be read from.
bool MatchesAddList(const char* entryName, const FileMaskList* list, char* sourceGuess);
// What to do with an archived entry a listed path names: 0 replace, 1 keep,
// 2 stop; the host's other answers mean replace.
int32_t DecideReplace(const ArcFileItem* entry, const char* sourceGuess);

// A directory name a host may add: no forbidden character after the first,
// and not one of the device names AUX, CON and PRN.
bool ValidateDirectoryName(const char* name);
// Writes a directory entry (current time, file type 3) at the output.
int WriteDirectoryHeader(const char* name, uint32_t attributes);

}  // namespace arj
