// The file layer on Win32.  Handles are the kernel file handles; every open
// shares for reading only and passes the archive attribute.  Positions and
// sizes beyond the 32-bit signed range are failures, never a wrapped value.
#include "platform/file_io.h"

#include <windows.h>

#include "platform/fault_injection.h"
#include "platform/win32/wide_path.h"

namespace arj {
namespace {

HANDLE HandleOf(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// SetFilePointer without a high part: the distance is a signed 32-bit value
// and the result the low 32 bits, or INVALID_SET_FILE_POINTER.
bool MovePointer(HANDLE file, LONG distance, DWORD method, DWORD* position) {
    SetLastError(NO_ERROR);
    DWORD result = SetFilePointer(file, distance, nullptr, method);
    if (result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    *position = result;
    return true;
}

int32_t SeekHandle(HANDLE file, int32_t distance, int32_t origin) {
    // A move beyond 2 GiB is undone, so a failed seek leaves the position
    // where it was.
    DWORD old = 0;
    bool remember = origin != FILE_BEGIN && !(origin == FILE_CURRENT && distance == 0);
    if (remember && !MovePointer(file, 0, FILE_CURRENT, &old)) return -1;
    DWORD position;
    if (!MovePointer(file, distance, static_cast<DWORD>(origin), &position)) return -1;
    if (position > 0x7FFFFFFFu) {
        if (remember) MovePointer(file, static_cast<LONG>(old), FILE_BEGIN, &position);
        return -1;
    }
    return static_cast<int32_t>(position);
}

}  // namespace

FileHandle OpenFile(const char* path, const char* mode) {
    if (fault::ShouldFail(FaultSite::Open)) return InvalidHandle;
    if (path == nullptr || mode == nullptr) return InvalidHandle;
    DWORD access, creation;
    switch (mode[0]) {
        case 'r': access = GENERIC_READ; creation = OPEN_EXISTING; break;
        case 'w': access = GENERIC_WRITE; creation = CREATE_ALWAYS; break;
        case 'v': access = GENERIC_WRITE; creation = OPEN_EXISTING; break;
        default: return InvalidHandle;
    }
    // Windows refuses to write a read-only file; Wine run by root would let
    // the open through (the attribute is only the file's mode there), so the
    // attribute is checked here, with the same outcome as the system's.
    if (access == GENERIC_WRITE) {
        DWORD attributes = GetFileAttributesW(WidePath(path));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return InvalidHandle;
        }
    }
    HANDLE file = CreateFileW(WidePath(path), access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    return file == INVALID_HANDLE_VALUE ? InvalidHandle : reinterpret_cast<FileHandle>(file);
}

FileHandle OpenFileForReading(const char* path, int32_t* length) {
    *length = -1;
    const FileHandle handle = OpenFile(path, "rb");
    if (handle == InvalidHandle) return handle;
    LARGE_INTEGER size;
    if (GetFileSizeEx(HandleOf(handle), &size) && size.QuadPart >= 0 && size.QuadPart <= 0x7FFFFFFF)
        *length = static_cast<int32_t>(size.QuadPart);
    return handle;
}

FileHandle CreateNewFile(const char* path) {
    if (fault::ShouldFail(FaultSite::Open)) return InvalidHandle;
    if (path == nullptr) return InvalidHandle;
    // CREATE_NEW fails on any existing name, a dangling link included, and
    // FILE_FLAG_OPEN_REPARSE_POINT keeps a reparse point there from being
    // followed.
    HANDLE file = CreateFileW(WidePath(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_ARCHIVE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return file == INVALID_HANDLE_VALUE ? InvalidHandle : reinterpret_cast<FileHandle>(file);
}

int32_t ReadBytes(void* buffer, int32_t count, FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Read)) return -1;
    if (count < 0) return -1;
    DWORD done = 0;
    if (!ReadFile(HandleOf(handle), buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
    return static_cast<int32_t>(done);
}

// A seek and a read: under Wine a ReadFile at an offset (an OVERLAPPED
// record) makes a request of the Wine server that a SetFilePointer does
// not, so the pair costs less there.
int32_t ReadBytesAt(FileHandle handle, int32_t pos, void* buffer, int32_t count) {
    if (SeekFile(handle, pos, 0) < 0) return -1;
    return ReadBytes(buffer, count, handle);
}

// ReadFile of a file already returns all it can.
int32_t ReadSomeBytesAt(FileHandle handle, int32_t pos, void* buffer, int32_t count) {
    return ReadBytesAt(handle, pos, buffer, count);
}

int32_t WriteBytes(const void* buffer, int32_t count, FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Write)) return -1;
    if (count < 0) return -1;
    int32_t wanted = count;
    if (fault::ShouldFail(FaultSite::ShortWrite)) wanted = count / 2;
    DWORD done = 0;
    if (!WriteFile(HandleOf(handle), buffer, static_cast<DWORD>(wanted), &done, nullptr)) {
        // A full disk is a short count; the bytes that went out are reported.
        DWORD error = GetLastError();
        if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || done > 0)
            return static_cast<int32_t>(done);
        return -1;
    }
    return static_cast<int32_t>(done);
}

int32_t SeekFile(FileHandle handle, int32_t distance, int32_t origin) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    return SeekHandle(HandleOf(handle), distance, origin);
}

int32_t TellFile(FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    return SeekHandle(HandleOf(handle), 0, FILE_CURRENT);
}

int32_t GetFileLength(FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Seek)) return -1;
    DWORD high = 0;
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(HandleOf(handle), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
    if (high != 0 || low > 0x7FFFFFFFu) return -1;
    return static_cast<int32_t>(low);
}

int TruncateFile(FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Truncate)) return 0;
    return SetEndOfFile(HandleOf(handle)) ? 1 : 0;
}

int FlushFile(FileHandle handle) {
    if (fault::ShouldFail(FaultSite::Flush)) return 0;
    return FlushFileBuffers(HandleOf(handle)) ? 1 : 0;
}

int CloseFile(FileHandle handle) {
    // -1 is also the pseudo-handle of the current process, which CloseHandle
    // accepts: never pass it on.
    if (handle == InvalidHandle) return 0;
    // An injected failure still closes, so a test of it leaks nothing.
    bool injected = fault::ShouldFail(FaultSite::Close);
    bool closed = CloseHandle(HandleOf(handle)) != 0;
    return closed && !injected ? 1 : 0;
}

int DeletePath(const char* path) {
    if (fault::ShouldFail(FaultSite::Delete)) return 0;
    if (path == nullptr) return 0;
    return DeleteFileW(WidePath(path)) ? 1 : 0;
}

int RenamePath(const char* from, const char* to) {
    if (fault::ShouldFail(FaultSite::Rename)) return 0;
    if (from == nullptr || to == nullptr) return 0;
    return MoveFileW(WidePath(from), WidePath(to)) ? 1 : 0;
}

int ReplaceFileAtomically(const char* from, const char* to) {
    if (fault::ShouldFail(FaultSite::Rename)) return 0;
    if (from == nullptr || to == nullptr) return 0;
    // A read-only target is refused as Windows refuses it; Wine run by root
    // would let the move through.
    const DWORD attributes = GetFileAttributesW(WidePath(to));
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Without MOVEFILE_COPY_ALLOWED the move is a rename on one volume, never
    // a copy and delete that could leave a half-written target.
    return MoveFileExW(WidePath(from), WidePath(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}

}  // namespace arj
