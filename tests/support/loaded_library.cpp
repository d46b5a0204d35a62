/*
 * Wraps the system's dynamic loader, with one branch for Windows and one for dlopen systems. The
 * constructor loads at once and keeps either a handle or an error text; after a failed load,
 * lookups return null and the destructor does nothing. Pointers from a lookup should be used only
 * while the object lives, since its destructor releases the library.
 */
#include "support/loaded_library.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace arjtest {

std::string ProgramDirectory() {
    char path[4096] = {};
#ifdef _WIN32
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length that fills the buffer means the path was cut.
    if (length == 0 || length >= sizeof path) return std::string();
    const char separator = '\\';
#else
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    // readlink writes no terminator, so one byte was kept free for it.
    path[length] = '\0';
    const char separator = '/';
#endif
    std::string directory(path);
    return directory.substr(0, directory.find_last_of(separator) + 1);
}

LoadedLibrary::LoadedLibrary(std::string path) : path_(std::move(path)) {
#ifdef _WIN32
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path_.c_str()));
    if (handle_ == nullptr) error_ = "LoadLibraryA failed, error " + std::to_string(GetLastError());
#else
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) error_ = dlerror();
#endif
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ == nullptr) return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

void* LoadedLibrary::Lookup(const char* name) const {
    if (handle_ == nullptr) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

}  // namespace arjtest
