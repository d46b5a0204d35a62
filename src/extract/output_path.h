// Where an archive entry is extracted, and creating that file with its
// directory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

// dst (PathBufferSize bytes) := outputDir (taken as it is, with its trailing
// backslash if any) plus the entry's stored name as pathMode says: 0 the
// last component only; 1 the full stored path with basePath removed from
// names that begin with it; any other value the full stored path.
//
// Whatever the archive holds, the result stays inside the output directory:
// slashes become backslashes (both separate components), and empty
// components go (so every leading separator and \\server\share), and so do
// "." and "..".  Every component is a name the system can create:
// - on Windows, the characters < > : " | ? * and control characters become
//   '_' (so no drive prefix and no alternate stream); each component loses
//   its trailing dots and spaces (so "..." goes too); a component that is a
//   device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9,
//   in any case, alone or with an extension) gets a '_' in front;
// - on posix every other character stays as it is (control characters,
//   ? * : < > | " and trailing dots and spaces are legal in a name there),
//   so "a:b" and "a_b" stay two names.
// A name ending in a backslash (a directory entry) keeps it.
//
// A result that would not fit in PathBufferSize bytes is refused: dst is
// then the empty string, which no directory or file service accepts, so the
// caller's EnsureDirectory or CreateOutputFile fails and the extraction
// ends with StatusFileError.  Returns dst.
char* BuildOutputPath(const char* storedName, const char* outputDir, const char* basePath, int32_t pathMode,
                      char* dst);

// True when a component of path after its first directoryLength
// characters (the output directory, which the host chose) is a symbolic
// link or, on Windows, a reparse point: the last component included, and
// whether or not the link's target exists.  Extraction refuses such a path,
// since writing through it would reach outside the output directory or into
// a file the link names.
bool HasLinkBelow(const char* path, size_t directoryLength);

// What a look along an output path found, for creating that same path
// right after it with no other code run in between.
struct OutputPathCheck {
    bool FolderKnown;  // every folder of the path exists, and none below the output directory is a link
    bool NameFree;     // nothing has the path's own name
    bool NameIsFolder; // the path itself is a folder, as are all its folders below the output directory
};
constexpr OutputPathCheck NothingKnown = {false, false, false};

// HasLinkBelow for the next entry of one extraction run: true when a
// component after the first directoryLength characters is a link; check
// tells what else the look found (NothingKnown when it found a link).
//
// Folders that an earlier call of the run saw (without following links) to
// be folders and not links are not looked at again while the path stays
// inside them: one record of the deepest such folder of the last path, so
// the entries of one folder cost a look at their own name only.  The engine
// never removes, renames or replaces a folder while it extracts (it deletes
// and renames files only, and refuses a directory wherever a file would
// go), so within a run only code outside it could put a link where a folder
// was.  Hence ForgetCheckedFolders at the start of every run and whenever
// the host's code has run (a callback), after which every folder is looked
// at again; a folder the engine creates is trusted only once a later look
// has seen it.
bool FindLinkBelow(const char* path, size_t directoryLength, OutputPathCheck* check);
void ForgetCheckedFolders();

// Creates the directory of path with its missing parents, then the file
// as a new file (CreateNewFile: write access, shared for reading), so it is
// never opened through a link.  When something has path's name already (a
// file the host agreed to replace), the new file is made beside it in the
// same directory, its name written into tempPath (PathBufferSize bytes; ""
// when the file was made under path itself), and PlaceOutputFile renames it
// over the old one once it is complete: another name of the old file (a hard
// link) keeps the old content, and a link there is replaced, not followed.
// 1 with the handle in *handleOut; 0 with *handleOut invalid when the
// directory or the file cannot be created, or path is a directory or a
// read-only file, which no new file can replace (the caller sets
// StatusFileError).
int CreateOutputFile(FileHandle* handleOut, const char* path, char* tempPath);
// The same after FindLinkBelow looked along path: a known folder is not made
// again and a free name is created at once (as a new file, so a name taken
// in the meantime fails the creation rather than being written through).
int CreateOutputFile(FileHandle* handleOut, const char* path, char* tempPath, const OutputPathCheck& check);
// Puts a file that CreateOutputFile made beside path in place, once it is
// closed (ReplaceFileAtomically).  1 on success, or at once when tempPath is
// ""; 0 when the rename fails (a read-only, open or directory target), the
// temporary file then deleted.
int PlaceOutputFile(const char* tempPath, const char* path);

}  // namespace arj
