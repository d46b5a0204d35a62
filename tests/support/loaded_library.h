// A shared library loaded at run time by path, as a host loads the engine or
// the engine loads its sibling library: tests look its functions up by name
// and call them through typed pointers.
#pragma once
#include <string>

namespace arjtest {

class LoadedLibrary {
public:
    explicit LoadedLibrary(std::string path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }
    // Why loading failed ("" when it did not).
    const std::string& Error() const { return error_; }
    // The exported function or object of that name; null when missing.
    void* Lookup(const char* name) const;

private:
    std::string path_;
    std::string error_;
    void* handle_ = nullptr;
};

}  // namespace arjtest
