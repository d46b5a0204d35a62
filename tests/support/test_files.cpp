#include "support/test_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace arjtest {

std::string EnginePath(const std::string& nativePath) {
    std::string path = nativePath;
#ifdef _WIN32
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

std::string DataDir() {
#ifdef _WIN32
    return EnginePath(ARJ_TEST_DATA_DIR);
#else
    return ARJ_TEST_DATA_DIR;
#endif
}

std::string DataFile(const std::string& relative) {
#ifdef _WIN32
    return DataDir() + "\\" + EnginePath(relative);
#else
    return DataDir() + "/" + relative;
#endif
}

std::vector<uint8_t> ReadWholeFile(const std::string& nativePath) {
    std::ifstream in(nativePath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteWholeFile(const std::string& nativePath, const void* data, size_t size) {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool FileExists(const std::string& nativePath) {
    std::error_code ec;
    return fs::is_regular_file(nativePath, ec);
}

bool DirectoryExists(const std::string& nativePath) {
    std::error_code ec;
    return fs::is_directory(nativePath, ec);
}

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    fs::path base = fs::temp_directory_path();
    for (;;) {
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
    return (fs::path(native_) / fs::path(name)).string();
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(native_, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace arjtest
