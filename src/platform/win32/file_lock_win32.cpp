// Lock files on Windows: LockFileEx on one byte far beyond any record (so
// reading or writing the record is never in the locked range), which the
// system drops when the handle closes or the process ends.  Every opener
// shares reading and writing but not deletion, so the file cannot be removed
// while any writer has it open, waiting or holding: the holder that releases
// it closes its handle and then tries to delete it, which fails harmlessly
// when a waiter has it open already.
#include "platform/file_lock.h"

#include <windows.h>

#include "platform/win32/wide_path.h"

namespace arj {

namespace {

HANDLE HandleOf(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The byte locked: at 4 GiB, past every position a record reaches.
constexpr DWORD LockedOffsetHigh = 1;

}  // namespace

LockAttempt TryTakeLockFile(const char* path, FileHandle* lock) {
    *lock = InvalidHandle;
    if (path == nullptr) return LockAttempt::Failed;
    const HANDLE file = CreateFileW(WidePath(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Another writer deleting it, or a sharing conflict: try again later.
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION
                   ? LockAttempt::Busy
                   : LockAttempt::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(file);
        return LockAttempt::Failed;
    }
    OVERLAPPED at = {};
    at.OffsetHigh = LockedOffsetHigh;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockAttempt::Busy : LockAttempt::Failed;
    }
    *lock = reinterpret_cast<FileHandle>(file);
    return LockAttempt::Locked;
}

int32_t ReadLockRecord(FileHandle lock, char* buffer, int32_t size) {
    if (size <= 0) return -1;
    buffer[0] = '\0';
    if (SetFilePointer(HandleOf(lock), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return -1;
    DWORD got = 0;
    if (ReadFile(HandleOf(lock), buffer, static_cast<DWORD>(size - 1), &got, nullptr) == 0) return -1;
    buffer[got] = '\0';
    return static_cast<int32_t>(got);
}

int WriteLockRecord(FileHandle lock, const char* text, int32_t length) {
    const HANDLE file = HandleOf(lock);
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || SetEndOfFile(file) == 0) return 0;
    DWORD put = 0;
    return WriteFile(file, text, static_cast<DWORD>(length), &put, nullptr) != 0 && put == static_cast<DWORD>(length)
               ? 1
               : 0;
}

void ReleaseLockFile(FileHandle lock, const char* path) {
    if (lock == InvalidHandle) return;
    const HANDLE file = HandleOf(lock);
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) SetEndOfFile(file);
    OVERLAPPED at = {};
    at.OffsetHigh = LockedOffsetHigh;
    UnlockFileEx(file, 0, 1, 0, &at);
    CloseHandle(file);
    // Fails while a waiting writer has it open; that writer removes it then.
    DeleteFileW(WidePath(path));
}

void AbandonLockFile(FileHandle lock) {
    if (lock != InvalidHandle) CloseHandle(HandleOf(lock));
}

int64_t BirthTimeOf(const char*) { return 0; }

void PauseMilliseconds(int32_t milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace arj
