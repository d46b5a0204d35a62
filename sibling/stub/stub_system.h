// The few system services the self-extracting program uses, one small
// backend per target (stub_system_win32.cpp: kernel32 alone, no C runtime;
// stub_system_posix.cpp: the C library's system calls).  Paths are native
// paths of the target; names from the archive reach them as the engine's
// output-path rule made them, with the separator changed for the target.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

using SysFile = intptr_t;
constexpr SysFile NoSysFile = -1;

// The path separator of the target.
extern const char SysSeparator;

// Opens an existing file for reading, shared with other readers.
SysFile SysOpenRead(const char* path);
// Creates (or truncates) a file for writing.
SysFile SysCreate(const char* path);
// Bytes read (0 at the end), or -1.
int32_t SysRead(SysFile file, void* buffer, int32_t count);
// Bytes written, or -1.
int32_t SysWrite(SysFile file, const void* data, int32_t count);
// Moves to an absolute position; false when the system refuses.
bool SysSeek(SysFile file, uint32_t position);
// The file's size, or -1.
int64_t SysFileSize(SysFile file);
// True when the file's data and metadata could be closed.
bool SysClose(SysFile file);

// What lies at a path.
enum SysPathKind { SysMissing, SysIsFile, SysIsDirectory };
SysPathKind SysKindOf(const char* path);
// Creates one directory level; true when it exists afterwards.
bool SysMakeDirectory(const char* path);
// True when path itself is a symbolic link (or, on Windows, a reparse
// point), whether or not its target exists.
bool SysIsLink(const char* path);
void SysDelete(const char* path);

// Gives the file the modification time of a local-time MS-DOS stamp, as the
// engine does (an invalid stamp leaves the time as it is).
void SysSetDosStamp(SysFile file, uint32_t stamp);
// Gives the file the modification time of a POSIX time (seconds since 1970
// UTC), to the second: what a UNIX host's header stores.
void SysSetUnixTime(SysFile file, uint32_t seconds);
// The local-time MS-DOS stamp of a POSIX time (for entries made on UNIX
// hosts), as the engine reads them.
uint32_t SysDosStampOfUnixTime(uint32_t seconds);
// Sets the DOS attributes of a file or directory as the engine does: the
// attribute bits on Windows; the owner's write permission on Linux.
void SysSetAttributes(const char* path, uint32_t attributes);
// Makes an existing file writable before it is replaced.
void SysMakeWritable(const char* path);

// Stored names.  The names of DOS and Windows hosts are stored in a DOS
// code page: the one the block records (SysUseCodePage; 0 for 437 on Linux,
// for the system's OEM page on Windows).  The Linux backend converts them as
// the engine does: to the ANSI page paired with it (SysNameFromArchive),
// which the output-path rule takes, and the result to UTF-8 for the system
// (SysNativeName); UNIX hosts' names keep their bytes.  The Windows backend
// keeps the stored bytes here and converts the paths of what it extracts
// from that page at its wide file calls.
void SysUseCodePage(uint32_t oemPage);
// The name the output-path rule takes, into out (size bytes, cut to fit).
void SysNameFromArchive(const char* stored, bool unixHost, char* out, size_t size);
// The native form of a name SysNameFromArchive gave (after the output-path
// rule, with native separators), into out (size bytes); false when it does
// not fit.
bool SysNativeName(const char* name, bool unixHost, char* out, size_t size);

// The program's own file, as a native path; false when it cannot be named.
bool SysOwnPath(char* path, size_t size);

// Console output (standard output and standard error) and one line of
// standard input without its line end; -1 at the end of the input.
void SysPrint(const char* text);
void SysPrintError(const char* text);
int32_t SysReadLine(char* line, int32_t size);

// The program proper, called by the backend's entry point with the command
// line split into arguments (argv[0] the program); its result is the exit
// code.
int StubMain(int argc, char** argv);

}  // namespace arj
