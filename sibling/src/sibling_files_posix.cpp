// The library's file layer on Linux: engine paths become native ones
// (backslashes to slashes), and removable drives are modelled by the
// directories named in VKVOD40_REMOVABLE_ROOTS, since Linux has no drive
// types.
#include "sibling_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace arj {
namespace {

constexpr size_t kNativePathSize = 4096;

// The loop runs to i == length so that the terminator is copied too. A path of 4095 characters
// just fits and one of 4096 is refused, never cut, since a cut path could name another file. The
// out buffer must hold kNativePathSize bytes.
bool ToNative(const char* path, char* out) {
    if (path == nullptr) return false;
    const size_t length = std::strlen(path);
    if (length >= kNativePathSize) return false;
    for (size_t i = 0; i <= length; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    return true;
}

// FILETIME units: 100 ns since 1601-01-01 UTC.
FindDataTime FileTimeOf(time_t seconds) {
    // 11644473600 is the number of seconds from 1601 to 1970, so time 0 becomes 116444736000000000
    // units. A time before 1970 wraps in the cast and the addition wraps it back.
    const uint64_t units = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    return FindDataTime{static_cast<uint32_t>(units), static_cast<uint32_t>(units >> 32)};
}

}  // namespace

void CopyText(char* out, size_t size, const char* text) {
    size_t i = 0;
    // Testing i + 1 keeps a byte for the terminator: with size 5, "SETUP" is stored as "SETU".
    for (; i + 1 < size && text[i] != '\0'; ++i) out[i] = text[i];
    if (size > 0) out[i] = '\0';
}

SiblingFile OpenSiblingFile(const char* path, const char* mode) {
    char native[kNativePathSize];
    return ToNative(path, native) ? std::fopen(native, mode) : nullptr;
}

namespace {

// The process's umask, read without changing it where the system tells it
// (/proc/self/status); else set and put back at once.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(value & 0777);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

}  // namespace

SiblingFile CreateSiblingOutput(const char* path, int program) {
    char native[kNativePathSize];
    if (!ToNative(path, native)) return nullptr;
    const mode_t wanted = static_cast<mode_t>((program ? 0777 : 0666) & ~CurrentUmask());
    const int fd = open(native, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, wanted);
    if (fd < 0) return nullptr;
    // A file that was there keeps its old bits through O_CREAT: it is given
    // the new file's (where the system lets us; its contents are ours anyway).
    struct stat st;
    if (fstat(fd, &st) == 0 && (st.st_mode & 07777) != wanted) (void)fchmod(fd, wanted);
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) close(fd);
    return file;
}

SiblingFile CreateSiblingNew(const char* path, int program) {
    char native[kNativePathSize];
    if (!ToNative(path, native)) return nullptr;
    const mode_t wanted = static_cast<mode_t>((program ? 0777 : 0666) & ~CurrentUmask());
    const int fd = open(native, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, wanted);
    if (fd < 0) return nullptr;
    (void)fchmod(fd, wanted);
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(native);
    }
    return file;
}

int ReplaceSiblingFile(const char* from, const char* to) {
    char a[kNativePathSize], b[kNativePathSize];
    return ToNative(from, a) && ToNative(to, b) && std::rename(a, b) == 0 ? 1 : 0;
}

int32_t ReadSiblingFile(SiblingFile file, void* buffer, int32_t count) {
    std::FILE* f = static_cast<std::FILE*>(file);
    const size_t done = std::fread(buffer, 1, static_cast<size_t>(count), f);
    // An error after some bytes were read shows as a short count; plain end of file gives 0.
    return done == 0 && std::ferror(f) ? -1 : static_cast<int32_t>(done);
}

int32_t WriteSiblingFile(SiblingFile file, const void* buffer, int32_t count) {
    std::FILE* f = static_cast<std::FILE*>(file);
    const size_t done = std::fwrite(buffer, 1, static_cast<size_t>(count), f);
    return done == 0 && count > 0 ? -1 : static_cast<int32_t>(done);
}

int64_t SiblingFileLength(SiblingFile file) {
    struct stat st;
    // Asking the descriptor leaves the read position where it is.
    if (fstat(fileno(static_cast<std::FILE*>(file)), &st) != 0) return -1;
    return st.st_size;
}

// fclose flushes what is still buffered, so a failed write may show only here.
int CloseSiblingFile(SiblingFile file) { return std::fclose(static_cast<std::FILE*>(file)) == 0; }

int DeleteSiblingFile(const char* path) {
    char native[kNativePathSize];
    return ToNative(path, native) && unlink(native) == 0;
}

int FindSiblingFile(const char* path, FindDataRecord* record) {
    char native[kNativePathSize];
    struct stat st;
    if (!ToNative(path, native) || stat(native, &st) != 0) return 0;
    std::memset(record, 0, sizeof *record);
    // Win32 attribute bits: 0x10 directory, 0x20 archive, 0x01 read-only, the last chosen when the
    // owner may not write.
    if (S_ISDIR(st.st_mode))
        record->FileAttributes = 0x10;
    else
        record->FileAttributes = (st.st_mode & S_IWUSR) ? 0x20 : 0x01;
    // The modification time stands in for the creation time.
    record->CreationTime = FileTimeOf(st.st_mtime);
    record->LastAccessTime = FileTimeOf(st.st_atime);
    record->LastWriteTime = FileTimeOf(st.st_mtime);
    record->FileSizeHigh = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) >> 32);
    record->FileSizeLow = static_cast<uint32_t>(st.st_size);
    const char* name = std::strrchr(native, '/');
    name = name != nullptr ? name + 1 : native;
    CopyText(record->FileName, sizeof record->FileName, name);
    return 1;
}

int IsOnRemovableDrive(const char* path) {
    char native[kNativePathSize];
    const char* roots = std::getenv("VKVOD40_REMOVABLE_ROOTS");
    if (roots == nullptr || !ToNative(path, native)) return 0;
    while (*roots != '\0') {
        const char* end = std::strchr(roots, ':');
        size_t length = end != nullptr ? static_cast<size_t>(end - roots) : std::strlen(roots);
        // Kept untrimmed, so the step below lands on the colon even when slashes were dropped.
        const size_t used = length;
        while (length > 1 && roots[length - 1] == '/') --length;  // "dir/" names "dir"
        // The slash test stops the root /media/a from matching /media/ab/x. The root "/" needs its
        // own case, as its slash is already part of the match.
        if (length > 0 && std::strncmp(native, roots, length) == 0 &&
            (native[length] == '/' || (length == 1 && roots[0] == '/')))
            return 1;
        roots += used;
        if (*roots == ':') ++roots;
    }
    return 0;
}

int IsSameFile(const char* first, const char* second) {
    char a[kNativePathSize];
    char b[kNativePathSize];
    struct stat infoA, infoB;
    return ToNative(first, a) && ToNative(second, b) && stat(a, &infoA) == 0 && stat(b, &infoB) == 0 &&
           infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

}  // namespace arj
