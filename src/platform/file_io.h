// The file layer: every byte the engine reads or writes passes through here.
//
// The calls reduce every failure to -1 (or 0 for the boolean ones) and never
// touch the archive status; the operation that owns the step decides it.
// Positions and sizes are 32-bit signed: archives and files stay below 2 GiB.
// Paths are engine paths (ANSI, backslash-separated); the posix backend maps
// them to native paths at the system call.
#pragma once
#include <cstdint>

namespace arj {

using FileHandle = intptr_t;
constexpr FileHandle InvalidHandle = -1;

// Only the first character of mode counts:
//   'r' read, shared for reading, open existing;
//   'w' write, shared for reading, create or truncate;
//   'v' write, shared for reading, open existing (fails when missing).
// A file open for reading can be opened for reading again but not for writing;
// a file open for writing cannot be opened again.  An open file cannot be
// deleted or renamed, and a read-only file cannot be opened for writing or
// deleted.
// Any other mode returns InvalidHandle without touching the system.
FileHandle OpenFile(const char* path, const char* mode);
// Opens path for reading as OpenFile(path, "rb") does, and sets *length to
// the file's length as the open found it, or to -1 when the open does not
// learn it (or it lies beyond the 32-bit range); a caller then asks
// GetFileLength.  No process of the engine can write a file while it is
// open for reading, so the length holds while the handle does, unless
// another program changes the file under it.  Saves a reader that needs the
// length the system call GetFileLength makes.  The Open fault site covers it.
FileHandle OpenFileForReading(const char* path, int32_t* length);
// Creates path as a new file open for writing (shared for reading, with the
// archive attribute).  Fails when anything already has that name: a file, a
// directory, or a link, which is never followed, so the new file is always
// the one the name was made for.  The Open fault site covers it.
FileHandle CreateNewFile(const char* path);
// Returns the bytes read (0 at the end of the file), or -1.
int32_t ReadBytes(void* buffer, int32_t count, FileHandle handle);
// Reads as SeekFile to pos (from the start) and then ReadBytes would, in
// one system call where the system has one; the position afterwards is
// unspecified.  The Seek and Read fault sites cover it, in that order.
int32_t ReadBytesAt(FileHandle handle, int32_t pos, void* buffer, int32_t count);
// One system read at pos, as ReadBytesAt otherwise: it may return fewer
// bytes than count before the end of the file, 0 only at the end.  For a
// caller that can use what came in without knowing whether the file ends
// there.  The Seek and Read fault sites cover it, in that order.
int32_t ReadSomeBytesAt(FileHandle handle, int32_t pos, void* buffer, int32_t count);
// Returns the bytes written (a short count means a full disk), or -1.
int32_t WriteBytes(const void* buffer, int32_t count, FileHandle handle);
// origin 0 start, 1 current, 2 end.  Returns the new position or -1.
int32_t SeekFile(FileHandle handle, int32_t distance, int32_t origin);
int32_t TellFile(FileHandle handle);
int32_t GetFileLength(FileHandle handle);
// Cuts the file at its current position.  1 on success, 0 otherwise.
int TruncateFile(FileHandle handle);
// Flushes the file's data to disk.  1 on success, 0 otherwise.
int FlushFile(FileHandle handle);
// 1 when the system reports success, 0 otherwise.
int CloseFile(FileHandle handle);
// Non-zero on success.
int DeletePath(const char* path);
// Renames a file (the target must not exist).  1 on success, 0 otherwise.
int RenamePath(const char* from, const char* to);
// Renames the file from over the file to in one step, so that to names
// either its old file or from's, whenever the process may stop; the move
// reaches the disk before the call returns.  A missing to is created.
// Fails (0) when either file is open, to is read-only or a directory, or the
// two lie on different volumes; 1 on success.  The Rename fault site covers
// it.
int ReplaceFileAtomically(const char* from, const char* to);

}  // namespace arj
