// Helpers for tests that work on real files: a fresh temporary directory per
// test, conversion between native and engine paths, the test program's own
// folder, and whole-file I/O.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace arjtest {

// The engine's form of a native path: backslashes; under Windows a Linux
// path (as Wine runs us with) gets the Z: drive that maps the Linux root.
std::string EnginePath(const std::string& nativePath);
// The native form of an engine path (slashes on Linux).
std::string NativePath(const std::string& enginePath);

// The folder the running test program lives in, native, with its final
// separator ("" when it cannot be found). The build puts the engine library,
// the sibling library and its broken variants, and arjx there.
std::string ProgramFolder();

// A directory of tests/data, as a native path ending without separator.
std::string DataDir();
// A file below tests/data, native.
std::string DataFile(const std::string& relative);

std::vector<uint8_t> ReadWholeFile(const std::string& nativePath);
bool WriteWholeFile(const std::string& nativePath, const void* data, size_t size);
inline bool WriteWholeFile(const std::string& nativePath, const std::vector<uint8_t>& bytes) {
    return WriteWholeFile(nativePath, bytes.data(), bytes.size());
}
bool FileExists(const std::string& nativePath);
bool DirectoryExists(const std::string& nativePath);
// The MS-DOS stamp of a file as the engine's file layer reads it back (0 when
// it cannot be opened).
uint32_t DosStampOf(const std::string& enginePath);
// The last-write time of a file in POSIX seconds (UTC), -1 when unknown.
int64_t UnixTimeOf(const std::string& nativePath);

// A fresh, empty directory removed with everything in it when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Native path of the directory and of a name inside it.
    const std::string& Native() const { return native_; }
    std::string NativeFile(const std::string& name) const;
    // The same in the engine's form.
    std::string Engine() const { return EnginePath(native_); }
    std::string EngineFile(const std::string& name) const { return EnginePath(NativeFile(name)); }
    // Names of the entries directly inside (sorted), to check nothing was left behind.
    std::vector<std::string> List() const;
    // Every file below, at any depth, as a relative path with '/' (sorted):
    // what an extraction wrote, and nothing else.
    std::vector<std::string> Files() const;

private:
    std::string native_;
};

}  // namespace arjtest
