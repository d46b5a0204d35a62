/*
 * Translates paths between the native and the engine's spelling, tidies them as text, asks the
 * file system about them, and makes or removes folders. The text functions build on RootOf, which
 * separates the part that must survive any trimming; the others go to the disk at each call and
 * cache nothing, so an answer can be out of date by the time it is used. Failures come back as
 * false, an empty string or PathKind::Missing. The functions that explain a failed read or write
 * return a phrase for the user, or an empty string when they find no reason.
 */
#include "paths.h"

#include "text_encoding.h"

#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace arjx {

namespace {

// A forward slash separates on both systems; a backslash does so only where it is the native
// separator, since on Linux it may be part of a name.
bool IsSeparator(char c) { return c == '/' || c == kNativeSeparator; }

std::string CurrentFolder() {
    char buffer[4096];
#ifdef _WIN32
    // With too small a buffer the call returns the size it needs, not the length written, so a
    // length outside the buffer counts as failure.
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string(".");
#else
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
#endif
}

// The root part of a path: "/" on Linux; on Windows a drive ("C:", "C:\")
// or a leading "\".  Empty for a relative path.
std::string RootOf(const std::string& path) {
#ifdef _WIN32
    // The result is as long as the text it stands for, which lets CleanPath go on at root.size():
    // "C:/x" gives "C:\" and "C:x" gives "C:".
    if (path.size() >= 2 && path[1] == ':') {
        return path.size() >= 3 && IsSeparator(path[2]) ? path.substr(0, 2) + "\\" : path.substr(0, 2);
    }
#endif
    // Only one separator is taken; CleanPath drops further ones as empty parts.
    if (!path.empty() && IsSeparator(path[0])) return std::string(1, kNativeSeparator);
    return std::string();
}

}  // namespace

std::string ToEngineForm(const std::string& nativePath) {
    std::string path = PathToAnsi(nativePath);
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// Only the separators change, and only on Linux: unlike ToEngineForm, this does no code page
// conversion.
std::string ToNativeForm(const std::string& enginePath) {
    std::string path = enginePath;
#ifndef _WIN32
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
#endif
    return path;
}

// Works on the text alone and does not resolve links. "/a/./b//../c" becomes "/a/c": the "." and
// the empty part are skipped, and ".." takes "b" away again.
std::string CleanPath(const std::string& nativePath) {
    const std::string root = RootOf(nativePath);
    std::vector<std::string> parts;
    size_t i = root.size();
    while (i < nativePath.size()) {
        size_t end = i;
        while (end < nativePath.size() && !IsSeparator(nativePath[end])) ++end;
        const std::string part = nativePath.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".") continue;
        // Only a real folder name can be cancelled. A ".." already kept stays, so "../../x" keeps
        // both.
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part == ".." && !root.empty()) {
            continue;  // above the root is the root
        } else {
            parts.push_back(part);
        }
    }
    // A relative path that climbs above its start needs the current folder's name: in /home/u,
    // "../x" is cleaned again as "/home/u/../x" and gives "/home/x".
    if (root.empty() && !parts.empty() && parts.front() == "..") {
        return CleanPath(CurrentFolder() + kNativeSeparator + nativePath);
    }
    std::string clean = root;
    for (size_t k = 0; k < parts.size(); ++k) {
        // The root brings its own separator, so one is added only between parts; adding it before
        // the first would turn "C:x" into another path.
        if (k > 0) clean += kNativeSeparator;
        clean += parts[k];
    }
    // Nothing is left of "a/.." or of an empty path: both mean the current folder.
    return clean.empty() ? std::string(".") : clean;
}

std::string AbsolutePath(const std::string& nativePath) {
    if (!RootOf(nativePath).empty()) return CleanPath(nativePath);
    return CleanPath(CurrentFolder() + kNativeSeparator + nativePath);
}

// Expects the output of CleanPath, because the comparison is by text: "./" would not be
// recognised.
bool IsRootOrCurrent(const std::string& cleanPath) {
    return cleanPath == "." || (!cleanPath.empty() && RootOf(cleanPath) == cleanPath);
}

// Missing stands for any failure to look, a folder that may not be searched included. On Linux
// links are followed: a link to a folder is a Directory and a dangling link is Missing.
PathKind KindOf(const std::string& nativePath) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(nativePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::File;
#else
    struct stat info {};
    if (stat(nativePath.c_str(), &info) != 0) return PathKind::Missing;
    if (S_ISDIR(info.st_mode)) return PathKind::Directory;
    if (S_ISREG(info.st_mode)) return PathKind::File;
    return PathKind::Other;
#endif
}

// Returns 0 on failure too, so the result alone does not tell an empty file from a missing one.
int64_t FileSize(const std::string& nativePath) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(nativePath.c_str(), GetFileExInfoStandard, &data)) return 0;
    // The upper half must be widened before the shift: 1 in the high part and 5 in the low part
    // make 4294967301.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
#else
    struct stat info {};
    if (stat(nativePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<int64_t>(info.st_size);
#endif
}

bool IsSymbolicLink(const std::string& nativePath) {
#ifdef _WIN32
    (void)nativePath;
    return false;
#else
    struct stat info {};
    // lstat looks at the link itself, where the stat in KindOf would report its target.
    return lstat(nativePath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
#endif
}

bool SameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    // The files themselves (volume and file index), not their spelling: a
    // short name, "x\.\a.arj" or a link names the same file.
    FolderIdentity identityA, identityB;
    // IdentifyFolder opens files as well as folders. If either path cannot be identified, the
    // answer is false.
    return IdentifyFolder(a, &identityA) && IdentifyFolder(b, &identityB) && identityA.device == identityB.device &&
           identityA.index == identityB.index;
#else
    struct stat infoA {}, infoB {};
    if (stat(a.c_str(), &infoA) != 0 || stat(b.c_str(), &infoB) != 0) return false;
    // Inode numbers are unique only within one device, so both must agree. Hard links to one file
    // count as the same file.
    return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
#endif
}

bool MakeFolders(const std::string& nativePath) {
    // Every prefix that ends before a separator, then the whole path.
    const size_t start = RootOf(nativePath).size();
    // Starting past the root means the root is never created. "/a/b" tries "/a", then "/a/b".
    // Folders already made stay when a later one fails.
    for (size_t i = start + 1; i <= nativePath.size(); ++i) {
        if (i < nativePath.size() && !IsSeparator(nativePath[i])) continue;
        const std::string prefix = nativePath.substr(0, i);
        if (KindOf(prefix) == PathKind::Directory) continue;
#ifdef _WIN32
        if (_mkdir(prefix.c_str()) != 0 && errno != EEXIST) return false;
#else
        // EEXIST is let pass because another process may have made the folder since the check. A
        // file of that name gives the same error; the next mkdir or the final check catches it.
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
#endif
    }
    // An empty path makes nothing and returns false; a root that exists returns true.
    return KindOf(nativePath) == PathKind::Directory;
}

// On Linux std::remove also removes an empty folder.
bool RemoveFile(const std::string& nativePath) { return std::remove(nativePath.c_str()) == 0; }

namespace {

std::string ParentOf(const std::string& path) {
    // The three loops drop a final separator, the last name, and the separators before it, but
    // never the root: "/a/b/" gives "/a" and "/a" gives "/".
    const size_t root = RootOf(path).size();
    size_t cut = path.size();
    while (cut > root && IsSeparator(path[cut - 1])) --cut;  // a final separator
    while (cut > root && !IsSeparator(path[cut - 1])) --cut;
    while (cut > root + 1 && IsSeparator(path[cut - 1])) --cut;
    // A single relative name lies in the current folder. The parent of "." is then "." itself,
    // which NearestExisting relies on to stop.
    if (cut == 0) return ".";
    return path.substr(0, cut);
}

// The path itself when it exists, else its nearest existing parent.
std::string NearestExisting(const std::string& path) {
    std::string at = path;
    while (KindOf(at) == PathKind::Missing) {
        const std::string parent = ParentOf(at);
        // A root or "." is its own parent; without this test a drive that does not exist would
        // loop forever.
        if (parent == at) break;
        at = parent;
    }
    return at;
}

#ifndef _WIN32
// An error without a phrase gives an empty string, which the callers take as no known reason.
std::string ReasonOfError(int error) {
    switch (error) {
        case EROFS: return "the file system is read-only";
        case EACCES:
        case EPERM: return "permission denied";
        case ENOSPC:
        // IsNoSpaceReason recognises this phrase by its first words, so they must stay as they
        // are.
        case EDQUOT: return "no space left on the device";
        case ENOENT: return "no such file or folder";
        case EISDIR: return "it is a folder";
        case ENOTDIR: return "a part of the path is a file, not a folder";
        case ENAMETOOLONG: return "the name is too long for the file system";
        case EBUSY:
        case ETXTBSY: return "the file is in use";
        default: return std::string();
    }
}
#endif

}  // namespace

// Removes as much as it can and reports nothing; a caller that must know has to look at the path
// afterwards.
void RemoveTree(const std::string& nativePath) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(nativePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // Windows refuses to delete a read-only file, so the attribute is cleared first.
        SetFileAttributesA(nativePath.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(nativePath.c_str());
        return;
    }
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((nativePath + "\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            // Following "." or ".." would recurse without end or climb into the parent folder.
            if (name != "." && name != "..") RemoveTree(nativePath + "\\" + name);
        } while (FindNextFileA(search, &data));
        // The search handle must be closed before the folder is removed, as an open one can hold
        // the folder in place.
        FindClose(search);
    }
    SetFileAttributesA(nativePath.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(nativePath.c_str());
#else
    struct stat info {};
    // lstat keeps a link to a folder from being entered: the link is unlinked and its target's
    // contents stay.
    if (lstat(nativePath.c_str(), &info) != 0) return;
    if (!S_ISDIR(info.st_mode)) {
        unlink(nativePath.c_str());
        return;
    }
    if (DIR* dir = opendir(nativePath.c_str())) {
        // The names are collected and the folder closed before anything is deleted, so removals do
        // not disturb readdir and nested levels do not each hold a descriptor.
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : names) RemoveTree(nativePath + "/" + name);
    }
    rmdir(nativePath.c_str());
#endif
}

// The folder is returned with a final separator, ready for a file name to be appended; an empty
// string means none could be made. Removing it is left to the caller.
std::string MakeScratchFolder() {
#ifdef _WIN32
    char temp[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) return std::string();
    std::string base(temp, length);
    if (!IsSeparator(base.back())) base += '\\';
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::string folder =
            base + "arjx-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        // Creation fails on an existing folder, so success means this call made it. A leftover
        // with the same process number only moves the attempt on; any other error ends the search.
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder + "\\";
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return std::string();
#else
    const char* temp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps back() valid below.
    std::string pattern = (temp != nullptr && temp[0] != '\0') ? temp : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += "arjx-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
    // buffer. It creates the folder for the owner alone.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return std::string();
    return std::string(buffer.data()) + "/";
#endif
}

bool IdentifyFolder(const std::string& nativePath, FolderIdentity* identity) {
#ifdef _WIN32
    // No access rights are requested, since only metadata is read, and full sharing avoids
    // conflicts with other users of the file. Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle = CreateFileA(nativePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!ok) return false;
    identity->device = info.dwVolumeSerialNumber;
    identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
#else
    struct stat info {};
    if (stat(nativePath.c_str(), &info) != 0) return false;
    identity->device = static_cast<uint64_t>(info.st_dev);
    identity->index = static_cast<uint64_t>(info.st_ino);
    return true;
#endif
}

PathFacts LookAt(const std::string& nativePath) {
    PathFacts facts;
#ifdef _WIN32
    facts.kind = KindOf(nativePath);
    // The identity is not filled in here, because on Windows it takes opening the file; SameFile
    // does that only when it has to.
    if (facts.kind == PathKind::File) facts.size = FileSize(nativePath);
#else
    // One stat supplies kind, size and identity, so they all describe the same moment. If it
    // fails, the facts keep their defaults.
    struct stat info {};
    if (stat(nativePath.c_str(), &info) != 0) return facts;
    facts.kind = S_ISDIR(info.st_mode) ? PathKind::Directory : S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
    if (facts.kind == PathKind::File) facts.size = static_cast<int64_t>(info.st_size);
    facts.identified = true;
    facts.identity.device = static_cast<uint64_t>(info.st_dev);
    facts.identity.index = static_cast<uint64_t>(info.st_ino);
#endif
    return facts;
}

bool SameFile(const std::string& a, const PathFacts& factsA, const std::string& b, const PathFacts& factsB) {
#ifdef _WIN32
    // Files of different sizes differ: only the others are opened.
    if (factsA.kind != factsB.kind || (factsA.kind == PathKind::File && factsA.size != factsB.size)) return false;
    return SameFile(a, b);
#else
    (void)a;
    (void)b;
    // Uses only the facts gathered earlier, without touching the disk; a path that was not
    // identified matches nothing.
    return factsA.identified && factsB.identified && factsA.identity.device == factsB.identity.device &&
           factsA.identity.index == factsB.identity.index;
#endif
}

bool IsReadOnlyFile(const std::string& nativePath) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(nativePath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat info {};
    // Read-only means that nobody has a write bit, whoever is asking: mode 0444 qualifies, 0644
    // does not.
    return stat(nativePath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

// Returns the first obstacle found, so the order of the checks decides which reason the user sees.
// An empty string means no obstacle was recognised, not that a write will succeed.
std::string WhyCannotWrite(const std::string& nativePath) {
    if (nativePath.empty()) return std::string();
    if (KindOf(nativePath) == PathKind::Directory) return "it is a folder";
    const std::string existing = NearestExisting(nativePath);
    const bool pathExists = existing == nativePath;
    // For a file yet to be created, the nearest existing folder is examined: if only /data exists,
    // "/data/new/a.arj" is judged by /data.
    const std::string folder = pathExists ? ParentOf(nativePath) : existing;
    const PathKind folderKind = KindOf(folder);
    if (folderKind == PathKind::Missing) return "no such file or folder";
    if (folderKind != PathKind::Directory) return "a part of the path is a file, not a folder";
    // A read-only file is not replaced, whoever asks (the engine keeps the
    // attribute as Windows does, also for root).
    if (pathExists && IsReadOnlyFile(nativePath)) return "it is read-only";
#ifdef _WIN32
    if (pathExists) {
        // OPEN_EXISTING neither creates nor truncates, so the probe leaves the contents alone.
        // Errors without a phrase here fall through to the space check.
        HANDLE handle = CreateFileA(nativePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return "the file is in use";
            if (error == ERROR_WRITE_PROTECT) return "the disk is write-protected";
        } else {
            CloseHandle(handle);
        }
    }
    ULARGE_INTEGER available;
    if (GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr) && available.QuadPart == 0)
        return "no space left on the disk";
    return std::string();
#else
    // Creating or replacing a file in a folder takes both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        const std::string reason = ReasonOfError(errno);
        if (!reason.empty()) return reason;
    }
    // Only a read-only file system is reported for the file itself; other refusals go on to the
    // checks below.
    if (pathExists && access(nativePath.c_str(), W_OK) != 0 && errno == EROFS) return ReasonOfError(EROFS);
    struct statvfs space {};
    // f_bavail leaves out the blocks reserved for root, so this can be 0 while root could still
    // write.
    if (statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0) return ReasonOfError(ENOSPC);
    // A file size limit (ulimit -f) fails a write as a full disk would.
    struct rlimit limit {};
    // Any finite limit is reported, whatever its size, so it is named only after the checks above
    // found nothing.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return "no space left under the file size limit (ulimit -f) of " +
               std::to_string(static_cast<unsigned long long>(limit.rlim_cur)) + " bytes";
    return std::string();
#endif
}

// 13 is the length of "no space left", with which the disk, device and size limit phrases above
// all begin. An empty reason does not match.
bool IsNoSpaceReason(const std::string& reason) { return reason.compare(0, 13, "no space left") == 0; }

std::string WhyCannotRead(const std::string& nativePath) {
    if (nativePath.empty()) return std::string();
#ifdef _WIN32
    // The flag lets folders be opened too, so a readable folder gives no reason here.
    HANDLE handle = CreateFileA(nativePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return std::string();
    }
    // The error code must be read before another system call can replace it.
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "no such file or folder";
        case ERROR_ACCESS_DENIED: return "permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "the file is in use";
        default: return std::string();
    }
#else
    if (access(nativePath.c_str(), R_OK) == 0) return std::string();
    // errno still holds the error from access. One without a phrase gives an empty string, just as
    // a readable file does.
    return ReasonOfError(errno);
#endif
}

}  // namespace arjx
