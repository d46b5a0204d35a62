// Directories, attributes, time stamps and the few other system services the
// engine needs, in the engine's own terms.  Win32 attribute bits throughout:
// the posix backend derives them from the file mode.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "platform/file_attributes.h"
#include "platform/file_io.h"

namespace arj {

constexpr uint32_t InvalidAttributes = 0xFFFFFFFFu;

// Attributes of path, or InvalidAttributes when it does not exist.
uint32_t GetAttributes(const char* path);
// 1 when path itself is a symbolic link (on Windows any reparse point: a
// link or a junction), whether or not its target exists; never follows it.
// 0 otherwise, and when nothing has that name.
int IsLinkPath(const char* path);
// What a name is, without following a link there: nothing (the name or
// one of its folders does not exist), a link (on Windows any reparse point,
// as IsLinkPath), a folder, or anything else, which includes a name the
// system could not look at for another reason.
enum class NameKind { Missing, Link, Folder, Other };
NameKind KindOfName(const char* path);
// The same, and for a folder the device and index of what it saw in *device
// and *index (posix; left 0 on Windows, where a held folder cannot move).
NameKind KindOfName(const char* path, uint64_t* device, uint64_t* index);
// 1 when a and b name one existing file or folder, however they are spelled
// ("DIR\.\a.arj", "DIR/a.arj", a link, on Windows another case or a short
// name): the same volume serial and file index on Windows, the same device
// and inode on posix, where names that differ in case are different files.
// 0 otherwise, and when either does not exist.  Wherever a file about to be
// written could be one being read, this is the test, never the spelling.
int IsSameFile(const char* a, const char* b);
// 0 on success, else the system's error code.
uint32_t SetAttributes(const char* path, uint32_t attributes);
// 1 when path (links followed) is a regular file: not a folder, a FIFO, a
// device or a socket, whose open or read may wait for ever.  0 otherwise.
int IsRegularFile(const char* path);
// 1 when path exists and is a directory / is not a directory.
int IsExistingDirectory(const char* path);
int IsExistingFile(const char* path);
// Creates one directory level.  1 on success, 0 otherwise.
int CreateSingleDirectory(const char* path);
// Creates path and every missing parent (skipping the drive, or the server
// and share of a UNC path).  1 when the directory exists afterwards.
int CreateDirectoryTree(const char* path);
// StripTrailingBackslash on a copy, then CreateDirectoryTree.
int EnsureDirectory(const char* path);
// Attributes become exactly AttrArchive when path is an existing file.
void ResetToArchiveAttribute(const char* path);

// Stamp of the file's last-write time as a local-time MS-DOS stamp; a time
// outside 1980..2107 gives date 0x41 and time 0.  0 on success, -1 otherwise.
int GetFileDosStamp(FileHandle handle, uint32_t* stampOut);
// GetFileDosStamp and GetFileLength of an open file from one query of the
// system (adding asks both of every file).  0, or -1 when either would
// fail; the Seek fault site covers it, as it does the length query.
int GetFileStampAndLength(FileHandle handle, uint32_t* stampOut, int32_t* lengthOut);
// What tells one state of a file from another without reading it: the file
// itself (device and index, the same through every name and link of it), its
// length, its last-write time and, where the system keeps one, the time its
// content or metadata last changed, which no program can set back (0 where
// there is none).  Times count 100 ns units on the system's file clock.
struct FileIdentity {
    uint64_t Device;
    uint64_t Index;
    int64_t Size;
    int64_t WriteTime;
    int64_t ChangeTime;
};
// The identity of an open file, or of what path names (links followed).  1
// on success, 0 otherwise.
int GetHandleIdentity(FileHandle handle, FileIdentity* identity);
int GetPathIdentity(const char* path, FileIdentity* identity);
// Whether two identities describe the same file in the same state.
inline bool SameFileState(const FileIdentity& a, const FileIdentity& b) {
    return a.Device == b.Device && a.Index == b.Index && a.Size == b.Size && a.WriteTime == b.WriteTime &&
           a.ChangeTime == b.ChangeTime;
}
// The system's time now on the clock of FileIdentity's times.
int64_t CurrentFileClock();
constexpr int64_t FileClockSecond = 10000000;

// Sets the last-write time from a local-time MS-DOS stamp.  0 or -1.
int SetFileDosStamp(FileHandle handle, uint32_t stamp);
// Sets the last-write time to a POSIX time (seconds since 1970 UTC), to the
// second.  0 or -1.
int SetFileUnixTime(FileHandle handle, int64_t unixSeconds);
// For a file written ahead of its turn on another thread: the POSIX time
// SetFileDosStamp most likely gives stamp, from the zone alone (a local time
// the zone names once, with no change of offset nearby), without touching
// what the conversions in order keep; false when there is no such guess
// (always on Windows).  Any thread.
bool GuessDosStampTime(uint32_t stamp, int64_t* unixSeconds);
// SetFileDosStamp (its conversion made as always, in order) on a file whose
// last-write time was set to had already: no system call when the stamp
// gives that time.  0 or -1.
int SetFileDosStampOver(FileHandle handle, uint32_t stamp, int64_t had);
// On posix SetFileDosStamp converts most stamps without the C library's
// mktime, whose answer for a time in a gap or an overlap of the zone depends
// on its previous answer: this brings that state to what converting every
// stamp through mktime would have left, and has the system's zone read
// again at the next conversion (no system call when nothing was converted).
// The extraction calls it when a run starts and when it ends.  Nothing to do
// on Windows.
void SettleLocalTime();
// The current local time as an MS-DOS stamp.
uint32_t CurrentDosStamp();
// The local-time MS-DOS stamp of a POSIX time (seconds since 1970 UTC), as
// UNIX-host archives store it.  Times before 1980 give date 0x41 and time 0,
// times after 2107 the last stamp of 2107.
uint32_t DosStampFromUnixTime(int64_t unixSeconds);

// Fills a find-data record for path (attributes, times, size, name without
// directory).  1 when found, 0 otherwise.
int FindFileData(const char* path, FindDataRecord* record);

// The full path of the engine's own module file, or "" when unknown (or
// when it does not fit in size bytes).  module is the handle the library was
// loaded with, null when the engine is linked into a program (the program's
// file is then named on Windows).  Returns the length.
int32_t GetModulePath(void* module, char* buffer, int32_t size);
// A loaded library; null on failure.
void* LoadModule(const char* path);
void* FindModuleFunction(void* module, const char* name);
void UnloadModule(void* module);

// 1 when path lies on a removable drive (a floppy): the drive its letter
// and colon name, or the current directory's drive for a path without one;
// 0 otherwise, and for a network path.  The posix backend has no drives: a
// path counts as removable when it lies below the directory set with
// SetRemovableDirectory.
int IsRemovableDrive(const char* path);
// Makes the directory path (an engine path) and everything below it count as
// a removable drive on posix; null or "" clears it.  Tests only; the win32
// backend ignores it.
void SetRemovableDirectory(const char* path);

// The temporary directory with a trailing backslash.  Returns its length, 0
// when it cannot be determined.
int32_t GetTempDirectory(char* buffer, int32_t size);

// The calling thread's last system error code (for diagnostics).
uint32_t LastSystemError();

}  // namespace arj
