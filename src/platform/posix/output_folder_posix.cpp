// The output folder on posix: a descriptor reached from the output directory
// one folder at a time with O_NOFOLLOW | O_DIRECTORY, and every file
// operation relative to it (openat, renameat, unlinkat, fchmodat), so that a
// folder swapped for a link after it was opened changes nothing.  The file
// layer's model of Windows (sharing, read-only files) holds here as in
// file_io_posix.cpp.
#include "platform/output_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fault_injection.h"
#include "platform/posix/file_share_table.h"
#include "platform/posix/native_path.h"

namespace arj {

namespace {

int FolderFd(const OutputFolder& folder) { return static_cast<int>(folder.Handle); }

int OpenRetrying(int at, const char* path, int flags, mode_t mode = 0) {
    int fd;
    do fd = openat(at, path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The native form of a name in the folder; false when it has none or holds
// a separator.
bool NativeName(const char* name, char* native) {
    return ToNativePath(name, PathBufferSize, native) && native[0] != 0 && std::strchr(native, '/') == nullptr;
}

}  // namespace

namespace {

static_assert(sizeof(OutputFolder::Native) >= NativePathSize, "a native path fits");

// Adds fd, the folder whose native path ends at end, as the deepest level;
// its device and inode are looked up when needed (LevelStillAt).
bool PushLevel(OutputFolder* folder, int fd, size_t end) {
    if (folder->Levels >= MaxHeldFolders) {
        close(fd);
        return false;
    }
    const int32_t level = folder->Levels++;
    folder->Held[level] = fd;
    folder->HeldDevice[level] = 0;
    folder->HeldIndex[level] = 0;
    folder->HeldEnd[level] = static_cast<uint16_t>(end);
    return true;
}

// The level's device and inode (0 and 0 when they cannot be had).
void KnowLevel(OutputFolder* folder, int32_t level) {
    if (folder->HeldIndex[level] != 0) return;
    struct stat info;
    if (fstat(folder->Held[level], &info) != 0) return;
    folder->HeldDevice[level] = static_cast<uint64_t>(info.st_dev);
    folder->HeldIndex[level] = static_cast<uint64_t>(info.st_ino);
}

void CloseLevelsBelow(OutputFolder* folder, int32_t keep) {
    while (folder->Levels > keep) close(folder->Held[--folder->Levels]);
}

// The deepest level of the open folder that native (whose output directory
// is nativeBase) also passes through; -1 when there is none.
int32_t SharedLevel(const OutputFolder& folder, const char* native, const char* nativeBase) {
    const size_t baseLength = std::strlen(nativeBase);
    if (folder.Levels == 0 || folder.HeldEnd[0] != baseLength || std::memcmp(folder.Native, nativeBase, baseLength) != 0)
        return -1;
    const size_t length = std::strlen(native);
    int32_t level = folder.Levels - 1;
    for (; level > 0; --level) {
        const size_t end = folder.HeldEnd[level];
        if (end <= length && (native[end] == 0 || native[end] == '/') && std::memcmp(folder.Native, native, end) == 0)
            break;
    }
    return level;
}

// True when the level's path still names it: the output directory as
// named (links followed, as when it was opened), a folder below it with
// its last component not followed.
bool LevelStillAt(OutputFolder* folder, int32_t level, const char* nativeBase) {
    KnowLevel(folder, level);
    struct stat info;
    int looked;
    if (level == 0) {
        looked = stat(nativeBase[0] != 0 ? nativeBase : ".", &info);
    } else {
        char prefix[NativePathSize];
        std::memcpy(prefix, folder->Native, folder->HeldEnd[level]);
        prefix[folder->HeldEnd[level]] = 0;
        looked = fstatat(AT_FDCWD, prefix, &info, AT_SYMLINK_NOFOLLOW);
    }
    return looked == 0 && S_ISDIR(info.st_mode) && folder->HeldIndex[level] != 0 &&
           static_cast<uint64_t>(info.st_dev) == folder->HeldDevice[level] &&
           static_cast<uint64_t>(info.st_ino) == folder->HeldIndex[level];
}

// Tells made of the folder at level (counted from the output directory, 0)
// of the engine path path, whose output directory ends at baseLength.
void NoteMade(const MadeFolderNote* made, const char* path, size_t baseLength, int32_t level) {
    if (made == nullptr) return;
    char prefix[PathBufferSize];
    size_t at = baseLength;
    for (int32_t seen = 0; path[at] != 0;) {
        while (path[at] == '\\') ++at;
        if (path[at] == 0) break;
        while (path[at] != 0 && path[at] != '\\') ++at;
        if (++seen == level) break;
    }
    if (at >= sizeof prefix) return;
    std::memcpy(prefix, path, at);
    prefix[at] = 0;
    made->Made(made->Context, prefix);
}

// Opens the folders of folder->Native below its deepest level, one
// component at a time, without following a link, made first when missing
// and create is set (each one made told to made, of the engine path path).
// The folder is closed unless Opened.
FolderOpening WalkDown(OutputFolder* folder, bool create, const MadeFolderNote* made = nullptr,
                       const char* path = "", size_t baseLength = 0) {
    char* walk = folder->Native;
    for (size_t at = folder->HeldEnd[folder->Levels - 1]; walk[at] != 0;) {
        while (walk[at] == '/') ++at;
        if (walk[at] == 0) break;
        size_t end = at;
        while (walk[end] != 0 && walk[end] != '/') ++end;
        const char after = walk[end];
        walk[end] = 0;
        const int fd = folder->Held[folder->Levels - 1];
        int next = OpenRetrying(fd, walk + at, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            const bool madeHere = mkdirat(fd, walk + at, 0777) == 0;
            if (madeHere || errno == EEXIST) next = OpenRetrying(fd, walk + at, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (madeHere) NoteMade(made, path, baseLength, folder->Levels);
        }
        if (next < 0) {
            struct stat info;
            const bool link = fstatat(fd, walk + at, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            CloseOutputFolder(folder);
            return link ? FolderOpening::LinkMet : FolderOpening::Failed;
        }
        walk[end] = after;
        if (!PushLevel(folder, next, end)) {
            CloseOutputFolder(folder);
            return FolderOpening::Failed;
        }
        at = end;
    }
    const int32_t leaf = folder->Levels - 1;
    KnowLevel(folder, leaf);
    if (folder->HeldIndex[leaf] == 0) {
        CloseOutputFolder(folder);
        return FolderOpening::Failed;
    }
    folder->Handle = folder->Held[leaf];
    folder->Device = folder->HeldDevice[leaf];
    folder->Index = folder->HeldIndex[leaf];
    return FolderOpening::Opened;
}

}  // namespace

FolderOpening OpenOutputFolder(const char* path, size_t baseLength, bool create, OutputFolder* folder,
                               const SeenFolder& seen, const MadeFolderNote* made) {
    char native[NativePathSize];
    char engineBase[PathBufferSize];
    const size_t length = std::strlen(path);
    if (baseLength > length) baseLength = length;
    // The output directory ends at the last backslash within it.
    while (baseLength > 0 && path[baseLength - 1] != '\\') --baseLength;
    std::memcpy(engineBase, path, baseLength);
    engineBase[baseLength] = 0;
    char nativeBase[NativePathSize];
    FolderOpening opening = FolderOpening::Failed;
    if (!ToNativePath(path, PathBufferSize, native) || !ToNativePath(engineBase, PathBufferSize, nativeBase)) {
        CloseOutputFolder(folder);
        return opening;
    }
    // A full path given without an output directory starts at the root.
    if (nativeBase[0] == 0 && native[0] == '/') CopyString(nativeBase, "/", sizeof nativeBase);
    // From a folder the open one passes through: one whose path still names
    // it, or any when the folder reached is the one the look saw.
    const int32_t shared = SharedLevel(*folder, native, nativeBase);
    if (shared >= 0 && (seen.Known || LevelStillAt(folder, shared, nativeBase))) {
        folder->Handle = -1;
        CloseLevelsBelow(folder, shared + 1);
        CopyString(folder->Native, native, sizeof folder->Native);
        opening = WalkDown(folder, create, made, path, baseLength);
        if (opening == FolderOpening::Opened && seen.Known && !FolderIsOne(*folder, seen)) opening = FolderOpening::Failed;
    }
    if (opening != FolderOpening::Opened) {
        // The whole way down from the output directory.
        CloseOutputFolder(folder);
        int fd = OpenRetrying(AT_FDCWD, nativeBase[0] != 0 ? nativeBase : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create && made == nullptr && CreateDirectoryTree(engineBase))
            fd = OpenRetrying(AT_FDCWD, nativeBase, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || !PushLevel(folder, fd, std::strlen(nativeBase))) return FolderOpening::Failed;
        CopyString(folder->Native, native, sizeof folder->Native);
        opening = WalkDown(folder, create, made, path, baseLength);
        if (opening != FolderOpening::Opened) return opening;
    }
    RecordFolderPath(folder, path, length);
    return FolderOpening::Opened;
}

void CloseOutputFolder(OutputFolder* folder) {
    CloseLevelsBelow(folder, 0);
    folder->Handle = -1;
}

bool FolderStillAt(const OutputFolder& folder, const char* path) {
    char native[NativePathSize];
    if (folder.Handle < 0 || !ToNativePath(path, PathBufferSize, native)) return false;
    size_t length = std::strlen(native);
    while (length > 1 && native[length - 1] == '/') native[--length] = 0;
    struct stat named;
    return fstatat(AT_FDCWD, length > 0 ? native : ".", &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(named.st_mode) && FolderIsOne(folder, {true, named.st_dev, named.st_ino});
}

bool FolderIsOne(const OutputFolder& folder, const SeenFolder& seen) {
    return folder.Handle >= 0 && seen.Known && folder.Device == seen.Device && folder.Index == seen.Index;
}

bool HoldSameFolder(const OutputFolder& from, OutputFolder* to) {
    CloseOutputFolder(to);
    if (from.Handle < 0) return false;
    const int fd = fcntl(FolderFd(from), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    // One level: the folder itself, reached from nothing (no walk from it).
    to->Levels = 1;
    to->Held[0] = fd;
    to->HeldDevice[0] = from.Device;
    to->HeldIndex[0] = from.Index;
    to->HeldEnd[0] = 0;
    to->Native[0] = 0;
    to->Handle = fd;
    to->Device = from.Device;
    to->Index = from.Index;
    CopyString(to->Path, from.Path, sizeof to->Path);
    return true;
}

bool SameOutputFolder(const OutputFolder& first, const OutputFolder& second) {
    return first.Handle >= 0 && second.Handle >= 0 && first.Index != 0 && first.Device == second.Device &&
           first.Index == second.Index;
}

int RemoveEmptyFolderInFolder(const OutputFolder& folder, const char* name) {
    char native[NativePathSize];
    if (!NativeName(name, native)) return 0;
    // unlinkat refuses a link given AT_REMOVEDIR (ENOTDIR), and a folder
    // that holds anything.
    return unlinkat(FolderFd(folder), native, AT_REMOVEDIR) == 0 ? 1 : 0;
}

NameKind KindInFolder(const OutputFolder& folder, const char* name, uint32_t* attributes) {
    *attributes = InvalidAttributes;
    char native[NativePathSize];
    if (!NativeName(name, native)) return NameKind::Other;
    struct stat info;
    if (fstatat(FolderFd(folder), native, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NameKind::Missing : NameKind::Other;
    if (S_ISLNK(info.st_mode)) return NameKind::Link;
    const bool writable = (info.st_mode & S_IWUSR) != 0;
    if (S_ISDIR(info.st_mode)) {
        *attributes = AttrDirectory | (writable ? 0 : AttrReadOnly);
        return NameKind::Folder;
    }
    *attributes = writable ? AttrArchive : AttrReadOnly;
    return NameKind::Other;
}

FileHandle CreateFileInFolder(const OutputFolder& folder, const char* name, uint32_t* attributes) {
    if (attributes != nullptr) *attributes = InvalidAttributes;
    if (fault::ShouldFail(FaultSite::Open)) return InvalidHandle;
    char native[NativePathSize];
    if (!NativeName(name, native)) return InvalidHandle;
    const int fd = OpenRetrying(FolderFd(folder), native, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return InvalidHandle;
    struct stat st;
    if (fstat(fd, &st) != 0 || !ShareRecord(fd, st.st_dev, st.st_ino, true)) {
        close(fd);
        unlinkat(FolderFd(folder), native, 0);
        return InvalidHandle;
    }
    if (attributes != nullptr) *attributes = IsReadOnly(st) ? AttrReadOnly : AttrArchive;
    return fd;
}

int RenameInFolder(const OutputFolder& folder, const char* from, const char* to, bool replace) {
    if (fault::ShouldFail(FaultSite::Rename)) return 0;
    char nativeFrom[NativePathSize];
    char nativeTo[NativePathSize];
    if (!NativeName(from, nativeFrom) || !NativeName(to, nativeTo)) return 0;
    const int at = FolderFd(folder);
    struct stat st;
    if (fstatat(at, nativeFrom, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        ShareIsOpen(st.st_dev, st.st_ino))
        return 0;
    if (!replace) {
#if defined(RENAME_NOREPLACE)
        if (renameat2(at, nativeFrom, at, nativeTo, RENAME_NOREPLACE) == 0) return 1;
        if (errno != EINVAL && errno != ENOSYS) return 0;
#endif
        // Without an atomic no-replace rename, a hard link fails on a taken
        // name.
        if (linkat(at, nativeFrom, at, nativeTo, 0) != 0) return 0;
        if (unlinkat(at, nativeFrom, 0) == 0) return 1;
        unlinkat(at, nativeTo, 0);
        return 0;
    }
    struct stat target;
    if (fstatat(at, nativeTo, &target, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(target.st_mode) || ShareIsOpen(target.st_dev, target.st_ino)) return 0;
        if (S_ISREG(target.st_mode) && IsReadOnly(target)) return 0;
    } else if (errno != ENOENT) {
        return 0;
    }
    if (renameat(at, nativeFrom, at, nativeTo) != 0) return 0;
    // The new name reaches the disk with the folder that holds it.
    fsync(at);
    return 1;
}

int DeleteInFolder(const OutputFolder& folder, const char* name) {
    if (fault::ShouldFail(FaultSite::Delete)) return 0;
    char native[NativePathSize];
    if (!NativeName(name, native)) return 0;
    struct stat st;
    if (fstatat(FolderFd(folder), native, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return 0;
    if (S_ISREG(st.st_mode) && (IsReadOnly(st) || ShareIsOpen(st.st_dev, st.st_ino))) return 0;
    return unlinkat(FolderFd(folder), native, 0) == 0 ? 1 : 0;
}

uint32_t SetAttributesInFolder(const OutputFolder& folder, const char* name, uint32_t attributes, uint32_t current) {
    fault::NoteAttributesSet(attributes);
    // A writable file asked to stay writable keeps its mode.
    if (current != InvalidAttributes && (current & AttrReadOnly) == 0 && (attributes & AttrReadOnly) == 0) return 0;
    char native[NativePathSize];
    if (!NativeName(name, native)) return ENOENT;
    struct stat info;
    if (fstatat(FolderFd(folder), native, &info, AT_SYMLINK_NOFOLLOW) != 0) return static_cast<uint32_t>(errno);
    if (S_ISLNK(info.st_mode)) return EPERM;
    const mode_t old = info.st_mode & 07777;
    const mode_t mode = (attributes & AttrReadOnly) ? (old & ~static_cast<mode_t>(0222)) : (old | S_IWUSR);
    if (mode != old && fchmodat(FolderFd(folder), native, mode, 0) != 0) return static_cast<uint32_t>(errno);
    return 0;
}

int MarkUnfinished(FileHandle handle, const char* name) {
    const int fd = static_cast<int>(handle);
    // Locked first: a file seen with the mark is locked while it is written.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return -1;
    const UnfinishedMarkTime mark = UnfinishedMarkOf(name);
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(mark.Seconds);
    times[0].tv_nsec = static_cast<long>(mark.Ticks) * 100;
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_OMIT;
    return futimens(fd, times) == 0 ? 0 : -1;
}

int ClearUnfinishedMarkOpen(FileHandle) { return 0; }

int ClearUnfinishedMarkPlaced(const OutputFolder& folder, const char* name) {
    char native[NativePathSize];
    if (!NativeName(name, native)) return -1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_OMIT;
    return utimensat(FolderFd(folder), native, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -1;
}

int RemoveAbandonedFile(const OutputFolder& folder, const char* name) {
    char native[NativePathSize];
    if (!NativeName(name, native)) return 0;
    const int at = FolderFd(folder);
    const int fd = OpenRetrying(at, native, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    const UnfinishedMarkTime mark = UnfinishedMarkOf(name);
    struct stat st, named;
    bool abandoned = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() &&
                     !IsReadOnly(st) && !ShareIsOpen(st.st_dev, st.st_ino) &&
                     static_cast<int64_t>(st.st_atim.tv_sec) == mark.Seconds &&
                     st.st_atim.tv_nsec == static_cast<long>(mark.Ticks) * 100;
    // A run still writing it holds its lock.
    abandoned = abandoned && flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Still the file looked at under that name.
    abandoned = abandoned && fstatat(at, native, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
                named.st_ino == st.st_ino;
    const bool removed = abandoned && unlinkat(at, native, 0) == 0;
    close(fd);
    return removed ? 1 : 0;
}

}  // namespace arj
