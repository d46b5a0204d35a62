// The library's file layer on Windows: the C runtime's files for the data,
// kernel32 for the find data and the drive type.
#include "sibling_files.h"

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

namespace {

bool IdentityOf(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    if (path == nullptr) return false;
    // No access asked for: the file is only looked at, whoever has it open.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, info) != 0;
    CloseHandle(file);
    return known;
}

}  // namespace

int IsSameFile(const char* first, const char* second) {
    BY_HANDLE_FILE_INFORMATION a, b;
    return IdentityOf(first, &a) && IdentityOf(second, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace arj
