/*
 * Fills a table of engine function pointers by loading one shared library and looking up each
 * export by name. The path is built from the running program's folder, and the Library class hides
 * the differences between Windows and the dlopen systems. A failed load returns at once, before
 * any pointer is set. A missing export only turns the result false while the rest are still looked
 * up, so a table from a failed call may be partly filled and must not be used.
 */
#include "engine_api.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace arjx {

namespace {

#ifdef _WIN32
const char kLibraryName[] = "VkRov40.dll";
#else
const char kLibraryName[] = "libVkRov40.so";
#endif

// The folder of the running program, with a final separator; empty when the
// system cannot tell (the library is then looked for by name alone).
std::string ProgramFolder() {
    char path[4096];
#ifdef _WIN32
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // GetModuleFileNameA returns the buffer size when the path did not fit, so a length equal to
    // the size means a cut path and counts as unknown.
    if (length == 0 || length >= sizeof path) return std::string();
    std::string folder(path, length);
    const size_t cut = folder.find_last_of("\\/");
#else
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string folder(path, static_cast<size_t>(length));
    const size_t cut = folder.find_last_of('/');
#endif
    // Keeping the separator lets the caller append the file name directly: "/opt/arjx/arjx" gives
    // "/opt/arjx/".
    return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

// There is no destructor that unloads, since the pointers Resolve hands out are valid only while
// the library stays loaded.
class Library {
public:
    bool Open(const std::string& path, std::string* error) {
#ifdef _WIN32
        handle_ = LoadLibraryA(path.c_str());
        if (handle_ == nullptr) {
            *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
#else
        // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL
        // keeps the library's symbols from serving libraries loaded afterwards.
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            // Reading dlerror also clears it, so the result is kept instead of calling it twice.
            const char* reason = dlerror();
            *error = reason != nullptr ? reason : "cannot load " + path;
            return false;
        }
#endif
        return true;
    }

    template <typename Fn>
    bool Resolve(Fn* fn, const char* name, std::string* error) const {
#ifdef _WIN32
        *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle_, name)));
#else
        *fn = reinterpret_cast<Fn>(dlsym(handle_, name));
#endif
        // Only the first missing export is named; this relies on the error text being empty when
        // resolving starts.
        if (*fn == nullptr && error->empty()) *error = std::string("the engine library has no export ") + name;
        return *fn != nullptr;
    }

private:
#ifdef _WIN32
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
};

}  // namespace

bool LoadEngine(EngineApi* api, std::string* error) {
    error->clear();
    // The library stays loaded until the process ends: the tool uses it to the last call.
    static Library library;
    if (!library.Open(ProgramFolder() + kLibraryName, error)) return false;

    bool ok = true;
// Resolve stands left of && so that it runs even after an earlier failure. The member's name
// doubles as the export string, so both must be spelled alike.
#define ARJX_RESOLVE(name) ok = library.Resolve(&api->name, #name, error) && ok
    ARJX_RESOLVE(InitArcFile);
    ARJX_RESOLVE(CreateArcFile);
    ARJX_RESOLVE(DoneArcFile);
    ARJX_RESOLVE(GetArchiveStatus);
    ARJX_RESOLVE(SetArchiveStatus);
    ARJX_RESOLVE(SetSetSignalProc);
    ARJX_RESOLVE(SetSetFileNameProc);
    ARJX_RESOLVE(SetSetRenamedProc);
    ARJX_RESOLVE(SetEntryFailedProc);
    ARJX_RESOLVE(SetSkipFileProc);
    ARJX_RESOLVE(SetSetWarningProc);
    ARJX_RESOLVE(SetSetProgressProc);
    ARJX_RESOLVE(SetOkToReplaceProc);
    ARJX_RESOLVE(SetGetNextDiskProc);
    ARJX_RESOLVE(SetSetSfxProgressProc);
    ARJX_RESOLVE(SetCompExtraFeatures);
    ARJX_RESOLVE(SetDecompExtraFeatures);
    ARJX_RESOLVE(InitFileMaskList);
    ARJX_RESOLVE(AppendFileMask);
    ARJX_RESOLVE(DoneFileMaskList);
    ARJX_RESOLVE(InitArcFileList);
    ARJX_RESOLVE(BuildArcFileList);
    ARJX_RESOLVE(DoneArcFileList);
    ARJX_RESOLVE(GetExtraInfoArc);
    ARJX_RESOLVE(GetMainCommentArc);
    ARJX_RESOLVE(ExtractFileMaskListArc);
    ARJX_RESOLVE(TestArc);
    ARJX_RESOLVE(CompressFileMaskListArc);
    ARJX_RESOLVE(DeleteFileMaskListArc);
    ARJX_RESOLVE(SetMainCommentArc);
    ARJX_RESOLVE(SetFileCommentsArc);
    ARJX_RESOLVE(CreateExeArc);
    ARJX_RESOLVE(SetChapterArc);
    ARJX_RESOLVE(SetThreadCountArc);
    ARJX_RESOLVE(SetSegmentedModeArc);
    ARJX_RESOLVE(SetCodePagesArc);
    ARJX_RESOLVE(GetSkippedRangeArc);
    ARJX_RESOLVE(SetOutputLimitArc);
#undef ARJX_RESOLVE
    return ok;
}

}  // namespace arjx
