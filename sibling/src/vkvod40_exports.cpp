// The exports of VkVod40.vkl: thin glue over the stub writer and the volume
// writer, and the callback setters.  Paths may use slashes or backslashes.
//
// The test builds of broken libraries come from this file too, with one
// switch each: VKVOD40_WITHOUT_RESIZE leaves ResizeFile out,
// VKVOD40_HEAD_ANSWER makes GetSfxHead2 give that answer without writing
// anything, and with VKVOD40_HEAD_WRITES_FIRST as well it first leaves the
// beginning of a stub at the path, as a library that fails half-way does.
#include "vkvod40.h"

#include "platform/host_path.h"
#include "sibling_files.h"
#include "sibling_state.h"
#include "stub_writer.h"
#include "volume_writer.h"

namespace arj {

SiblingCallbacks Callbacks;

}  // namespace arj

using namespace arj;

extern "C" {

VKVOD40_EXPORT int32_t ARJAPI GetSfxHead2(const char* path, int32_t format, const SfxOptions* options) {
#ifdef VKVOD40_HEAD_ANSWER
    (void)format;
    (void)options;
#ifdef VKVOD40_HEAD_WRITES_FIRST
    if (SiblingFile begun = CreateSiblingOutput(path, 1)) {
        static const char start[] = "the first bytes of a stub";
        WriteSiblingFile(begun, start, static_cast<int32_t>(sizeof start));
        CloseSiblingFile(begun);
    }
#else
    (void)path;
#endif
    return VKVOD40_HEAD_ANSWER;
#else
    if (path == nullptr || format != 1) return 0;
    return WriteStubFile(HostPath(path).Get(), options);
#endif
}

#ifndef VKVOD40_WITHOUT_RESIZE
VKVOD40_EXPORT int32_t ARJAPI ResizeFile(const char* source, const char* destination, uint32_t volumeSize) {
    return WriteVolumes(HostPath(source).Get(), HostPath(destination).Get(), volumeSize);
}
#endif

VKVOD40_EXPORT void* ARJAPI SetGetNextDiskProc(void* user, GetNextDiskProcFn proc) {
    Callbacks.NextDiskUser = user;
    Callbacks.NextDisk = proc;
    return user;
}

VKVOD40_EXPORT void* ARJAPI SetOkToReplaceProc(void* user, OkToReplaceProcFn proc) {
    Callbacks.ReplaceUser = user;
    Callbacks.Replace = proc;
    return user;
}

VKVOD40_EXPORT void* ARJAPI SetSetSfxProgressProc(void* user, SetSfxProgressProcFn proc) {
    Callbacks.SfxProgressUser = user;
    Callbacks.SfxProgress = proc;
    return user;
}

VKVOD40_EXPORT void* ARJAPI SetSetProgressProc(void* user, SetProgressProcFn proc) {
    Callbacks.ProgressUser = user;
    Callbacks.Progress = proc;
    return user;
}

VKVOD40_EXPORT void* ARJAPI SetSetFileNameProc(void* user, SetFileNameProcFn proc) {
    Callbacks.FileNameUser = user;
    Callbacks.FileName = proc;
    return user;
}

}  // extern "C"
