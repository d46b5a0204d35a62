// The library's file layer on Windows: the C runtime's files for the data,
// kernel32 for the find data and the drive type.
#include "sibling_files.h"

#include "platform/win32/file_identity_win32.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace arj {

void CopyText(char* out, size_t size, const char* text) {
    size_t i = 0;
    for (; i + 1 < size && text[i] != '\0'; ++i) out[i] = text[i];
    if (size > 0) out[i] = '\0';
}

SiblingFile OpenSiblingFile(const char* path, const char* mode) {
    return path != nullptr ? std::fopen(path, mode) : nullptr;
}

int32_t ReadSiblingFile(SiblingFile file, void* buffer, int32_t count) {
    std::FILE* f = static_cast<std::FILE*>(file);
    const size_t done = std::fread(buffer, 1, static_cast<size_t>(count), f);
    return done == 0 && std::ferror(f) ? -1 : static_cast<int32_t>(done);
}

int32_t WriteSiblingFile(SiblingFile file, const void* buffer, int32_t count) {
    std::FILE* f = static_cast<std::FILE*>(file);
    const size_t done = std::fwrite(buffer, 1, static_cast<size_t>(count), f);
    return done == 0 && count > 0 ? -1 : static_cast<int32_t>(done);
}

int64_t SiblingFileLength(SiblingFile file) {
    std::FILE* f = static_cast<std::FILE*>(file);
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return -1;
    return length;
}

int CloseSiblingFile(SiblingFile file) { return std::fclose(static_cast<std::FILE*>(file)) == 0; }

int DeleteSiblingFile(const char* path) { return DeleteFileA(path) != 0; }

int FindSiblingFile(const char* path, FindDataRecord* record) {
    static_assert(sizeof(FindDataRecord) == sizeof(WIN32_FIND_DATAA), "find-data layout");
    WIN32_FIND_DATAA data;
    HANDLE found = FindFirstFileA(path, &data);
    if (found == INVALID_HANDLE_VALUE) return 0;
    FindClose(found);
    std::memcpy(record, &data, sizeof data);
    return 1;
}

int IsOnRemovableDrive(const char* path) {
    // The root of the drive the path names; a path without a drive letter
    // lies on the current drive (GetDriveTypeA of no root).
    if (path != nullptr && path[0] != '\0' && path[1] == ':') {
        const char root[4] = {path[0], ':', '\\', '\0'};
        return GetDriveTypeA(root) == DRIVE_REMOVABLE;
    }
    if (path != nullptr && path[0] == '\\' && path[1] == '\\') return 0;  // a share
    return GetDriveTypeA(nullptr) == DRIVE_REMOVABLE;
}

SiblingFile CreateSiblingOutput(const char* path, int /*program*/) { return OpenSiblingFile(path, "wb"); }

SiblingFile CreateSiblingNew(const char* path, int /*program*/) {
    if (path == nullptr) return nullptr;
    // CREATE_NEW fails when the name exists, whatever is there.
    const HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(handle);
        DeleteFileA(path);
    }
    return file;
}

int ReplaceSiblingFile(const char* from, const char* to) {
    return from != nullptr && to != nullptr &&
                   MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
               ? 1
               : 0;
}

// The library's paths are in the system's ANSI code page.
int IsSameFile(const char* first, const char* second) {
    if (first == nullptr || second == nullptr) return 0;
    wchar_t a[MAX_PATH * 4], b[MAX_PATH * 4];
    if (MultiByteToWideChar(CP_ACP, 0, first, -1, a, MAX_PATH * 4) <= 0 ||
        MultiByteToWideChar(CP_ACP, 0, second, -1, b, MAX_PATH * 4) <= 0)
        return 0;
    return SameFileIdentity(a, b) ? 1 : 0;
}

}  // namespace arj
