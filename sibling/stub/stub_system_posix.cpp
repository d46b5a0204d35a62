// The self-extracting program's system services on Linux, through the C
// library's system calls (no C++ runtime).  Names reach the file system as
// the bytes the archive stores: the engine on Linux stores them in UTF-8.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "stub_system.h"

#include "platform/code_page.h"
#include "platform/dos_time.h"
#include "platform/posix/code_page_tables.h"
#include "platform/posix/windows_1252.h"
#include "platform/unicode_text.h"

namespace arj {

const char SysSeparator = '/';

namespace {

// A SysFile is pointer-sized, but on this target it only carries a file descriptor, so narrowing
// it to int loses nothing.
int FdOf(SysFile file) { return static_cast<int>(file); }

// write may take fewer bytes than it was given, so the loop moves on by what was accepted. A
// failure just ends the output, as the print functions have no result to report it with.
void WriteAll(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t done = write(fd, text, left);
        if (done <= 0) return;
        text += done;
        left -= static_cast<size_t>(done);
    }
}

}  // namespace

SysFile SysOpenRead(const char* path, bool* notRegular) {
    *notRegular = false;
    // Without blocking: opening a FIFO for reading waits for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return NoSysFile;
    struct stat info;
    // The open descriptor is examined, not the path, so the answer holds for the very file that
    // will be read. Setting the flags to 0 takes O_NONBLOCK off again once the file is known to be
    // regular.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        *notRegular = true;
        close(fd);
        return NoSysFile;
    }
    return fd;
}

// A signal can interrupt the call before any byte arrives; that is retried, not reported. Fewer
// bytes than count is a normal result, which StreamRead handles by looping.
int32_t SysRead(SysFile file, void* buffer, int32_t count) {
    for (;;) {
        const ssize_t got = read(FdOf(file), buffer, static_cast<size_t>(count));
        if (got >= 0) return static_cast<int32_t>(got);
        if (errno != EINTR) return -1;
    }
}

int32_t SysWrite(SysFile file, const void* data, int32_t count) {
    const char* at = static_cast<const char*>(data);
    int32_t done = 0;
    while (done < count) {
        const ssize_t wrote = write(FdOf(file), at + done, static_cast<size_t>(count - done));
        if (wrote < 0 && errno == EINTR) continue;
        // Bytes already written are reported in preference to the error, so a caller must compare
        // the result with count and not only look for -1.
        if (wrote < 0) return done > 0 ? done : -1;
        if (wrote == 0) break;
        done += static_cast<int32_t>(wrote);
    }
    return done;
}

bool SysSeek(SysFile file, uint32_t position) {
    return lseek(FdOf(file), static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

int64_t SysFileSize(SysFile file) {
    struct stat info;
    if (fstat(FdOf(file), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

bool SysClose(SysFile file) { return close(FdOf(file)) == 0; }

// Any failure of stat counts as missing, and whatever is no directory counts as a file, even a
// device. SysOpenRead makes the stricter test when the path is opened.
SysPathKind SysKindOf(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0) return SysMissing;
    return S_ISDIR(info.st_mode) ? SysIsDirectory : SysIsFile;
}

bool SysMakeDirectory(const char* path) { return mkdir(path, 0777) == 0 || SysKindOf(path) == SysIsDirectory; }

namespace {

// The folder name below dir, opened without following a link; made first
// when it is missing.  -1 with *outcome set when it cannot be had.
int OpenFolderAt(int dir, const char* name, SysOutcome* outcome) {
    // The first pass opens a folder that exists or makes a missing one, and the second opens what
    // was made. EEXIST from mkdirat means that another process made it meanwhile, which serves as
    // well.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENOENT || attempt > 0) break;
        if (mkdirat(dir, name, 0777) != 0 && errno != EEXIST) break;
    }
    struct stat info;
    *outcome = fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode) ? SysLinkInPath : SysNotMade;
    return -1;
}

// The owner's write permission from the DOS read-only bit, on an open file
// or folder.
void SetWritePermission(int fd, uint32_t attributes) {
    struct stat info;
    if (fstat(fd, &info) != 0) return;
    mode_t mode = info.st_mode & 07777;
    // Read-only clears the write bit for everybody, but writable gives it back to the owner alone:
    // 0664 becomes 0444, and 0444 becomes 0644.
    mode = (attributes & 0x01u) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    fchmod(fd, mode);
}

// Shared by all outputs of the run, so each new temporary name continues the count; 0 means that
// it has not been seeded from the process number.
uint32_t NextTempNumber = 0;

}  // namespace

// With relative "a/b/c.txt" the walk opens a, then b inside it, and ends with Folder on b and Name
// "c.txt". With wholePath and "a/b" it ends with Folder on b itself and Name empty. Folder stays
// NoSysFile until the walk succeeds, so SysCloseOutput can follow a failure too.
SysOutcome SysOpenOutput(const char* root, const char* relative, bool wholePath, SysOutput* out) {
    out->Folder = NoSysFile;
    out->HeldCount = 0;
    out->Name[0] = 0;
    out->Temp[0] = 0;
    // The target folder is the user's choice: a link there is followed.
    int dir = open(root[0] != 0 ? root : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return SysNotMade;
    const char* at = relative;
    for (;;) {
        while (*at == '/') ++at;
        size_t length = 0;
        while (at[length] != 0 && at[length] != '/') ++length;
        if (length == 0) break;
        if (length >= sizeof out->Name) {
            close(dir);
            return SysNotMade;
        }
        std::memcpy(out->Name, at, length);
        out->Name[length] = 0;
        at += length;
        while (*at == '/') ++at;
        if (*at == 0 && !wholePath) break;  // the file's own name
        SysOutcome outcome = SysNotMade;
        const int next = OpenFolderAt(dir, out->Name, &outcome);
        // The parent may be closed only now, since the next folder was opened relative to it. One
        // descriptor at a time is enough for any depth.
        close(dir);
        if (next < 0) return outcome;
        dir = next;
        out->Name[0] = 0;
        if (*at == 0) break;
    }
    out->Folder = dir;
    return wholePath || out->Name[0] != 0 ? SysDone : SysNotMade;
}

SysNameKind SysKindOfOutput(const SysOutput* out) {
    struct stat info;
    // Only ENOENT means that the name is free. Any other error is reported as a file, so that an
    // unreadable name is not taken for an unused one.
    if (fstatat(static_cast<int>(out->Folder), out->Name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? SysNameMissing : SysNameFile;
    if (S_ISLNK(info.st_mode)) return SysNameLink;
    return S_ISDIR(info.st_mode) ? SysNameFolder : SysNameFile;
}

SysFile SysCreateOutput(SysOutput* out) {
    // Eight digits and ".$XT", as the engine names the file it makes beside
    // one it replaces; numbered from the process, so that two runs in one
    // folder take different names, and never opened when taken.
    if (NextTempNumber == 0) NextTempNumber = static_cast<uint32_t>(getpid()) * 64u;
    for (int attempt = 0; attempt < 64; ++attempt) {
        uint32_t number = NextTempNumber++ % 100000000u;
        // Fills the digits from the last to the first, with leading zeros: process 1234 starts at
        // 1234 * 64 = 78976, giving "00078976.$XT".
        for (int i = 7; i >= 0; --i, number /= 10) out->Temp[i] = static_cast<char>('0' + number % 10);
        std::memcpy(out->Temp + 8, ".$XT", 5);
        const int fd = openat(static_cast<int>(out->Folder), out->Temp,
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // Only a taken name is worth another number; a full disk or a forbidden folder would
        // refuse every name.
        if (errno != EEXIST) break;
    }
    out->Temp[0] = 0;
    return NoSysFile;
}

bool SysPlaceOutput(SysOutput* out, SysFile file, uint32_t attributes, bool replacing) {
    // The permission needs the descriptor, so it is set before the close. A read-only file can
    // still be renamed, as that depends on the folder's permissions.
    SetWritePermission(FdOf(file), attributes);
    const int folder = static_cast<int>(out->Folder);
    // Some file systems report a failed write only at close, so a failure here keeps the file from
    // being placed.
    bool placed = SysClose(file);
    if (placed && replacing) {
        placed = renameat(folder, out->Temp, folder, out->Name) == 0;
    } else if (placed) {
        // A name that was free is taken only while it still is.
        placed = renameat2(folder, out->Temp, folder, out->Name, RENAME_NOREPLACE) == 0;
        if (!placed && (errno == EINVAL || errno == ENOSYS))  // a file system without it
            placed = renameat(folder, out->Temp, folder, out->Name) == 0;
    }
    if (!placed) unlinkat(folder, out->Temp, 0);
    out->Temp[0] = 0;
    return placed;
}

// SysPlaceOutput closes the file even when it fails, so after it only NoSysFile may be passed
// here: the descriptor number may already belong to another file.
void SysDiscardOutput(SysOutput* out, SysFile file) {
    if (file != NoSysFile) SysClose(file);
    if (out->Temp[0] != 0) unlinkat(static_cast<int>(out->Folder), out->Temp, 0);
    out->Temp[0] = 0;
}

void SysSetOutputFolderAttributes(SysOutput* out, uint32_t attributes) {
    SetWritePermission(static_cast<int>(out->Folder), attributes);
}

void SysCloseOutput(SysOutput* out) {
    if (out->Folder != NoSysFile) close(static_cast<int>(out->Folder));
    out->Folder = NoSysFile;
}

// Call this after the last write, which would change the time again, and before SysPlaceOutput,
// which closes the file.
void SysSetDosStamp(SysFile file, uint32_t stamp) {
    CivilTime civil;
    if (!DosStampToCivil(stamp, &civil)) return;
    struct tm local;
    std::memset(&local, 0, sizeof local);
    local.tm_year = civil.Year - 1900;
    local.tm_mon = civil.Month - 1;
    local.tm_mday = civil.Day;
    local.tm_hour = civil.Hour;
    local.tm_min = civil.Minute;
    local.tm_sec = civil.Second;
    // A DOS stamp does not say whether summer time applied; -1 lets mktime decide from the time
    // zone's rules.
    local.tm_isdst = -1;
    const time_t when = mktime(&local);
    if (when == static_cast<time_t>(-1)) return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    futimens(FdOf(file), times);
}

void SysSetUnixTime(SysFile file, uint32_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    futimens(FdOf(file), times);
}

uint32_t SysDosStampOfUnixTime(uint32_t seconds) {
    const time_t value = static_cast<time_t>(seconds);
    struct tm local;
    // Times that cannot be converted, or that a DOS stamp cannot hold, give StampBefore1980, so
    // the caller gets a stamp in every case.
    if (localtime_r(&value, &local) == nullptr) return StampBefore1980;
    const CivilTime civil = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                             local.tm_hour,        local.tm_min,     local.tm_sec};
    uint32_t stamp;
    return CivilToDosStamp(civil, &stamp) ? stamp : StampBefore1980;
}

bool SysOwnPath(char* path, size_t size) {
    const ssize_t length = readlink("/proc/self/exe", path, size - 1);
    // readlink adds no terminator and cuts a long path silently, so a result that fills the space
    // offered is refused as possibly cut. With size 1024, at most 1022 bytes are accepted.
    if (length <= 0 || static_cast<size_t>(length) >= size - 1) return false;
    path[length] = 0;
    return true;
}

void SysPrint(const char* text) { WriteAll(1, text); }
void SysPrintError(const char* text) { WriteAll(2, text); }

// Reads one byte at a time so that input after the line end stays for the next call. A line too
// long is cut but consumed whole: with size 4, "abcdef" gives "abc" and 3.
int32_t SysReadLine(char* line, int32_t size) {
    int32_t length = 0;
    bool any = false;
    for (;;) {
        char c;
        const ssize_t got = read(0, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        any = true;
        if (c == '\n') break;
        if (c != '\r' && length + 1 < size) line[length++] = c;
    }
    line[length] = 0;
    // An empty line gives 0 and the end of the input gives -1; AskForVolume retries on the first
    // and stops on the second. A last line without a line end still counts.
    return any ? length : -1;
}

void SysUseCodePage(uint32_t oemPage) {
    // The pairs are the engine's; a page it does not pair stays 437.
    for (size_t i = 0; i < kGeneratedCodePageCount; ++i)
        if (static_cast<uint32_t>(kGeneratedCodePages[i].Oem) == oemPage)
            SelectCodePages(kGeneratedCodePages[i].Oem, kGeneratedCodePages[i].Ansi);
}

void SysNameFromArchive(const char* stored, bool unixHost, char* out, size_t size) {
    size_t i = 0;
    for (; stored[i] != 0 && i + 1 < size; ++i) out[i] = stored[i];
    out[i] = 0;
    // Converted in place, after the terminator is set; SysUseCodePage must have chosen the pages
    // by then.
    if (!unixHost) ToAnsiCodePage(out, out);
}

bool SysNativeName(const char* name, bool unixHost, char* out, size_t size) {
    size_t length = 0;
    for (size_t i = 0; name[i] != 0; ++i) {
        char bytes[3];
        size_t count = 1;
        bytes[0] = name[i];
        if (!unixHost && static_cast<uint8_t>(name[i]) >= 0x80)
            count = EncodeUtf8(CodePointOfAnsi(static_cast<uint8_t>(name[i])), bytes);
        // Leaves room for the terminator. A byte from 0x80 up can grow: 0xE9 in Windows-1252 is
        // U+00E9 and takes two bytes, C3 A9. On false, out has no terminator and must not be used.
        if (length + count >= size) return false;
        for (size_t k = 0; k < count; ++k) out[length++] = bytes[k];
    }
    out[length] = 0;
    return true;
}

}  // namespace arj

int main(int argc, char** argv) { return arj::StubMain(argc, argv); }
