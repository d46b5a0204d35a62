// The few system services VkVod40.vkl needs, over the library's own small
// file layer (it does not link the engine).  Paths are the engine's: ANSI
// with backslashes; the posix side maps them to native paths.  Failures are
// reported as -1, 0 or null; the callers turn them into statuses.
#pragma once
#include <cstddef>
#include <cstdint>

#include "arjengine.h"

namespace arj {

using SiblingFile = void*;

// mode "rb" reads, "wb" creates or truncates.  Null on failure.
SiblingFile OpenSiblingFile(const char* path, const char* mode);
// Creates or truncates a file the library writes out, as "wb" does.  On
// Linux a program (the self-extracting program, the first file of a
// result) gets the permission bits 0777 and any other file 0666, both
// under the umask, an existing file too; Windows has no such bits.
SiblingFile CreateSiblingOutput(const char* path, int program);
// Creates path as a new file, as CreateSiblingOutput would make it, but
// only where nothing has that name (a link there is never followed).  Null
// when anything is there or the file cannot be made.
SiblingFile CreateSiblingNew(const char* path, int program);
// Renames from over to in one step: to names its old file or from's at
// every moment (a missing to is created).  1 on success.
int ReplaceSiblingFile(const char* from, const char* to);
// Bytes transferred; a short count from a write means a full disk, -1 an error.
int32_t ReadSiblingFile(SiblingFile file, void* buffer, int32_t count);
int32_t WriteSiblingFile(SiblingFile file, const void* buffer, int32_t count);
// The file's length, -1 when it cannot be told.
int64_t SiblingFileLength(SiblingFile file);
// 1 when the data reached the system, 0 otherwise.
int CloseSiblingFile(SiblingFile file);
int DeleteSiblingFile(const char* path);

// Fills record for an existing file or directory (the Win32 find-data
// layout).  1 when path exists, 0 otherwise.
int FindSiblingFile(const char* path, FindDataRecord* record);
// 1 when path lies on a removable drive.
int IsOnRemovableDrive(const char* path);
// Copies text into out (size bytes), cut to fit and always terminated.
void CopyText(char* out, size_t size, const char* text);
// 1 when the two paths name one existing file, however spelled: the same
// volume and file index on Windows, device and inode on Linux (so a link
// to a file is that file too); 0 otherwise, and when either is missing.
int IsSameFile(const char* first, const char* second);

}  // namespace arj
