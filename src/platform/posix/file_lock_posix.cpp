// Lock files on posix: flock on a descriptor of the lock file, which Linux
// keeps per open file, so two opens conflict even within one process, and
// drops when the last descriptor closes, a killed process's too.  The file
// is removed by the holder that releases it, so a waiter may have locked a
// file that no longer has the name: the name is looked at again once the
// lock is taken, and a file it no longer names is let go.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/paths.h"
#include "platform/posix/native_path.h"

namespace arj {

namespace {

int FdOf(FileHandle handle) { return handle >= 0 && handle <= INT_MAX ? static_cast<int>(handle) : -1; }

}  // namespace

LockAttempt TryTakeLockFile(const char* path, FileHandle* lock) {
    *lock = InvalidHandle;
    char native[NativePathSize];
    if (!ToNativePath(path, PathBufferSize, native)) return LockAttempt::Failed;
    // Non-blocking, so a FIFO planted at the name cannot hold the open.
    int fd;
    do fd = open(native, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return LockAttempt::Failed;
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        close(fd);
        return LockAttempt::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK || errno == EINTR;
        close(fd);
        return busy ? LockAttempt::Busy : LockAttempt::Failed;
    }
    // Locked: the name must still be this file, else the holder before
    // removed it (or another took its place) and the lock guards nothing.
    struct stat named;
    if (lstat(native, &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        close(fd);
        return LockAttempt::Busy;
    }
    *lock = fd;
    return LockAttempt::Locked;
}

int32_t ReadLockRecord(FileHandle lock, char* buffer, int32_t size) {
    if (size <= 0) return -1;
    int32_t done = 0;
    while (done < size - 1) {
        const ssize_t got = pread(FdOf(lock), buffer + done, static_cast<size_t>(size - 1 - done), done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            buffer[0] = '\0';
            return -1;
        }
        if (got == 0) break;
        done += static_cast<int32_t>(got);
    }
    buffer[done] = '\0';
    return done;
}

int WriteLockRecord(FileHandle lock, const char* text, int32_t length) {
    const int fd = FdOf(lock);
    if (ftruncate(fd, 0) != 0) return 0;
    int32_t done = 0;
    while (done < length) {
        const ssize_t put = pwrite(fd, text + done, static_cast<size_t>(length - done), done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return 0;
        done += static_cast<int32_t>(put);
    }
    return 1;
}

void ReleaseLockFile(FileHandle lock, const char* path) {
    if (lock == InvalidHandle) return;
    const int fd = FdOf(lock);
    if (ftruncate(fd, 0) != 0) {
        // The record stays for the next holder to look at.
    }
    // Removed while still locked: a waiter that opened it finds the name
    // gone once it has the lock, and opens the name again.
    char native[NativePathSize];
    if (ToNativePath(path, PathBufferSize, native)) {
        struct stat held, named;
        if (fstat(fd, &held) == 0 && lstat(native, &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            unlink(native);
    }
    close(fd);
}

void AbandonLockFile(FileHandle lock) {
    if (lock != InvalidHandle) close(FdOf(lock));
}

int64_t BirthTimeOf(const char* path) {
    char native[NativePathSize];
    if (!ToNativePath(path, PathBufferSize, native)) return 0;
#if defined(STATX_BTIME)
    struct statx info;
    if (statx(AT_FDCWD, native, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
        return 0;
    return static_cast<int64_t>(info.stx_btime.tv_sec) * 10000000 + info.stx_btime.tv_nsec / 100;
#else
    return 0;
#endif
}

void PauseMilliseconds(int32_t milliseconds) {
    struct timespec pause = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace arj
