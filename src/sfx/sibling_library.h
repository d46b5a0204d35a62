// The sibling support library VkVod40.vkl: loaded from the engine's own
// folder for the length of one self-extracting build and released before the
// build returns, with the functions the engine calls in it (cdecl).
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

constexpr const char* SiblingLibraryName = "VkVod40.vkl";

extern "C" {
// Writes the stub at path for options; 1 on success.
typedef int32_t(ARJCALLBACK* GetSfxHead2Fn)(const char* path, int32_t one, const SfxOptions* options);
// Writes source to destination, split into volumes of volumeSize bytes when
// it is longer; 0 or an archive status.
typedef int32_t(ARJCALLBACK* ResizeFileFn)(const char* source, const char* destination,
                                           uint32_t volumeSize);
typedef void*(ARJCALLBACK* SetNextDiskProcFn)(void* user, GetNextDiskProcFn proc);
typedef void*(ARJCALLBACK* SetSfxProgressHandlerFn)(void* user, SetSfxProgressProcFn proc);
typedef void*(ARJCALLBACK* SetReplaceProcFn)(void* user, OkToReplaceProcFn proc);
}

// One load of the library; released when it goes out of scope.
class SiblingLibrary {
public:
    SiblingLibrary() = default;
    SiblingLibrary(const SiblingLibrary&) = delete;
    SiblingLibrary& operator=(const SiblingLibrary&) = delete;
    ~SiblingLibrary() { Release(); }

    // Loads VkVod40.vkl from the folder of the engine's module.  False with
    // StatusNotFound when it cannot be found or loaded.
    bool Load();
    // The address of an exported function, or null.
    template <typename Fn>
    Fn Find(const char* name) const {
        return reinterpret_cast<Fn>(FindAddress(name));
    }
    void Release();

private:
    void* FindAddress(const char* name) const;
    void* Module = nullptr;
};

// Tests only: look for the library in folder (an engine path) instead of the
// engine's own folder; null or "" goes back to the engine's folder.
void SetSiblingFolder(const char* folder);

}  // namespace arj
