// Drive types on POSIX, which has no drive letters: one directory set by a
// test stands for a removable drive, so the engine's floppy path can run.
#include <cstring>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

namespace {

char RemovableDirectory[PathBufferSize];  // without a trailing backslash; "" for none

}  // namespace

void SetRemovableDirectory(const char* path) {
    RemovableDirectory[0] = '\0';
    if (path == nullptr) return;
    CopyString(RemovableDirectory, path, sizeof RemovableDirectory);
    size_t length = std::strlen(RemovableDirectory);
    while (length > 0 && RemovableDirectory[length - 1] == '\\') RemovableDirectory[--length] = '\0';
}

int IsRemovableDrive(const char* path) {
    if (path == nullptr || RemovableDirectory[0] == '\0') return 0;
    const size_t length = std::strlen(RemovableDirectory);
    return std::strncmp(path, RemovableDirectory, length) == 0 &&
           (path[length] == '\\' || path[length] == '\0');
}

}  // namespace arj
