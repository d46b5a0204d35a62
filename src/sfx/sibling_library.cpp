// Loading the sibling support library from the engine's own folder.
#include "sfx/sibling_library.h"

#include <cstring>

#include "core/engine_state.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

namespace {

// Empty means no override. It is shared by the whole process, so a folder set here serves later
// loads until SetSiblingFolder clears it.
char FolderOverride[PathBufferSize];

// The folder of the engine's module with its final backslash, into folder;
// false when it is unknown.
bool EngineFolder(char* folder) {
    if (FolderOverride[0] != '\0') {
        AddTrailingBackslash(FolderOverride, folder);
        return true;
    }
    char modulePath[PathBufferSize];
    if (GetModulePath(Engine.ModuleHandle, modulePath, sizeof modulePath) <= 0) return false;
    PathParts parts;
    SplitPath(modulePath, &parts);
    // The length CopyString returns is where the directory part is joined: after a drive "C:" it
    // goes to offset 2.
    const size_t length = CopyString(folder, parts.Drive, PathBufferSize);
    CopyString(folder + length, parts.Dir, PathBufferSize - length);
    return true;
}

}  // namespace

bool SiblingLibrary::Load() {
    // Drops an earlier load first, so the null test below speaks of this attempt alone.
    Release();
    char folder[EnginePathSize], path[PathBufferSize];
    // Strictly less, to leave a byte for the terminating zero. A path too long leaves Module null
    // and ends as StatusNotFound.
    if (EngineFolder(folder) && std::strlen(folder) + std::strlen(SiblingLibraryName) < PathBufferSize) {
        CopyString(path, folder, sizeof path);
        CopyString(path + std::strlen(path), SiblingLibraryName, sizeof path - std::strlen(path));
        Module = LoadModule(path);
    }
    if (Module != nullptr) return true;
    SetStatus(StatusNotFound);
    return false;
}

void* SiblingLibrary::FindAddress(const char* name) const { return FindModuleFunction(Module, name); }

void SiblingLibrary::Release() {
    UnloadModule(Module);
    Module = nullptr;
}

void SetSiblingFolder(const char* folder) {
    // Emptied first, so that null and "" both end the override.
    FolderOverride[0] = '\0';
    if (folder != nullptr) CopyString(FolderOverride, folder, sizeof FolderOverride);
}

}  // namespace arj
