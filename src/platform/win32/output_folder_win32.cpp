// The output folder on Win32: every folder from the output directory down is
// opened without following a reparse point (FILE_FLAG_OPEN_REPARSE_POINT)
// and held with listing access and without FILE_SHARE_DELETE, which keeps
// any process from renaming, removing or replacing it while it is held.
// Files are then named by their full path, which leads through the held
// folders, and go through the file layer's own calls (and fault sites).
#include <windows.h>

#include <cstring>

#include "platform/output_folder.h"
#include "platform/win32/wide_path.h"

namespace arj {

namespace {

// A FILETIME counts 100 ns units from 1601-01-01 UTC; these two turn Unix seconds into that count.
constexpr int64_t TicksPerSecond = 10000000LL;
constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;

// The full path of name in folder; false when it does not fit.
bool FullPath(const OutputFolder& folder, const char* name, char* out) {
    // The parts are joined as they stand, so folder.Path has to end in its own separator, or be
    // empty for the current directory. A name with a backslash is refused because it would lead
    // through a subfolder that is not held.
    const size_t length = std::strlen(folder.Path);
    if (std::strchr(name, '\\') != nullptr || length + std::strlen(name) > MaxPathLength) return false;
    std::memcpy(out, folder.Path, length);
    CopyString(out + length, name, PathBufferSize - length);
    return true;
}

// Opens the folder at path for holding: 0 opened, 1 a reparse point (or not
// a folder: 2), -1 missing, -2 otherwise.
int HoldFolder(const char* path, bool followLinks, HANDLE* held) {
    *held = CreateFileW(WidePath(path), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (*held == INVALID_HANDLE_VALUE) {
        // A missing folder is told apart from other failures because OpenOutputFolder creates a
        // folder only on -1.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? -1 : -2;
    }
    BY_HANDLE_FILE_INFORMATION info;
    int result = 0;
    if (!GetFileInformationByHandle(*held, &info))
        result = -2;
    else if (!followLinks && ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || IsLinkPath(path)))
        result = 1;  // Wine shows its links by name only
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        result = 2;
    // The caller owns a handle only when the result is 0; otherwise it is closed here and must not
    // be closed again.
    if (result != 0) {
        CloseHandle(*held);
        *held = INVALID_HANDLE_VALUE;
    }
    return result;
}

// Splits the count into its halves: 0x100000002 gives a high part of 1 and a low part of 2.
FILETIME FileTimeOfTicks(uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// The mark is worked out from the name alone, so MarkUnfinished and RemoveAbandonedFile reach the
// same value without storing it anywhere else. Seconds 0 with Ticks 5 gives 116444736000000005.
uint64_t MarkTicks(const char* name) {
    const UnfinishedMarkTime mark = UnfinishedMarkOf(name);
    return static_cast<uint64_t>(mark.Seconds + SecondsFrom1601To1970) * TicksPerSecond + mark.Ticks;
}

}  // namespace

// Holds the output directory first and then one folder per component, each parent before its child
// is opened or created. On failure nothing stays held. The folder passed in must already have a
// valid HeldCount, as whatever it holds is closed first.
FolderOpening OpenOutputFolder(const char* path, size_t baseLength, bool create, OutputFolder* folder,
                               const SeenFolder&, const MadeFolderNote* made) {
    CloseOutputFolder(folder);
    const size_t length = std::strlen(path);
    if (length > MaxPathLength) return FolderOpening::Failed;
    // The clamp keeps the loop below inside the string. The base is then cut back to just after a
    // backslash: for C:\out\sub with a baseLength of 8 it becomes 7, and the prefix is C:\out\.
    if (baseLength > length) baseLength = length;
    while (baseLength > 0 && path[baseLength - 1] != '\\') --baseLength;
    char prefix[PathBufferSize];
    // The output directory as the host named it (the current one for "").
    std::memcpy(prefix, path, baseLength);
    prefix[baseLength] = 0;
    const char* base = baseLength > 0 ? prefix : ".";
    HANDLE held;
    // Links are followed for the output directory itself, but not for the folders below it.
    int found = HoldFolder(base, true, &held);
    // The missing directory is created only when no note is asked for; with a note, its absence
    // fails the opening.
    if (found == -1 && create && made == nullptr && CreateDirectoryTree(prefix)) found = HoldFolder(base, true, &held);
    if (found != 0) return FolderOpening::Failed;
    folder->Held[folder->HeldCount++] = reinterpret_cast<intptr_t>(held);
    FolderOpening opening = FolderOpening::Opened;
    // Running up to length lets the terminator end the last component. For out\a\b with a base of
    // 4, the loop stops at 5 for out\a and at 7 for out\a\b, which with the base makes three
    // holds. Doubled or trailing backslashes add none.
    for (size_t end = baseLength; end <= length && opening == FolderOpening::Opened; ++end) {
        if (path[end] != '\\' && path[end] != 0) continue;
        if (end == baseLength || path[end - 1] == '\\') continue;  // no component ends here
        std::memcpy(prefix, path, end);
        prefix[end] = 0;
        found = HoldFolder(prefix, false, &held);
        if (found == -1 && create) {
            const bool madeHere = CreateDirectoryW(WidePath(prefix), nullptr) != 0;
            // Another process may create the folder between the two calls, so an existing name is
            // opened too, and goes through the same link and folder checks.
            if (madeHere || GetLastError() == ERROR_ALREADY_EXISTS) found = HoldFolder(prefix, false, &held);
            if (madeHere && made != nullptr) made->Made(made->Context, prefix);
        }
        if (found == 1)
            opening = FolderOpening::LinkMet;
        else if (found != 0 || folder->HeldCount >= MaxHeldFolders)
            opening = FolderOpening::Failed;
        else
            folder->Held[folder->HeldCount++] = reinterpret_cast<intptr_t>(held);
    }
    if (opening != FolderOpening::Opened) {
        // A found of 0 here means the table was full: this last handle was opened but never
        // stored, so CloseOutputFolder would miss it.
        if (found == 0) CloseHandle(held);
        CloseOutputFolder(folder);
        return opening;
    }
    // Handle repeats the innermost entry of Held and owns nothing, so only the entries of Held are
    // closed.
    folder->Handle = folder->Held[folder->HeldCount - 1];
    RecordFolderPath(folder, path, length);
    return FolderOpening::Opened;
}

// Setting the count to zero makes a second call do nothing.
void CloseOutputFolder(OutputFolder* folder) {
    for (int32_t i = 0; i < folder->HeldCount; ++i) CloseHandle(reinterpret_cast<HANDLE>(folder->Held[i]));
    folder->HeldCount = 0;
    folder->Handle = -1;
}

// The path is not looked up again: the holds themselves keep the folders in place, so having any
// is the answer.
bool FolderStillAt(const OutputFolder& folder, const char*) { return folder.HeldCount > 0; }

bool FolderIsOne(const OutputFolder& folder, const SeenFolder&) { return folder.HeldCount > 0; }

// Each copy is a handle of its own, so either folder can be closed first and the other still
// holds. The two must be different objects, since the target is emptied before the source is read.
bool HoldSameFolder(const OutputFolder& from, OutputFolder* to) {
    CloseOutputFolder(to);
    const HANDLE process = GetCurrentProcess();
    for (int32_t i = 0; i < from.HeldCount; ++i) {
        HANDLE copy;
        if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(from.Held[i]), process, &copy, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            CloseOutputFolder(to);
            return false;
        }
        // Counting each copy as it is stored lets a later failure close exactly those made so far.
        to->Held[to->HeldCount++] = reinterpret_cast<intptr_t>(copy);
    }
    if (to->HeldCount == 0) return false;
    to->Handle = to->Held[to->HeldCount - 1];
    CopyString(to->Path, from.Path, sizeof to->Path);
    return true;
}

// Compares the innermost folders by volume and file index, so different spellings of one path
// match.
bool SameOutputFolder(const OutputFolder& first, const OutputFolder& second) {
    if (first.HeldCount == 0 || second.HeldCount == 0) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    return GetFileInformationByHandle(reinterpret_cast<HANDLE>(first.Handle), &a) &&
           GetFileInformationByHandle(reinterpret_cast<HANDLE>(second.Handle), &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

int RemoveEmptyFolderInFolder(const OutputFolder& folder, const char* name) {
    char path[PathBufferSize];
    // A link to a folder is of kind Link and is left alone; a folder with contents is refused by
    // RemoveDirectoryW.
    if (!FullPath(folder, name, path) || KindOfName(path) != NameKind::Folder) return 0;
    return RemoveDirectoryW(WidePath(path)) ? 1 : 0;
}

NameKind KindInFolder(const OutputFolder& folder, const char* name, uint32_t* attributes) {
    *attributes = InvalidAttributes;
    char path[PathBufferSize];
    if (!FullPath(folder, name, path)) return NameKind::Other;
    const NameKind kind = KindOfName(path);
    // Plain files are of kind Other. For a missing name or a link the attributes stay
    // InvalidAttributes.
    if (kind == NameKind::Folder || kind == NameKind::Other) *attributes = GetAttributes(path);
    return kind;
}

FileHandle CreateFileInFolder(const OutputFolder& folder, const char* name, uint32_t* attributes) {
    if (attributes != nullptr) *attributes = InvalidAttributes;
    char path[PathBufferSize];
    return FullPath(folder, name, path) ? CreateNewFile(path) : InvalidHandle;
}

int RenameInFolder(const OutputFolder& folder, const char* from, const char* to, bool replace) {
    char fromPath[PathBufferSize];
    char toPath[PathBufferSize];
    if (!FullPath(folder, from, fromPath) || !FullPath(folder, to, toPath)) return 0;
    // Without replace, an existing target makes the rename fail and is kept.
    return replace ? ReplaceFileAtomically(fromPath, toPath) : RenamePath(fromPath, toPath);
}

int DeleteInFolder(const OutputFolder& folder, const char* name) {
    char path[PathBufferSize];
    return FullPath(folder, name, path) ? DeletePath(path) : 0;
}

uint32_t SetAttributesInFolder(const OutputFolder& folder, const char* name, uint32_t attributes, uint32_t) {
    char path[PathBufferSize];
    // Failures are system error codes and 0 is success, as in SetAttributes.
    if (!FullPath(folder, name, path)) return ERROR_FILE_NOT_FOUND;
    if (IsLinkPath(path)) return ERROR_ACCESS_DENIED;
    return SetAttributes(path, attributes);
}

// The mark is kept in the last access time, the second of the three times SetFileTime takes.
int MarkUnfinished(FileHandle handle, const char* name) {
    const HANDLE file = reinterpret_cast<HANDLE>(handle);
    const FILETIME mark = FileTimeOfTicks(MarkTicks(name));
    if (!SetFileTime(file, nullptr, &mark, nullptr)) return -1;
    // All ones: what is done through this handle leaves the time as it is.
    const FILETIME keep = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // This has to follow the mark, or later reads and writes through the handle could move the
    // access time and RemoveAbandonedFile would no longer recognize the file.
    return SetFileTime(file, nullptr, &keep, nullptr) ? 0 : -1;
}

int ClearUnfinishedMarkOpen(FileHandle handle) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The current time replaces the mark, so the file no longer passes for an abandoned one.
    return SetFileTime(reinterpret_cast<HANDLE>(handle), nullptr, &now, nullptr) ? 0 : -1;
}

int ClearUnfinishedMarkPlaced(const OutputFolder&, const char*) { return 0; }

// Deletes the file only if it still bears the mark of its own name and no writer has it open.
int RemoveAbandonedFile(const OutputFolder& folder, const char* name) {
    char path[PathBufferSize];
    if (!FullPath(folder, name, path)) return 0;
    // Sharing only reading: refused while any process has it open for writing.
    HANDLE file = CreateFileW(WidePath(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info;
    const uint64_t mark = MarkTicks(name);
    // The match must be exact in both halves. A second hard link, a read-only attribute or a
    // reparse point also keeps the file.
    const bool abandoned =
        GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0 &&
        info.nNumberOfLinks == 1 && info.ftLastAccessTime.dwLowDateTime == static_cast<DWORD>(mark) &&
        info.ftLastAccessTime.dwHighDateTime == static_cast<DWORD>(mark >> 32);
    // Closed before the delete, because this handle does not share deletion and would make
    // DeletePath fail.
    CloseHandle(file);
    return abandoned && DeletePath(path) ? 1 : 0;
}

}  // namespace arj
