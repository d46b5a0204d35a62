// Drive types on Win32: the system's own answer for the drive a path names.
#include <windows.h>

#include "platform/file_system.h"

namespace arj {

int IsRemovableDrive(const char* path) {
    if (path == nullptr) return 0;
    if (path[0] == '\\' && path[1] == '\\') return 0;  // a network share
    const char letter = path[0];
    const bool hasDrive = ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && path[1] == ':';
    if (!hasDrive) return GetDriveTypeW(nullptr) == DRIVE_REMOVABLE;
    const wchar_t root[4] = {static_cast<wchar_t>(letter), L':', L'\\', 0};
    return GetDriveTypeW(root) == DRIVE_REMOVABLE;
}

void SetRemovableDirectory(const char* /*path*/) {}

}  // namespace arj
