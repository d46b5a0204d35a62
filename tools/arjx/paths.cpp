#include "paths.h"

#include "text_encoding.h"

#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <cerrno>
#include <cstdio>

namespace arjx {

namespace {

bool IsSeparator(char c) { return c == '/' || c == kNativeSeparator; }

std::string CurrentFolder() {
    char buffer[4096];
#ifdef _WIN32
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
    if (path.size() >= 2 && path[1] == ':') {
        return path.size() >= 3 && IsSeparator(path[2]) ? path.substr(0, 2) + "\\" : path.substr(0, 2);
    }
#endif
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

std::string ToNativeForm(const std::string& enginePath) {
    std::string path = enginePath;
#ifndef _WIN32
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
#endif
    return path;
}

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
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part == ".." && !root.empty()) {
            continue;  // above the root is the root
        } else {
            parts.push_back(part);
        }
    }
    if (root.empty() && !parts.empty() && parts.front() == "..") {
        return CleanPath(CurrentFolder() + kNativeSeparator + nativePath);
    }
    std::string clean = root;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) clean += kNativeSeparator;
        clean += parts[k];
    }
    return clean.empty() ? std::string(".") : clean;
}

std::string AbsolutePath(const std::string& nativePath) {
    if (!RootOf(nativePath).empty()) return CleanPath(nativePath);
    return CleanPath(CurrentFolder() + kNativeSeparator + nativePath);
}

bool IsRootOrCurrent(const std::string& cleanPath) {
    return cleanPath == "." || (!cleanPath.empty() && RootOf(cleanPath) == cleanPath);
}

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

int64_t FileSize(const std::string& nativePath) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(nativePath.c_str(), GetFileExInfoStandard, &data)) return 0;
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
    return lstat(nativePath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
#endif
}

bool SameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    char fullA[MAX_PATH], fullB[MAX_PATH];
    if (GetFullPathNameA(a.c_str(), MAX_PATH, fullA, nullptr) == 0) return false;
    if (GetFullPathNameA(b.c_str(), MAX_PATH, fullB, nullptr) == 0) return false;
    return lstrcmpiA(fullA, fullB) == 0;
#else
    struct stat infoA {}, infoB {};
    if (stat(a.c_str(), &infoA) != 0 || stat(b.c_str(), &infoB) != 0) return false;
    return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
#endif
}

bool MakeFolders(const std::string& nativePath) {
    // Every prefix that ends before a separator, then the whole path.
    const size_t start = RootOf(nativePath).size();
    for (size_t i = start + 1; i <= nativePath.size(); ++i) {
        if (i < nativePath.size() && !IsSeparator(nativePath[i])) continue;
        const std::string prefix = nativePath.substr(0, i);
        if (KindOf(prefix) == PathKind::Directory) continue;
#ifdef _WIN32
        if (_mkdir(prefix.c_str()) != 0 && errno != EEXIST) return false;
#else
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
#endif
    }
    return KindOf(nativePath) == PathKind::Directory;
}

bool RemoveFile(const std::string& nativePath) { return std::remove(nativePath.c_str()) == 0; }

}  // namespace arjx
