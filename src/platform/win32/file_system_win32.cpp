// The path and metadata services on Win32: the system's own attribute,
// directory, time, module and temporary-path calls.  Stamps are converted
// between UTC and local time, as MS-DOS stamps are local time, with the
// zone's offset on the stamp's own date (daylight saving time or not), as
// the posix backend does: FileTimeToLocalFileTime and its inverse would
// apply today's offset to every date, an hour off for half the year.
#include <windows.h>

#include <cstring>

#include "platform/dos_time.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "platform/win32/file_identity_win32.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/zone_time_win32.h"

namespace arj {

namespace {

constexpr int64_t TicksPerSecond = 10000000LL;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;

HANDLE HandleOf(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

uint64_t TicksOf(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// The FILETIME of a civil date at midnight.
uint64_t TicksOfDate(int year, int month, int day) {
    return static_cast<uint64_t>(DaysFromCivil(year, month, day) * 86400 + SecondsFrom1601To1970) *
           TicksPerSecond;
}

// The DOS stamp of a local file time.  The range is checked here rather
// than trusted to FileTimeToDosDateTime, which not every implementation
// refuses outside 1980..2107.
uint32_t StampOfLocalTime(const FILETIME& local, bool clampLate) {
    uint64_t ticks = TicksOf(local);
    if (ticks < TicksOfDate(1980, 1, 1)) return StampBefore1980;
    if (ticks >= TicksOfDate(2108, 1, 1)) return clampLate ? LastStamp2107 : StampBefore1980;
    WORD date = 0, time = 0;
    if (!FileTimeToDosDateTime(&local, &date, &time)) return StampBefore1980;
    return (static_cast<uint32_t>(date) << 16) | time;
}

}  // namespace

uint32_t GetAttributes(const char* path) { return GetFileAttributesW(WidePath(path)); }

int IsRegularFile(const char* path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path));
    return attributes != INVALID_FILE_ATTRIBUTES &&
                   (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0
               ? 1
               : 0;
}

int IsSameFile(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    return SameFileIdentity(WidePath(a), WidePath(b)) ? 1 : 0;
}

// The attributes of a name are those of the name itself, not of the target
// of a link there.  Wine reports its own symbolic links to directories as
// reparse points, but not those to files; a file entry replaces those
// without following them (CreateNewFile after DeletePath).
int IsLinkPath(const char* path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? 1 : 0;
}

NameKind KindOfName(const char* path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NameKind::Missing : NameKind::Other;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return NameKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? NameKind::Folder : NameKind::Other;
}

NameKind KindOfName(const char* path, uint64_t* device, uint64_t* index) {
    *device = 0;
    *index = 0;
    return KindOfName(path);
}

uint32_t SetAttributes(const char* path, uint32_t attributes) {
    fault::NoteAttributesSet(attributes);
    return SetFileAttributesW(WidePath(path), attributes) ? 0 : GetLastError();
}

int CreateSingleDirectory(const char* path) { return CreateDirectoryW(WidePath(path), nullptr) ? 1 : 0; }

int GetFileDosStamp(FileHandle handle, uint32_t* stampOut) {
    FILETIME written, local;
    if (!GetFileTime(HandleOf(handle), nullptr, nullptr, &written)) return -1;
    if (!LocalFromUtc(written, &local)) return -1;
    *stampOut = StampOfLocalTime(local, false);
    return 0;
}

// Two plain queries: GetFileInformationByHandle would answer both at once,
// but under Wine it takes about half a millisecond a file, ten times these.
int GetFileStampAndLength(FileHandle handle, uint32_t* stampOut, int32_t* lengthOut) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    FILETIME written, local;
    if (!GetFileTime(HandleOf(handle), nullptr, nullptr, &written)) return -1;
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(HandleOf(handle), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
    if (high != 0 || low > 0x7FFFFFFFu) return -1;
    if (!LocalFromUtc(written, &local)) return -1;
    *stampOut = StampOfLocalTime(local, false);
    *lengthOut = static_cast<int32_t>(low);
    return 0;
}

namespace {

int64_t FileClockOf(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

bool IdentityOfHandle(HANDLE file, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    identity->Device = info.dwVolumeSerialNumber;
    identity->Index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity->Size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    identity->WriteTime = FileClockOf(info.ftLastWriteTime);
    // The change time, which SetFileTime cannot set back, where the file
    // system keeps one.
    FILE_BASIC_INFO basic;
    identity->ChangeTime =
        GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ? basic.ChangeTime.QuadPart : 0;
    return true;
}

}  // namespace

int GetHandleIdentity(FileHandle handle, FileIdentity* identity) {
    return IdentityOfHandle(HandleOf(handle), identity) ? 1 : 0;
}

int GetPathIdentity(const char* path, FileIdentity* identity) {
    if (path == nullptr) return 0;
    // Attributes only: the look shares every access, so it disturbs no
    // program that has the file open.
    HANDLE file = CreateFileW(WidePath(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const bool known = IdentityOfHandle(file, identity);
    CloseHandle(file);
    return known ? 1 : 0;
}

int64_t CurrentFileClock() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FileClockOf(now);
}

int SetFileDosStamp(FileHandle handle, uint32_t stamp) {
    CivilTime civil;
    if (!DosStampToCivil(stamp, &civil)) return -1;
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp), &local)) return -1;
    if (!UtcFromLocal(local, &utc)) return -1;
    return SetFileTime(HandleOf(handle), nullptr, nullptr, &utc) ? 0 : -1;
}

bool GuessDosStampTime(uint32_t, int64_t*) { return false; }

int SetFileDosStampOver(FileHandle handle, uint32_t stamp, int64_t) { return SetFileDosStamp(handle, stamp); }

int SetFileUnixTime(FileHandle handle, int64_t unixSeconds) {
    // FILETIME: 100 ns units since 1601-01-01 UTC.
    constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;
    if (unixSeconds < -SecondsFrom1601To1970) return -1;
    const uint64_t units = static_cast<uint64_t>(unixSeconds + SecondsFrom1601To1970) * 10000000ull;
    FILETIME utc;
    utc.dwLowDateTime = static_cast<DWORD>(units);
    utc.dwHighDateTime = static_cast<DWORD>(units >> 32);
    return SetFileTime(HandleOf(handle), nullptr, nullptr, &utc) ? 0 : -1;
}

// The system's conversions keep no state of their own.
void SettleLocalTime() {}

uint32_t CurrentDosStamp() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME utc, local;
    if (!SystemTimeToFileTime(&now, &utc) || !LocalFromUtc(utc, &local)) return StampBefore1980;
    return StampOfLocalTime(local, true);
}

uint32_t DosStampFromUnixTime(int64_t unixSeconds) {
    if (unixSeconds < -SecondsFrom1601To1970) return StampBefore1980;
    if (unixSeconds > 0x7FFFFFFFFFLL) return LastStamp2107;  // far beyond 2107, and no overflow
    FILETIME utc = FileTimeOf(static_cast<uint64_t>(unixSeconds + SecondsFrom1601To1970) * TicksPerSecond);
    FILETIME local;
    if (!LocalFromUtc(utc, &local)) return unixSeconds < 0 ? StampBefore1980 : LastStamp2107;
    return StampOfLocalTime(local, true);
}

int FindFileData(const char* path, FindDataRecord* record) {
    // One path is looked up, never a pattern: a wildcard would report some
    // other file as the one that exists.
    if (std::strpbrk(path, "*?") != nullptr) return 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WidePath(path), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    FindClose(search);

    std::memset(record, 0, sizeof(*record));
    record->FileAttributes = found.dwFileAttributes;
    record->CreationTime = FindDataTime{found.ftCreationTime.dwLowDateTime, found.ftCreationTime.dwHighDateTime};
    record->LastAccessTime = FindDataTime{found.ftLastAccessTime.dwLowDateTime, found.ftLastAccessTime.dwHighDateTime};
    record->LastWriteTime = FindDataTime{found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime};
    record->FileSizeHigh = found.nFileSizeHigh;
    record->FileSizeLow = found.nFileSizeLow;
    // dwReserved0 means something (the reparse tag) only for reparse points;
    // otherwise the system leaves whatever was there.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) record->Reserved0 = found.dwReserved0;
    found.cFileName[MAX_PATH - 1] = 0;
    found.cAlternateFileName[13] = 0;
    AnsiFromWide(found.cFileName, record->FileName, sizeof(record->FileName));
    AnsiFromWide(found.cAlternateFileName, record->AlternateFileName, sizeof(record->AlternateFileName));
    return 1;
}

int32_t GetModulePath(void* module, char* buffer, int32_t size) {
    if (size <= 0) return 0;
    // A null module (the engine linked into a program) names the program's
    // own file.
    wchar_t wide[MAX_PATH * 4];
    const DWORD units = GetModuleFileNameW(static_cast<HMODULE>(module), wide, MAX_PATH * 4);
    // A path cut to fit would name another file: report none instead.
    buffer[0] = 0;
    if (units == 0 || units >= MAX_PATH * 4 || units >= static_cast<DWORD>(size)) return 0;
    return static_cast<int32_t>(AnsiFromUtf16(reinterpret_cast<const uint16_t*>(wide), units, buffer, static_cast<size_t>(size)));
}

void* LoadModule(const char* path) {
    void* module = reinterpret_cast<void*>(LoadLibraryW(WidePath(path)));
    if (module != nullptr) fault::NoteModuleLoaded();
    return module;
}

void* FindModuleFunction(void* module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) {
    if (module == nullptr) return;
    fault::NoteModuleReleased();
    FreeLibrary(static_cast<HMODULE>(module));
}

int32_t GetTempDirectory(char* buffer, int32_t size) {
    if (size <= 0) return 0;
    wchar_t wide[MAX_PATH + 1];
    const DWORD units = GetTempPathW(MAX_PATH + 1, wide);
    buffer[0] = 0;
    if (units == 0 || units > MAX_PATH || units >= static_cast<DWORD>(size)) return 0;
    return static_cast<int32_t>(AnsiFromUtf16(reinterpret_cast<const uint16_t*>(wide), units, buffer, static_cast<size_t>(size)));
}

uint32_t LastSystemError() { return GetLastError(); }

bool DosStampToFileTime(uint32_t stamp, FindDataTime* time) {
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp), &local)) return false;
    if (!UtcFromLocal(local, &utc)) return false;
    time->Low = utc.dwLowDateTime;
    time->High = utc.dwHighDateTime;
    return true;
}

uint32_t DosStampFromFileTime(const FindDataTime& time) {
    const FILETIME utc = {time.Low, time.High};
    FILETIME local;
    if (!LocalFromUtc(utc, &local)) return StampBefore1980;
    return StampOfLocalTime(local, false);
}

}  // namespace arj
