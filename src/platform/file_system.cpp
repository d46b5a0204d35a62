// Directory and attribute services built on the backend's primitives; the
// same on every system.
#include <cstring>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

int IsExistingDirectory(const char* path) {
    uint32_t attributes = GetAttributes(path);
    return attributes != InvalidAttributes && (attributes & AttrDirectory) != 0;
}

int IsExistingFile(const char* path) {
    uint32_t attributes = GetAttributes(path);
    return attributes != InvalidAttributes && (attributes & AttrDirectory) == 0;
}

int CreateDirectoryTree(const char* path) {
    if (IsExistingDirectory(path)) return 1;
    size_t length = std::strlen(path);
    if (length > MaxPathLength) return 0;

    // The first prefix tried runs to the level-th backslash: level 2 passes
    // over the drive (C:\), level 5 over \\server\share, which cannot be
    // created.  The first component of a relative path is never created.
    int32_t level = std::strstr(path, "\\\\") != nullptr ? 5 : 2;
    char prefix[PathBufferSize];
    for (;;) {
        size_t end = static_cast<size_t>(FindNthBackslash(path, level));
        std::memcpy(prefix, path, end);
        prefix[end] = 0;
        if (!IsExistingDirectory(prefix) && !CreateSingleDirectory(prefix)) return 0;
        if (end == length) return 1;
        ++level;
    }
}

int EnsureDirectory(const char* path) {
    if (std::strlen(path) >= EnginePathSize) return 0;  // a cut path names another directory
    char directory[EnginePathSize];
    StripTrailingBackslash(path, directory);
    return CreateDirectoryTree(directory);
}

void ResetToArchiveAttribute(const char* path) {
    if (IsExistingFile(path)) SetAttributes(path, AttrArchive);
}

}  // namespace arj
