// The file layer on POSIX.  Handles are the file descriptors.  What the
// engine relies on from Windows is modelled here so both builds behave alike:
//  - opens share for reading only (file_share_table.h): a second opener
//    gets the file only when both read, and an open file cannot be deleted
//    or renamed;
//  - a file without the owner's write bit is read-only: it cannot be opened
//    for writing or deleted (even by root, as the attribute stops an
//    administrator on Windows);
//  - directories cannot be opened as files, and only regular files for
//    reading (a FIFO or a device could hold the open or a read for ever);
//  - a rename never replaces an existing target, except through
//    ReplaceFileAtomically, which refuses a read-only or open target;
//  - positions and sizes beyond the 32-bit signed range are failures.
// Reads and writes loop over partial transfers, as a Windows file call
// completes the whole count unless it reaches the end or the disk is full.
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/fault_injection.h"
#include "platform/paths.h"
#include "platform/posix/file_share_table.h"
#include "platform/posix/native_path.h"

namespace arj {
namespace {

int FdOf(FileHandle handle) { return handle >= 0 && handle <= INT_MAX ? static_cast<int>(handle) : -1; }

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do fd = open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens for writing, creating the file when missing.  *created tells whether
// this call made it, so a refused open can take it away again.
int OpenCreating(const char* path, bool* created) {
    *created = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *created = true;
            return fd;
        }
        if (errno != EEXIST) return -1;
        fd = OpenRetrying(path, O_WRONLY | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
        // Removed between the two calls: try again.
    }
    return -1;
}

int32_t SeekNative(int fd, int32_t distance, int32_t origin) {
    int whence;
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return -1;
    }
    // A move that would leave the 32-bit range is undone, so a failed seek
    // leaves the position where it was.
    off_t old = -1;
    if (whence == SEEK_END || (whence == SEEK_CUR && distance != 0)) {
        old = lseek(fd, 0, SEEK_CUR);
        if (old < 0) return -1;
    }
    off_t position = lseek(fd, distance, whence);
    if (position < 0) return -1;
    if (position > INT32_MAX) {
        if (old >= 0) lseek(fd, old, SEEK_SET);
        return -1;
    }
    return static_cast<int32_t>(position);
}

}  // namespace

namespace {

// OpenFile, also giving the size its check of the file found (-1 unless it
// opened one).
FileHandle OpenMeasured(const char* path, const char* mode, off_t* size) {
    *size = -1;
    if (fault::ShouldFail(FaultSite::Open)) return InvalidHandle;
    if (mode == nullptr) return InvalidHandle;
    const char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'v') return InvalidHandle;
    char native[NativePathSize];
    if (!ToNativePath(path, PathBufferSize, native)) return InvalidHandle;

    const bool write = kind != 'r';
    bool created = false;
    int fd;
    if (kind == 'r')
        // Non-blocking, so that a FIFO cannot hold the open (it is refused
        // below, as every file but a regular one is).
        fd = OpenRetrying(native, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    else if (kind == 'v')
        fd = OpenRetrying(native, O_WRONLY | O_CLOEXEC);
    else
        fd = OpenCreating(native, &created);
    if (fd < 0) return InvalidHandle;

    struct stat st;
    bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    // O_NONBLOCK stays: reads of a regular file do not heed it.
    if (ok && kind == 'r') ok = S_ISREG(st.st_mode);
    if (ok && !created) {
        ok = (!write || !IsReadOnly(st)) && ShareAllowsOpen(st.st_dev, st.st_ino, write);
        // "w" truncates only once the open is known to be allowed.
        if (ok && kind == 'w' && st.st_size != 0) ok = ftruncate(fd, 0) == 0;
    }
    if (ok) ok = ShareRecord(fd, st.st_dev, st.st_ino, write);
    if (!ok) {
        close(fd);
        if (created) unlink(native);
        return InvalidHandle;
    }
    *size = st.st_size;
    return fd;
}

}  // namespace

FileHandle OpenFile(const char* path, const char* mode) {
    off_t size;
    return OpenMeasured(path, mode, &size);
}

FileHandle OpenFileForReading(const char* path, int32_t* length) {
    off_t size;
    const FileHandle handle = OpenMeasured(path, "rb", &size);
    *length = handle != InvalidHandle && size >= 0 && size <= INT32_MAX ? static_cast<int32_t>(size) : -1;
    return handle;
}

FileHandle CreateNewFile(const char* path) {
    if (fault::ShouldFail(FaultSite::Open)) return InvalidHandle;
    char native[NativePathSize];
    if (!ToNativePath(path, PathBufferSize, native)) return InvalidHandle;
    // O_EXCL fails on any existing name, a dangling link included; O_NOFOLLOW
    // keeps that so where O_EXCL alone is not enforced (some network file
    // systems).
    const int fd = OpenRetrying(native, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return InvalidHandle;
    struct stat st;
    if (fstat(fd, &st) != 0 || !ShareRecord(fd, st.st_dev, st.st_ino, true)) {
        close(fd);
        unlink(native);
        return InvalidHandle;
    }
    return fd;
}

namespace {

// Reads until count bytes are in or the file ends, going on after a signal;
// readSome(bytes, size, done) is one system read at offset done of the
// request.  The count read, or -1 on failure.
template <typename ReadSome>
int32_t ReadFully(char* bytes, int32_t count, ReadSome readSome) {
    int32_t done = 0;
    do {
        const ssize_t n = readSome(bytes + done, static_cast<size_t>(count - done), done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    } while (done < count);
    return done;
}

}  // namespace

int32_t ReadBytes(void* buffer, int32_t count, FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Read)) return -1;
    int fd = FdOf(handle);
    if (fd < 0 || count < 0) return -1;
    return ReadFully(static_cast<char*>(buffer), count,
                     [fd](char* bytes, size_t size, int32_t) { return read(fd, bytes, size); });
}

int32_t ReadBytesAt(FileHandle handle, int32_t pos, void* buffer, int32_t count) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    if (fault::ShouldFail(FaultSite::Read)) return -1;
    int fd = FdOf(handle);
    if (fd < 0 || count < 0 || pos < 0) return -1;
    return ReadFully(static_cast<char*>(buffer), count, [fd, pos](char* bytes, size_t size, int32_t done) {
        return pread(fd, bytes, size, static_cast<off_t>(pos) + done);
    });
}

int32_t ReadSomeBytesAt(FileHandle handle, int32_t pos, void* buffer, int32_t count) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    if (fault::ShouldFail(FaultSite::Read)) return -1;
    int fd = FdOf(handle);
    if (fd < 0 || count < 0 || pos < 0) return -1;
    for (;;) {
        const ssize_t n = pread(fd, buffer, static_cast<size_t>(count), static_cast<off_t>(pos));
        if (n >= 0) return static_cast<int32_t>(n);
        if (errno != EINTR) return -1;
    }
}

int32_t WriteBytes(const void* buffer, int32_t count, FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Write)) return -1;
    int fd = FdOf(handle);
    if (fd < 0 || count < 0) return -1;
    int32_t wanted = count;
    if (fault::ShouldFail(FaultSite::ShortWrite)) wanted = count / 2;
    const char* bytes = static_cast<const char*>(buffer);
    int32_t done = 0;
    do {
        ssize_t n = write(fd, bytes + done, static_cast<size_t>(wanted - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk is a short count (possibly 0); other failures are -1
            // unless part of the data already went out.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || done > 0) return done;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<int32_t>(n);
    } while (done < wanted);
    return done;
}

int32_t SeekFile(FileHandle handle, int32_t distance, int32_t origin) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    int fd = FdOf(handle);
    return fd < 0 ? -1 : SeekNative(fd, distance, origin);
}

int32_t TellFile(FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    int fd = FdOf(handle);
    return fd < 0 ? -1 : SeekNative(fd, 0, 1);
}

int32_t GetFileLength(FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    int fd = FdOf(handle);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size > INT32_MAX) return -1;
    return static_cast<int32_t>(st.st_size);
}

int TruncateFile(FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Truncate)) return 0;
    int fd = FdOf(handle);
    if (fd < 0 || ShareAccess(fd) != 1) return 0;
    off_t position = lseek(fd, 0, SEEK_CUR);
    return position >= 0 && ftruncate(fd, position) == 0 ? 1 : 0;
}

int FlushFile(FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Flush)) return 0;
    int fd = FdOf(handle);
    // Flushing needs write access, as on Windows.
    if (fd < 0 || ShareAccess(fd) != 1) return 0;
    return fsync(fd) == 0 ? 1 : 0;
}

int CloseFile(FileHandle handle) {
    int fd = FdOf(handle);
    if (fd < 0) return 0;
    ShareForget(fd);
    // An injected failure still closes, so a test of it leaks nothing.
    bool injected = fault::ShouldFail(FaultSite::Close);
    bool closed = close(fd) == 0;
    return closed && !injected ? 1 : 0;
}

int DeletePath(const char* path) {
    if (fault::ShouldFail(FaultSite::Delete)) return 0;
    char native[NativePathSize];
    if (!ToNativePath(path, PathBufferSize, native)) return 0;
    struct stat st;
    if (lstat(native, &st) != 0) return 0;
    if (S_ISREG(st.st_mode) && (IsReadOnly(st) || ShareIsOpen(st.st_dev, st.st_ino))) return 0;
    return unlink(native) == 0 ? 1 : 0;
}

int RenamePath(const char* from, const char* to) {
    if (fault::ShouldFail(FaultSite::Rename)) return 0;
    char nativeFrom[NativePathSize];
    char nativeTo[NativePathSize];
    if (!ToNativePath(from, PathBufferSize, nativeFrom) || !ToNativePath(to, PathBufferSize, nativeTo))
        return 0;
    struct stat st;
    if (lstat(nativeFrom, &st) != 0 || ShareIsOpen(st.st_dev, st.st_ino)) return 0;
#if defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, nativeFrom, AT_FDCWD, nativeTo, RENAME_NOREPLACE) == 0) return 1;
    if (errno != EINVAL && errno != ENOSYS) return 0;
#endif
    // Without an atomic no-replace rename: a hard link fails on an existing
    // target; directories and file systems without links fall back to a
    // checked rename.
    if (link(nativeFrom, nativeTo) == 0) {
        if (unlink(nativeFrom) == 0) return 1;
        unlink(nativeTo);
        return 0;
    }
    if (errno == EEXIST) return 0;
    struct stat target;
    if (lstat(nativeTo, &target) == 0 || errno != ENOENT) return 0;
    return rename(nativeFrom, nativeTo) == 0 ? 1 : 0;
}

int ReplaceFileAtomically(const char* from, const char* to) {
    if (fault::ShouldFail(FaultSite::Rename)) return 0;
    char nativeFrom[NativePathSize];
    char nativeTo[NativePathSize];
    if (!ToNativePath(from, PathBufferSize, nativeFrom) || !ToNativePath(to, PathBufferSize, nativeTo))
        return 0;
    struct stat st;
    if (lstat(nativeFrom, &st) != 0 || !S_ISREG(st.st_mode) || ShareIsOpen(st.st_dev, st.st_ino)) return 0;
    struct stat target;
    if (lstat(nativeTo, &target) == 0) {
        if (S_ISDIR(target.st_mode) || ShareIsOpen(target.st_dev, target.st_ino)) return 0;
        if (S_ISREG(target.st_mode) && IsReadOnly(target)) return 0;
    } else if (errno != ENOENT) {
        return 0;
    }
    if (rename(nativeFrom, nativeTo) != 0) return 0;
    // The new name reaches the disk with the directory that holds it.
    char directory[NativePathSize];
    CopyString(directory, nativeTo, sizeof directory);
    char* slash = std::strrchr(directory, '/');
    if (slash == nullptr)
        CopyString(directory, ".", sizeof directory);
    else
        slash[slash == directory ? 1 : 0] = '\0';
    const int dirFd = OpenRetrying(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 1;
}

}  // namespace arj
