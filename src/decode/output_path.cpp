// Output paths for extraction.  A stored name comes from the archive and is
// not trusted: it is reduced to plain components below the output directory
// before anything is joined, and again after the base path is removed,
// since removing the base path and the character after it can turn a
// harmless component ("a..." with base path "a") into "..".
#include "decode/output_path.h"

#include <cstring>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

namespace {

// A component that names the directory itself or a parent ("." and ".."),
// or that Windows would trim to one of those (trailing dots and spaces).
bool IsDotComponent(const char* begin, const char* end) {
    bool dot = false;
    for (const char* p = begin; p != end; ++p) {
        if (*p == '.')
            dot = true;
        else if (*p != ' ')
            return false;
    }
    return dot;
}

// Rewrites the backslash-separated name in place, keeping only its plain
// components: empty and dot components go (so does every leading
// separator).  A trailing backslash stays when anything remains.
void KeepPlainComponents(char* name) {
    size_t length = std::strlen(name);
    bool trailing = length > 0 && name[length - 1] == '\\';
    char* out = name;
    const char* p = name;
    while (*p != 0) {
        const char* begin = p;
        while (*p != 0 && *p != '\\') ++p;
        const char* end = p;
        if (*p == '\\') ++p;
        if (begin == end || IsDotComponent(begin, end)) continue;
        if (out != name) *out++ = '\\';
        std::memmove(out, begin, static_cast<size_t>(end - begin));
        out += end - begin;
    }
    if (trailing && out != name) *out++ = '\\';
    *out = 0;
}

}  // namespace

char* BuildOutputPath(const char* storedName, const char* outputDir, const char* basePath, int32_t pathMode,
                      char* dst) {
    dst[0] = 0;
    char name[PathBufferSize];
    if (std::strlen(storedName) > MaxPathLength) return dst;  // refused
    CopyString(name, storedName, sizeof(name));
    SlashesToBackslashes(name);
    for (char* p = name; *p != 0; ++p) {
        if (*p == ':') *p = '_';
    }

    if (pathMode == 0) {
        // The last component alone: all directories go.
        const char* last = std::strrchr(name, '\\');
        if (last != nullptr) std::memmove(name, last + 1, std::strlen(last + 1) + 1);
    }
    KeepPlainComponents(name);

    size_t baseLength = std::strlen(basePath);
    if (pathMode == 1 && baseLength > 0 && std::strncmp(name, basePath, baseLength) == 0) {
        // The base path and the separator after it go; nothing is left of a
        // name that is just the base path.
        const char* rest = name[baseLength] == 0 ? name + baseLength : name + baseLength + 1;
        std::memmove(name, rest, std::strlen(rest) + 1);
        KeepPlainComponents(name);
    }

    size_t dirLength = std::strlen(outputDir);
    size_t nameLength = std::strlen(name);
    if (dirLength + nameLength > MaxPathLength) return dst;  // refused: would not fit
    std::memcpy(dst, outputDir, dirLength);
    std::memcpy(dst + dirLength, name, nameLength + 1);
    return dst;
}

int CreateOutputFile(FileHandle* handleOut, const char* path) {
    *handleOut = InvalidHandle;
    PathParts parts;
    SplitPath(path, &parts);
    char directory[PathBufferSize];
    size_t driveLength = CopyString(directory, parts.Drive, sizeof(directory));
    CopyString(directory + driveLength, parts.Dir, sizeof(directory) - driveLength);
    if (!EnsureDirectory(directory)) return 0;
    FileHandle handle = OpenFile(path, "wb");
    *handleOut = handle;
    return handle != InvalidHandle ? 1 : 0;
}

}  // namespace arj
