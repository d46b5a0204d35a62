// The path and metadata services on POSIX, modelling what the engine relies
// on from Windows:
// - attributes are Win32 bits derived from the mode: 0x10 for a directory,
//   0x01 when the owner may not write, 0x20 for a writable file; setting
//   0x01 clears every write bit, setting it without 0x01 gives the owner
//   write access back; the other bits have no POSIX form and are ignored;
// - MS-DOS stamps are local time (localtime_r / mktime), as on Windows;
// - find data use the Win32 layout, times in 100 ns units since 1601 UTC;
// - paths go to the system in UTF-8, and the paths it hands back (the
//   module's, the temporary directory) come back in ANSI or not at all
//   (native_path.h).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos_time.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "platform/paths.h"
#include "platform/posix/local_time.h"
#include "platform/posix/native_path.h"

namespace arj {

namespace {

// Paths the services take: an engine directory field and its zero.
constexpr size_t PathLimit = EnginePathSize + 1;
// Seconds from 1601-01-01 to 1970-01-01 (both UTC).
constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;

bool StatPath(const char* path, struct stat* info) {
    char native[NativePathSize];
    return ToNativePath(path, PathLimit, native) && stat(native, info) == 0;
}

uint32_t AttributesFromMode(mode_t mode) {
    uint32_t writable = (mode & S_IWUSR) != 0;
    if (S_ISDIR(mode)) return AttrDirectory | (writable ? 0 : AttrReadOnly);
    return writable ? AttrArchive : AttrReadOnly;
}

int FdOf(FileHandle handle) { return handle >= 0 && handle <= INT_MAX ? static_cast<int>(handle) : -1; }

// The local-time stamp of a POSIX time; false only when the system cannot
// make it local.  Out-of-range years give the stamps the contract names.
bool LocalStampOf(int64_t seconds, uint32_t* stamp, bool clampLate) {
    time_t value = static_cast<time_t>(seconds);
    struct tm local;
    if (static_cast<int64_t>(value) != seconds || localtime_r(&value, &local) == nullptr) return false;
    CivilTime civil{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
    if (CivilToDosStamp(civil, stamp)) return true;
    *stamp = clampLate && civil.Year > 2107 ? LastStamp2107 : StampBefore1980;
    return true;
}

FindDataTime FileTimeOf(const struct timespec& when) {
    int64_t ticks = (static_cast<int64_t>(when.tv_sec) + SecondsFrom1601To1970) * 10000000LL +
                    when.tv_nsec / 100;
    if (ticks < 0) ticks = 0;  // before 1601: the earliest FILETIME
    uint64_t value = static_cast<uint64_t>(ticks);
    return FindDataTime{static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
}

// The instant a local-time MS-DOS stamp names, in whatever daylight saving
// the zone has on that day, as mktime gives it (local_time.h).  False when
// the stamp names no valid time.
bool UnixTimeOfDosStamp(uint32_t stamp, time_t* when) {
    CivilTime civil;
    return DosStampToCivil(stamp, &civil) && UnixTimeOfLocalCivil(civil, when);
}

}  // namespace

uint32_t GetAttributes(const char* path) {
    struct stat info;
    if (!StatPath(path, &info)) return InvalidAttributes;
    return AttributesFromMode(info.st_mode);
}

int IsRegularFile(const char* path) {
    struct stat info;
    return StatPath(path, &info) && S_ISREG(info.st_mode) ? 1 : 0;
}

int IsSameFile(const char* a, const char* b) {
    struct stat infoA, infoB;
    if (a == nullptr || b == nullptr || !StatPath(a, &infoA) || !StatPath(b, &infoB)) return 0;
    return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino ? 1 : 0;
}

int IsLinkPath(const char* path) {
    char native[NativePathSize];
    struct stat info;
    return ToNativePath(path, PathLimit, native) && lstat(native, &info) == 0 && S_ISLNK(info.st_mode) ? 1 : 0;
}

NameKind KindOfName(const char* path) {
    uint64_t device, index;
    return KindOfName(path, &device, &index);
}

NameKind KindOfName(const char* path, uint64_t* device, uint64_t* index) {
    *device = 0;
    *index = 0;
    char native[NativePathSize];
    struct stat info;
    if (!ToNativePath(path, PathLimit, native)) return NameKind::Other;
    if (lstat(native, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? NameKind::Missing : NameKind::Other;
    if (S_ISLNK(info.st_mode)) return NameKind::Link;
    if (!S_ISDIR(info.st_mode)) return NameKind::Other;
    *device = static_cast<uint64_t>(info.st_dev);
    *index = static_cast<uint64_t>(info.st_ino);
    return NameKind::Folder;
}

uint32_t SetAttributes(const char* path, uint32_t attributes) {
    fault::NoteAttributesSet(attributes);
    char native[NativePathSize];
    if (!ToNativePath(path, PathLimit, native)) return ENOENT;
    struct stat info;
    if (stat(native, &info) != 0) return static_cast<uint32_t>(errno);
    const mode_t old = info.st_mode & 07777;
    const mode_t mode = (attributes & AttrReadOnly) ? (old & ~static_cast<mode_t>(0222)) : (old | S_IWUSR);
    // A new file mostly has the mode asked for already.
    if (mode != old && chmod(native, mode) != 0) return static_cast<uint32_t>(errno);
    return 0;
}

int CreateSingleDirectory(const char* path) {
    char native[NativePathSize];
    if (!ToNativePath(path, PathLimit, native) || native[0] == 0) return 0;
    return mkdir(native, 0777) == 0 ? 1 : 0;
}

int GetFileDosStamp(FileHandle handle, uint32_t* stampOut) {
    struct stat info;
    if (fstat(FdOf(handle), &info) != 0) return -1;
    uint32_t stamp;
    if (!LocalStampOf(static_cast<int64_t>(info.st_mtim.tv_sec), &stamp, false)) return -1;
    *stampOut = stamp;
    return 0;
}

int GetFileStampAndLength(FileHandle handle, uint32_t* stampOut, int32_t* lengthOut) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    struct stat info;
    if (fstat(FdOf(handle), &info) != 0 || info.st_size > INT32_MAX) return -1;
    uint32_t stamp;
    if (!LocalStampOf(static_cast<int64_t>(info.st_mtim.tv_sec), &stamp, false)) return -1;
    *stampOut = stamp;
    *lengthOut = static_cast<int32_t>(info.st_size);
    return 0;
}

namespace {

int64_t FileClockOf(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * FileClockSecond + time.tv_nsec / 100;
}

void IdentityOf(const struct stat& info, FileIdentity* identity) {
    identity->Device = static_cast<uint64_t>(info.st_dev);
    identity->Index = static_cast<uint64_t>(info.st_ino);
    identity->Size = static_cast<int64_t>(info.st_size);
    identity->WriteTime = FileClockOf(info.st_mtim);
    identity->ChangeTime = FileClockOf(info.st_ctim);
}

}  // namespace

int GetHandleIdentity(FileHandle handle, FileIdentity* identity) {
    struct stat info;
    if (fstat(FdOf(handle), &info) != 0) return 0;
    IdentityOf(info, identity);
    return 1;
}

int GetPathIdentity(const char* path, FileIdentity* identity) {
    struct stat info;
    if (!StatPath(path, &info)) return 0;
    IdentityOf(info, identity);
    return 1;
}

int64_t CurrentFileClock() {
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    return FileClockOf(now);
}

int SetFileDosStamp(FileHandle handle, uint32_t stamp) {
    time_t when;
    if (!UnixTimeOfDosStamp(stamp, &when)) return -1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return futimens(FdOf(handle), times) == 0 ? 0 : -1;
}

int SetFileUnixTime(FileHandle handle, int64_t unixSeconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(unixSeconds);
    times[1].tv_nsec = 0;
    return futimens(FdOf(handle), times) == 0 ? 0 : -1;
}

bool GuessDosStampTime(uint32_t stamp, int64_t* unixSeconds) {
    CivilTime civil;
    time_t when;
    if (!DosStampToCivil(stamp, &civil) || !GuessUnixTimeOfLocalCivil(civil, &when)) return false;
    *unixSeconds = static_cast<int64_t>(when);
    return true;
}

int SetFileDosStampOver(FileHandle handle, uint32_t stamp, int64_t had) {
    time_t when;
    if (!UnixTimeOfDosStamp(stamp, &when)) return -1;
    if (static_cast<int64_t>(when) == had) return 0;
    return SetFileUnixTime(handle, static_cast<int64_t>(when));
}

void SettleLocalTime() { SettleLocalTimeConversions(); }

uint32_t CurrentDosStamp() { return DosStampFromUnixTime(static_cast<int64_t>(time(nullptr))); }

uint32_t DosStampFromUnixTime(int64_t unixSeconds) {
    uint32_t stamp;
    if (LocalStampOf(unixSeconds, &stamp, true)) return stamp;
    return unixSeconds < 0 ? StampBefore1980 : LastStamp2107;
}

int FindFileData(const char* path, FindDataRecord* record) {
    // Windows finds nothing for a path ending in a separator; neither do we.
    size_t length = std::strlen(path);
    if (length == 0 || path[length - 1] == '\\' || path[length - 1] == '/') return 0;
    struct stat info;
    if (!StatPath(path, &info)) return 0;

    std::memset(record, 0, sizeof(*record));
    record->FileAttributes = AttributesFromMode(info.st_mode);
    // POSIX keeps no creation time; the status-change time stands in for it.
    record->CreationTime = FileTimeOf(info.st_ctim);
    record->LastAccessTime = FileTimeOf(info.st_atim);
    record->LastWriteTime = FileTimeOf(info.st_mtim);
    if (!S_ISDIR(info.st_mode)) {
        uint64_t size = static_cast<uint64_t>(info.st_size);
        record->FileSizeHigh = static_cast<uint32_t>(size >> 32);
        record->FileSizeLow = static_cast<uint32_t>(size);
    }
    const char* name = path;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    CopyString(record->FileName, name, sizeof(record->FileName));
    return 1;
}

int32_t GetModulePath(void* /*module*/, char* buffer, int32_t size) {
    // The module is found from this code's own address: on POSIX the engine
    // keeps no handle of its own.
    if (size <= 0) return 0;
    buffer[0] = 0;
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&GetModulePath), &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == 0)
        return 0;
    char full[PATH_MAX];
    if (realpath(info.dli_fname, full) == nullptr) return 0;
    // A path cut to fit, or one without an ANSI form, would name another
    // file: report none instead.
    if (!ToEnginePath(full, buffer, static_cast<size_t>(size))) return 0;
    return static_cast<int32_t>(std::strlen(buffer));
}

void* LoadModule(const char* path) {
    char native[NativePathSize];
    if (!ToNativePath(path, PathLimit, native) || native[0] == 0) return nullptr;
    void* module = dlopen(native, RTLD_NOW | RTLD_LOCAL);
    if (module != nullptr) fault::NoteModuleLoaded();
    return module;
}

void* FindModuleFunction(void* module, const char* name) {
    if (module == nullptr) return nullptr;
    return dlsym(module, name);
}

void UnloadModule(void* module) {
    if (module == nullptr) return;
    fault::NoteModuleReleased();
    dlclose(module);
}

int32_t GetTempDirectory(char* buffer, int32_t size) {
    if (size <= 0) return 0;
    buffer[0] = 0;
    const char* dir = getenv("TMPDIR");
    if (dir == nullptr || dir[0] != '/') dir = "/tmp";  // only a full path will do
    // A directory without an ANSI form is no directory the engine can name.
    if (!ToEnginePath(dir, buffer, static_cast<size_t>(size))) return 0;
    size_t length = std::strlen(buffer);
    if (buffer[length - 1] != '\\') {
        if (length + 2 > static_cast<size_t>(size)) {
            buffer[0] = 0;
            return 0;
        }
        buffer[length++] = '\\';
        buffer[length] = 0;
    }
    return static_cast<int32_t>(length);
}

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

bool DosStampToFileTime(uint32_t stamp, FindDataTime* time) {
    time_t when;
    const bool known = UnixTimeOfDosStamp(stamp, &when);
    // The find data go to the host's question next.
    SettleLocalTimeConversions();
    if (!known) return false;
    const uint64_t ticks = static_cast<uint64_t>(static_cast<int64_t>(when) + SecondsFrom1601To1970) * 10000000ull;
    time->Low = static_cast<uint32_t>(ticks);
    time->High = static_cast<uint32_t>(ticks >> 32);
    return true;
}

uint32_t DosStampFromFileTime(const FindDataTime& time) {
    const uint64_t ticks = static_cast<uint64_t>(time.High) << 32 | time.Low;
    return DosStampFromUnixTime(static_cast<int64_t>(ticks / 10000000ull) - SecondsFrom1601To1970);
}

}  // namespace arj
