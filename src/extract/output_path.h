// Where an archive entry is extracted, and creating that file with its
// directory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/file_io.h"
#include "platform/output_folder.h"
#include "platform/paths.h"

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
    // Set by the caller: the host asked for the file there to be replaced,
    // so CreateOutputFile resets its attributes to the archive bit first
    // (a read-only file becomes writable), in the folder it opened.
    bool ResetExisting;
    // What the look saw at the path's folder itself (one below the output
    // directory), which tells CreateOutputFile whether the folder it keeps
    // open, or reaches from there, is that one without looking again.
    SeenFolder Folder;
};
constexpr OutputPathCheck NothingKnown = {false, false, false, false, NothingSeen};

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

// A file while extraction writes it: made under a temporary name of its own
// in its folder, which stays open (platform/output_folder.h), and renamed to
// its own name once complete, so that a run stopped at any point leaves no
// part of a file under the file's name.
struct OutputTarget {
    OutputFolder* Folder = nullptr;  // open while the file is written (KeptOutputFolder)
    char Name[PathBufferSize] = "";  // its own name in the folder
    char TempName[16] = "";          // the name it is written under; "" when under Name itself
    bool Replaces = false;           // something had Name: the file goes over it
    uint32_t CreatedAttributes = InvalidAttributes;  // what the new file has (CreateFileInFolder's)
};
enum class OutputCreation { Created, LinkMet, Failed };

// A file written ahead of its turn (decode_ahead.h) under a temporary name
// in an output folder, complete, open and marked unfinished, offered to
// CreateOutputFile in place of a new one.
struct PreparedOutput {
    const OutputFolder* Folder;  // a hold on the folder it lies in (HoldSameFolder)
    const char* Name;            // its own name there
    const char* TempName;
    FileHandle File;
    uint32_t CreatedAttributes;
};

// Creates a new file for name in folder under a free temporary name
// ("HHHHHHHH.$XT", into temp, 16 bytes), marked unfinished, removing one
// an earlier run abandoned there; InvalidHandle (temp "") when none can be
// made.  *createdAttributes as CreateFileInFolder gives them.
FileHandle CreateTemporaryFile(const OutputFolder& folder, const char* name, char* temp, uint32_t* createdAttributes);
// Whether a temporary name fits beside the names of folder.
bool TemporaryNameFits(const OutputFolder& folder);

// Creates the folder of path with its missing parents, walking down from
// the output directory (its first baseLength characters) without following
// a link, then the file in it as a new file, write access, shared for
// reading.  The file is made as "HHHHHHHH.$XT" beside the name, eight hex
// digits from the CRC-32 of the name (and the next numbers when those are
// taken), marked as unfinished (MarkUnfinished); a file of that name that an
// earlier run left unfinished (RemoveAbandonedFile) is removed first.
// PlaceOutputFile renames it to path once it is complete: over what has the
// name already (a file the host agreed to replace), so that another name of
// the old file (a hard link) keeps the old content and a link there is
// replaced, not followed; to a free name only when the name was free.  Only
// where the temporary name would not fit in a path is a new file made under
// path itself.  Created with the handle in *handleOut; LinkMet when a folder
// below the output directory is a link (StatusLinkInPath for the caller);
// Failed with *handleOut invalid when the folder or the file cannot be
// made, or path is a directory or a read-only file, which no new file can
// replace (StatusFileError).
//
// The folder stays open after the file, for the next file of the run in the
// same folder, which takes it without opening the folders again when the
// folder's path still names it (FolderStillAt); CloseKeptFolder closes it at
// the end of a run.  On Windows, where the folder is held, ReleaseOutputTarget
// closes it, so that the host's code may move it between entries.
//
// prepared, when given, is taken instead of a new file (*adopted set, the
// handle in *handleOut) when it lies in the very folder opened (the same
// folder, reached as above) under the path's own name and that name is
// free; otherwise it is left to the caller and a new file is made as
// without it.
OutputCreation CreateOutputFile(FileHandle* handleOut, const char* path, size_t baseLength,
                                const OutputPathCheck& check, OutputTarget* target,
                                const PreparedOutput* prepared = nullptr, bool* adopted = nullptr);
// Puts the file CreateOutputFile made, once closed, under its own name.  1
// on success, or at once when it was made under it; 0 when the rename fails
// (a read-only, open or directory target, or a name taken meanwhile), the
// temporary file then deleted.
int PlaceOutputFile(OutputTarget* target);
// Deletes the closed file CreateOutputFile made.
void DeleteOutputFile(OutputTarget* target);
// Done with the target (its folder stays kept but on Windows).
void ReleaseOutputTarget(OutputTarget* target);
void CloseKeptFolder();

// The folder CreateOutputFile keeps, taken as it is when path (with its
// final backslash) still names it, else moved to path as OpenOutputFolder
// does (create: folders made when missing); for a directory entry, which
// then releases it with ReleaseKeptFolder.  *folder is the kept folder when
// Opened, nullptr otherwise.
FolderOpening OpenKeptFolder(const char* path, size_t baseLength, bool create, const SeenFolder& seen,
                             OutputFolder** folder);
// Done with the kept folder (it stays kept but on Windows).
void ReleaseKeptFolder();

}  // namespace arj
