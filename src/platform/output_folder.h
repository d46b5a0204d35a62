// The folder an extracted file is written in, held open from the output
// directory down, so that a link or another folder put in place of one of
// its folders once it is open cannot redirect the file:
// - posix: a descriptor of the folder, each folder below the output
//   directory opened from the one above it without following a link
//   (O_NOFOLLOW | O_DIRECTORY, made with mkdirat when missing); the file is
//   created, renamed, deleted and given its attributes relative to it;
// - Windows: every folder from the output directory down held open without
//   following a reparse point and without sharing deletion, so that none
//   can be renamed, removed or replaced while it is held; the file is named
//   by its full path, which then leads through the same folders.
//
// Files extracted into it are written under a name of their own first and
// renamed to theirs once complete.  Such an unfinished file carries a mark
// (MarkUnfinished) that a later run checks before it removes one that a run
// which ended without finishing it left behind.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

// Folders of one path at most: a component takes two characters or more.
constexpr int32_t MaxHeldFolders = PathBufferSize / 2 + 1;

struct OutputFolder {
    intptr_t Handle = -1;           // posix: the folder's descriptor
    char Path[PathBufferSize] = ""; // the folder as an engine path, with its final backslash ("" for the current one)
#ifdef _WIN32
    intptr_t Held[MaxHeldFolders];  // the folders from the output directory down, held open
    int32_t HeldCount = 0;
#else
    uint64_t Device = 0;            // the open folder's device and inode, which stay while it is open
    uint64_t Index = 0;
    // The folders from the output directory (0) down to this one (Handle),
    // held open for the next folder to be reached from the deepest one the
    // two share: each one's descriptor, device and inode, and where its
    // native path ends in Native.
    int32_t Levels = 0;
    int32_t Held[MaxHeldFolders];
    uint64_t HeldDevice[MaxHeldFolders];
    uint64_t HeldIndex[MaxHeldFolders];
    uint16_t HeldEnd[MaxHeldFolders];
    char Native[3 * EnginePathSize];
#endif
};

enum class FolderOpening { Opened, LinkMet, Failed };

// Whether extraction on worker threads writes files ahead of their turn
// here (extract/decode_ahead.h).  On posix a file written ahead holds two
// descriptors and its work runs beside the calling thread's.  On Windows it
// would hold its folders from the output directory down (which the host
// then could not move between entries), and under Wine, where every file
// operation goes through one server, it costs more than it saves: files are
// written at their turn there.
#ifdef _WIN32
constexpr bool FilesWrittenAhead = false;
#else
constexpr bool FilesWrittenAhead = true;
#endif

// What a look along a path saw at the path's folder just before it is
// opened: KindOfName's device and index of it (posix; never Known on
// Windows, where a held folder cannot move).
struct SeenFolder {
    bool Known;
    uint64_t Device;
    uint64_t Index;
};
constexpr SeenFolder NothingSeen = {false, 0, 0};

// Opens the folder path (an engine path, with or without its final
// backslash).  Its first baseLength characters (up to the last backslash
// among them) name the output directory, which the host chose: it is opened
// as named, links followed, and made with its parents when missing and
// create is set.  Every folder below it is opened without following a link,
// and made first when missing and create is set.  LinkMet when one of them
// is a link (on Windows a reparse point), Failed when one is not a folder
// or cannot be made or opened; the folder is then not open.  A folder
// already open in folder is left for the new one; on posix the new one is
// reached from the deepest folder the two paths share, once that one's
// path is seen to still name it (links there not followed), or once the
// folder reached from it is the one seen, when seen is Known.
//
// made, when given, hears of every folder below the output directory that
// this opening made itself (its engine path, with no final backslash), in
// the order made; such an opening never makes the output directory itself
// (Failed when it is missing).
struct MadeFolderNote {
    void (*Made)(void* context, const char* path);
    void* Context;
};
FolderOpening OpenOutputFolder(const char* path, size_t baseLength, bool create, OutputFolder* folder,
                               const SeenFolder& seen = NothingSeen, const MadeFolderNote* made = nullptr);
// Closes what OpenOutputFolder opened (nothing when it is not open).
void CloseOutputFolder(OutputFolder* folder);

// True when path (the folder's engine path) still names the folder open in
// folder, the last component not followed: posix compares the two; on
// Windows a held folder cannot have moved.
bool FolderStillAt(const OutputFolder& folder, const char* path);
// FolderStillAt from a look at the path made just before.
bool FolderIsOne(const OutputFolder& folder, const SeenFolder& seen);

// A second hold on the folder open in from, into to (closed first), which
// stays valid when from moves on or closes: for the file operations in it
// (KindInFolder, DeleteInFolder, ...) and SameOutputFolder, not for
// OpenOutputFolder.  Posix holds the folder's own descriptor (duplicated),
// Windows every folder held (duplicated), so that the folder still cannot
// be moved.  False, with to closed, when the system refuses.
bool HoldSameFolder(const OutputFolder& from, OutputFolder* to);
// True when the two open folders are one folder (device and inode; on
// Windows the volume and file index).
bool SameOutputFolder(const OutputFolder& first, const OutputFolder& second);
// Removes the empty folder name in folder, never through a link.  1 on
// success; 0 when it is not an empty folder or cannot be removed.
int RemoveEmptyFolderInFolder(const OutputFolder& folder, const char* name);

// What has name in folder, without following a link there; *attributes
// gets the attributes of a file or folder (InvalidAttributes otherwise).
NameKind KindInFolder(const OutputFolder& folder, const char* name, uint32_t* attributes);
// Creates name in folder as CreateNewFile creates a path: a new file, never
// through a link.  The Open fault site covers it.  *attributes, when
// given, gets what SetAttributesInFolder would find on the new file (posix;
// InvalidAttributes on Windows).
FileHandle CreateFileInFolder(const OutputFolder& folder, const char* name, uint32_t* attributes = nullptr);
// Renames from to to, both in folder.  With replace, over what has to's
// name as ReplaceFileAtomically does (an open, read-only or directory
// target refused; the move reaches the disk); without, only to a free name,
// as RenamePath.  1 on success.  The Rename fault site covers it.
int RenameInFolder(const OutputFolder& folder, const char* from, const char* to, bool replace);
// Deletes the file name in folder as DeletePath would.  The Delete fault
// site covers it.
int DeleteInFolder(const OutputFolder& folder, const char* name);
// SetAttributes on name in folder (a link there is left alone).  current:
// the attributes the file is known to have (CreateFileInFolder's), so that
// nothing is looked at when they need no change; InvalidAttributes when
// unknown.
uint32_t SetAttributesInFolder(const OutputFolder& folder, const char* name, uint32_t attributes,
                               uint32_t current = InvalidAttributes);

// Marks the file just created as name in folder as unfinished: its
// last-access time, which writing leaves alone, becomes a time no archive
// stamp and no clock of today gives (an odd second of 1980-01-01 with a
// fraction taken from name), and on posix the file is locked for as long as
// it is open.  0 or -1.
int MarkUnfinished(FileHandle handle, const char* name);
// Takes the mark off a file marked unfinished once it is complete (or kept
// broken): its last-access time becomes the current time, as any new
// file's is.  Called with the handle before the file is closed and with its
// own name once it is in place; each backend does it at one of the two
// (Windows through the handle, posix by name, so that a run stopped before
// the rename leaves a file still marked).  0 or -1.
int ClearUnfinishedMarkOpen(FileHandle handle);
int ClearUnfinishedMarkPlaced(const OutputFolder& folder, const char* name);
// Removes name in folder when it is provably an unfinished file of this
// engine that nothing finishes any more: a plain writable file with one
// name (no link), the mark of that name as its last-access time, on posix
// owned by this user and locked by nobody, on Windows open for writing by
// nobody.  1 when it was removed.
int RemoveAbandonedFile(const OutputFolder& folder, const char* name);

// The mark's last-access time for name (both backends): seconds since
// 1970-01-01 UTC, and 100 ns units within the second (never 0, so no whole
// second a stamp gives is ever the mark).
struct UnfinishedMarkTime {
    int64_t Seconds;
    uint32_t Ticks;
};
UnfinishedMarkTime UnfinishedMarkOf(const char* name);

// Records path (an engine path of length characters) as the folder's Path,
// with the final backslash the field promises (both backends).
void RecordFolderPath(OutputFolder* folder, const char* path, size_t length);

}  // namespace arj
