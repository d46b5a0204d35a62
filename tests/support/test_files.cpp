/*
 * Gives tests their view of the real file system: path forms, whole-file reads and writes, time
 * stamps and a temporary directory that cleans up after itself. Most functions take native paths,
 * while DosStampOf goes through the engine's file layer and takes an engine path. TempDir holds
 * one native path that its other methods build on; its listings share EntriesOf, and the recursive
 * one sorts only once the whole walk is done.
 */
#include "support/test_files.h"

#include "platform/file_io.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace arjtest {

std::string EnginePath(const std::string& nativePath) {
    std::string path = nativePath;
#ifdef _WIN32
    // Must run before the slashes are replaced, since it looks for a leading '/': /tmp/a becomes
    // Z:/tmp/a and then Z:\tmp\a.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string NativePath(const std::string& enginePath) {
    std::string path = enginePath;
#ifndef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

std::string ProgramFolder() {
    char path[4096] = {};
#ifdef _WIN32
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result that fills the buffer means the path was cut short, so it counts as not found.
    if (length == 0 || length >= sizeof path) return std::string();
    const char* separators = "\\/";
#else
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    // readlink writes no terminator; the size passed above leaves room for this one.
    path[length] = '\0';
    const char* separators = "/";
#endif
    const std::string file(path);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return file.substr(0, file.find_last_of(separators) + 1);
}

std::string DataDir() {
#ifdef _WIN32
    return EnginePath(ARJ_TEST_DATA_DIR);
#else
    return ARJ_TEST_DATA_DIR;
#endif
}

// relative must not start with a slash: under Windows EnginePath would put a drive in the middle
// of the joined path.
std::string DataFile(const std::string& relative) {
#ifdef _WIN32
    return DataDir() + "\\" + EnginePath(relative);
#else
    return DataDir() + "/" + relative;
#endif
}

// A file that cannot be opened gives an empty vector, the same as an empty file; callers that care
// must check FileExists first.
std::vector<uint8_t> ReadWholeFile(const std::string& nativePath) {
    std::ifstream in(nativePath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteWholeFile(const std::string& nativePath, const void* data, size_t size) {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Names are byte strings in the ANSI code page, as the engine sees them, so
// lookups use the narrow C runtime calls (std::filesystem would reinterpret
// the bytes as UTF-8 on Windows).
bool FileExists(const std::string& nativePath) {
    // stat follows symbolic links, so a link counts as what it points to.
    struct stat st;
    return stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& nativePath) {
    struct stat st;
    return stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t UnixTimeOf(const std::string& native) {
#ifdef _WIN32
    const HANDLE file = CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written;
    const bool known = file != INVALID_HANDLE_VALUE && GetFileTime(file, nullptr, nullptr, &written);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!known) return -1;
    // FILETIME counts 100-nanosecond units from 1601. Dividing by 10,000,000 gives seconds, and
    // 11,644,473,600 seconds lie between 1601 and 1970: 116444736010000000 units become 1.
    const uint64_t units = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    return static_cast<int64_t>(units / 10000000ull) - 11644473600LL;
#else
    struct stat info {};
    return stat(native.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
#endif
}

uint32_t DosStampOf(const std::string& enginePath) {
    arj::FileHandle handle = arj::OpenFile(enginePath.c_str(), "rb");
    uint32_t stamp = 0;
    if (handle == arj::InvalidHandle) return 0;
    arj::GetFileDosStamp(handle, &stamp);
    arj::CloseFile(handle);
    return stamp;
}

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    fs::path base = fs::temp_directory_path();
    for (;;) {
        // create_directory returns true only if it made the directory, so a name already taken
        // leads to another draw and two TempDir objects never share one.
        fs::path candidate = base / ("arjtest-" + std::to_string(random() % 1000000000ull));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            native_ = candidate.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files left by a test must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(native_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(native_, ec);
}

std::string TempDir::NativeFile(const std::string& name) const {
#ifdef _WIN32
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return native_ + "\\" + relative;
#else
    return native_ + "/" + name;
#endif
}

namespace {

// The names directly inside a native directory, unsorted.
std::vector<std::string> EntriesOf(const std::string& native) {
    std::vector<std::string> names;
#ifdef _WIN32
    _finddata_t found;
    const intptr_t search = _findfirst((native + "\\*").c_str(), &found);
    if (search != -1) {
        // _findfirst has already filled in the first entry, so it is handled before _findnext is
        // asked for more.
        do {
            const std::string name = found.name;
            if (name != "." && name != "..") names.push_back(name);
        } while (_findnext(search, &found) == 0);
        _findclose(search);
    }
#else
    // A directory that cannot be opened yields no names, just like an empty one.
    if (DIR* dir = opendir(native.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // CollectFiles would descend into these two again and again if they were kept.
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
#endif
    return names;
}

// Walks depth first, with relative as the path from root so far, empty at the top. A file b.txt in
// folder a is reached as "a" and then recorded as "a/b.txt". An empty folder leaves no trace in
// files.
void CollectFiles(const TempDir& root, const std::string& relative, std::vector<std::string>& files) {
    const std::string native = relative.empty() ? root.Native() : root.NativeFile(relative);
    for (const std::string& name : EntriesOf(native)) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        if (DirectoryExists(root.NativeFile(path)))
            CollectFiles(root, path, files);
        else
            files.push_back(path);
    }
}

}  // namespace

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names = EntriesOf(native_);
    // The system promises no order for directory entries; sorting lets tests compare two listings
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TempDir::Files() const {
    std::vector<std::string> files;
    CollectFiles(*this, "", files);
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace arjtest
