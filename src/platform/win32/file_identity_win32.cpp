#include "platform/win32/file_identity_win32.h"

#include <windows.h>

namespace arj {

namespace {

// The identity of what path names: false when it cannot be opened.  No
// access is asked for, so a file open elsewhere, even without sharing, is
// still looked at; folders need the backup-semantics flag.
bool IdentityOf(const wchar_t* path, BY_HANDLE_FILE_INFORMATION* info) {
    if (path == nullptr || path[0] == L'\0') return false;
    const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, info) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

bool SameFileIdentity(const wchar_t* first, const wchar_t* second) {
    BY_HANDLE_FILE_INFORMATION a, b;
    return IdentityOf(first, &a) && IdentityOf(second, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace arj
