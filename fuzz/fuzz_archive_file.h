// Shared by the fuzz targets that hand their input to the engine as an
// archive file: writes the bytes to a file of this process and returns its
// path in the engine's form (backslashes), or "" when it cannot be written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

inline std::string WriteFuzzArchive(const char* target, const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/arj-" + std::string(target) + "-fuzz-" + std::to_string(getpid()) + ".arj";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "";
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::string enginePath = path;
    for (char& c : enginePath)
        if (c == '/') c = '\\';
    return enginePath;
}
