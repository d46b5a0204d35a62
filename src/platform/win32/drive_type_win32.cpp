// Drive types on Win32: the system's own answer for the drive a path names.
#include <windows.h>

#include "platform/file_system.h"

namespace arj {

int IsRemovableDrive(const char* path) {
    if (path == nullptr) return 0;
    if (path[0] == '\\' && path[1] == '\\') return 0;  // a network share
    const char letter = path[0];
    const bool hasDrive = ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) && path[1] == ':';
    if (!hasDrive) return GetDriveTypeA(nullptr) == DRIVE_REMOVABLE;
    const char root[4] = {letter, ':', '\\', '\0'};
    return GetDriveTypeA(root) == DRIVE_REMOVABLE;
}

void SetRemovableDirectory(const char* /*path*/) {}

}  // namespace arj
