// Shared by the fuzz targets: where they keep their scratch files and
// folders, and how a native path becomes the engine's form.  The same targets run under
// libFuzzer, in the plain replay driver on Linux, and under Wine, so nothing
// here assumes /tmp or a POSIX process API.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>
#include <filesystem>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// The engine's form of a native path: backslashes; under Windows a Linux
// path (as Wine hands us) gets the Z: drive that maps the Linux root.
inline std::string FuzzEnginePath(std::string path) {
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

inline int FuzzProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// A native path in the system's temporary directory that is unique to this
// process and target: "<temp>/arj-<target>-fuzz-<pid><suffix>".
inline std::string FuzzTempPath(const char* target, const char* suffix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = ".";
    return (base / ("arj-" + std::string(target) + "-fuzz-" + std::to_string(FuzzProcessId()) + suffix)).string();
}

// FuzzTempPath, with the file (if any) removed when the process ends, so
// that replays leave nothing behind.
inline std::string FuzzScratchPath(const char* target, const char* suffix) {
    static std::vector<std::string> paths;
    if (paths.empty())
        std::atexit([] {
            for (const std::string& path : paths) std::remove(path.c_str());
        });
    paths.push_back(FuzzTempPath(target, suffix));
    return paths.back();
}

// The engine's form of a path object.
inline std::string EnginePath(const std::filesystem::path& path) { return FuzzEnginePath(path.string()); }

// The scratch folder of this process for target
// ("<temp>/arj-<target>-fuzz-<pid>.d"), removed with all it holds when the
// process ends.  A process runs one target, so the first call names it.
inline const std::filesystem::path& FuzzWorkRoot(const char* target) {
    static const std::filesystem::path root = FuzzTempPath(target, ".d");
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
        return true;
    }();
    (void)registered;
    return root;
}

// Makes path an empty folder, removing whatever was there; false when it
// cannot be created.
inline bool FreshDirectory(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    ec.clear();
    std::filesystem::create_directories(path, ec);
    return !ec;
}

// The whole of data into the file at path; false when it cannot be written.
inline bool FuzzWriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && ok;
}

// The whole file at path into data; false when it cannot be read.
inline bool FuzzReadFile(const std::filesystem::path& path, std::vector<uint8_t>& data) {
    FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) return false;
    data.clear();
    uint8_t buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// Writes the bytes to a file of this process and returns its path in the
// engine's form, or "" when it cannot be written.
inline std::string WriteFuzzArchive(const char* target, const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath(target, ".arj");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "";
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    return FuzzEnginePath(path);
}
