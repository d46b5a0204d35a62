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

// Opens an existing regular file for reading, shared with other readers.
// Anything else (a FIFO, a device) is not opened, so that reading cannot
// block: NoSysFile with *notRegular set.
SysFile SysOpenRead(const char* path, bool* notRegular);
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

// What lies at a path (links followed).
enum SysPathKind { SysMissing, SysIsFile, SysIsDirectory };
SysPathKind SysKindOf(const char* path);
// Creates one directory level; true when it exists afterwards.
bool SysMakeDirectory(const char* path);

// An extracted file is made as the engine makes one.  Its folders below the
// target folder are walked without following a link (a link there refuses
// the entry), each one held open while the file is made in it: on Linux
// every folder is opened relative to the one before it, so a folder swapped
// for a link after the look cannot redirect the write; on Windows each is
// held open without delete sharing, so no other program can rename or
// replace it meanwhile (the first SysMaxHeldFolders of a deeper path).  The file is written under a temporary name beside
// its own and renamed into place once complete: another name of a replaced
// file (a hard link) keeps the old content, a link at the name is replaced
// rather than written through, and a run that is killed leaves at most the
// temporary file, never a half-written file under the entry's name.
constexpr int SysMaxHeldFolders = 64;
constexpr size_t SysOutputPathSize = 1024;
struct SysOutput {
    SysFile Folder;                       // Linux: the folder that holds the name
    SysFile Held[SysMaxHeldFolders];      // Windows: the folders held open
    int32_t HeldCount;
    char Name[SysOutputPathSize];         // Linux: the last component; Windows: the whole path
    char Temp[SysOutputPathSize];         // the temporary file (Linux: in Folder); "" when none
};
enum SysOutcome { SysDone, SysLinkInPath, SysNotMade };
// Walks the folders of relative (native separators, as the output-path rule
// made it) below root ("" the current folder), making those that are
// missing; the last component too when wholePath (a folder entry).  Always
// followed by SysCloseOutput.
SysOutcome SysOpenOutput(const char* root, const char* relative, bool wholePath, SysOutput* out);
// What lies at the output's own name, without following a link there.  On
// Windows a link is any reparse point; Wine reports its links to files as
// the files, which the rename then replaces.
enum SysNameKind { SysNameMissing, SysNameFile, SysNameFolder, SysNameLink };
SysNameKind SysKindOfOutput(const SysOutput* out);
// Creates the temporary file beside the output's name; NoSysFile when it
// cannot be made.
SysFile SysCreateOutput(SysOutput* out);
// Closes file, gives it the DOS attributes as the engine does (the attribute
// bits on Windows; the owner's write permission on Linux) and renames
// it to the output's name: over what is there when replacing, else only
// while the name is still free.  False when any of that fails, the
// temporary file then removed.
bool SysPlaceOutput(SysOutput* out, SysFile file, uint32_t attributes, bool replacing);
// Closes file (unless NoSysFile) and removes the temporary file.
void SysDiscardOutput(SysOutput* out, SysFile file);
// Gives the folder of a folder entry (SysOpenOutput with wholePath) the DOS
// attributes.
void SysSetOutputFolderAttributes(SysOutput* out, uint32_t attributes);
// Lets go of the folders.
void SysCloseOutput(SysOutput* out);

// Gives the file the modification time of a local-time MS-DOS stamp, as the
// engine does (an invalid stamp leaves the time as it is).
void SysSetDosStamp(SysFile file, uint32_t stamp);
// Gives the file the modification time of a POSIX time (seconds since 1970
// UTC), to the second: what a UNIX host's header stores.
void SysSetUnixTime(SysFile file, uint32_t seconds);
// The local-time MS-DOS stamp of a POSIX time (for entries made on UNIX
// hosts), as the engine reads them.
uint32_t SysDosStampOfUnixTime(uint32_t seconds);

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
