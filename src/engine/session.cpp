/*
 * Attaches the engine to an archive, prepares it for a new one and detaches it again, all through
 * the global Engine record. Attaching resets the per-archive state, locates the main header and
 * first entry, and keeps only the path and offsets, as the file is closed again before returning.
 * Creating runs the attach first for its reset and then replaces its status. Results are reported
 * through ArchiveStatus.
 */
#include "engine/session.h"

#include <cstring>

#include "core/engine_state.h"
#include "core/password.h"
#include "format/header_search.h"
#include "platform/file_system.h"

namespace arj {

namespace {

// The signal and warning procs are carried across the memset; their User pointers and the other
// slots become null.
void ClearCallbacks() {
    HostCallbacks& c = Engine.Callbacks;
    const SetSignalProcFn signal = c.SignalProc.Proc;
    const SetWarningProcFn warning = c.WarningProc.Proc;
    std::memset(&c, 0, sizeof c);
    c.SignalProc.Proc = signal;
    c.WarningProc.Proc = warning;
}

}  // namespace

void ResetArchiveState() {
    ClearCallbacks();
    Engine.ArchiveStatus = StatusOk;
    ClearPassword();
    Engine.GarbleFlag = 0;

    Engine.ArchivePath[0] = '\0';
    // The handles are overwritten, not closed, so whoever opened a file must close it before a
    // reset.
    Engine.ArchiveHandle = InvalidHandle;
    Engine.OutputHandle = InvalidHandle;
    Engine.SourceHandle = InvalidHandle;
    Engine.NewArchive = 0;
    Engine.MainHeaderPos = -1;
    Engine.MainHeaderLength = 0;
    Engine.FirstEntryPos = 0;
    ReleaseMainComment();

    Engine.ScanPos = 0;
    Engine.ReadComments = 0;
    Engine.InfoValid = 0;
    Engine.Testing = 0;
    Engine.NoOutput = 0;
}

// Options and the output and base paths outlive a plain attach and are dropped only here.
void ResetEngineFully() {
    ResetArchiveState();
    Engine.Options = 0;
    Engine.OutputPath[0] = '\0';
    Engine.SourceBaseDir[0] = '\0';
    Engine.BasePath[0] = '\0';
}

}  // namespace arj

using arj::Engine;

extern "C" {

ARJEXPORT void ARJAPI InitArcFile(const char* path) {
    Engine.ArchiveStatus = StatusOk;
    arj::ResetArchiveState();
    // A path the engine's buffers cannot hold is refused rather than cut,
    // which would attach the engine to another file.
    if (path != nullptr && std::strlen(path) > arj::MaxPathLength) {
        Engine.ArchiveStatus = StatusFileError;
        return;
    }
    if (path == nullptr || !arj::IsExistingFile(path)) {
        // A missing file still sets NewArchive, but ArchivePath stays empty; CreateArcFile is what
        // fills it.
        Engine.ArchiveStatus = StatusNotFound;
        Engine.NewArchive = 1;
        return;
    }
    const arj::FileHandle archive = arj::OpenFile(path, "rb");
    if (archive == arj::InvalidHandle) {
        Engine.ArchiveStatus = StatusFileError;
        return;
    }
    Engine.ArchiveHandle = archive;
    if (!arj::FindMainHeader(archive)) {
        arj::CloseFile(archive);
        Engine.ArchiveHandle = arj::InvalidHandle;
        Engine.MainHeaderPos = -1;
        Engine.ArchiveStatus = StatusNotArchive;
        return;
    }
    // With a main header at 100 that is 60 bytes long, the fallback is 160.
    int32_t entryPos = 0;
    // Without a first entry, the entries start right behind the main header;
    // the status then tells of a failed search (0, 5 or 6).
    Engine.FirstEntryPos = arj::FindFirstEntry(archive, &entryPos)
                               ? entryPos
                               : Engine.MainHeaderPos + Engine.MainHeaderLength;
    // Copied only once the main header is found, so a failed attach leaves ArchivePath empty,
    // which DeleteFileMaskListArc refuses.
    arj::CopyString(Engine.ArchivePath, path, sizeof Engine.ArchivePath);
    arj::CloseFile(archive);
    Engine.ArchiveHandle = arj::InvalidHandle;
}

ARJEXPORT void ARJAPI CreateArcFile(const char* path) {
    Engine.ArchiveStatus = StatusOk;
    InitArcFile(path);
    // InitArcFile has attached an existing file by now, so the full reset detaches it and the
    // archive is not overwritten.
    if (path == nullptr || std::strlen(path) > arj::MaxPathLength || arj::IsExistingFile(path)) {
        arj::ResetEngineFully();
        Engine.ArchiveStatus = StatusFileError;
        return;
    }
    // Replaces the StatusNotFound that InitArcFile set for the absent file, which is the expected
    // case here.
    Engine.ArchiveStatus = StatusOk;
    arj::CopyString(Engine.ArchivePath, path, sizeof Engine.ArchivePath);
    Engine.NewArchive = 1;
}

ARJEXPORT void ARJAPI DoneArcFile(void) {
    Engine.ArchiveStatus = StatusOk;
    arj::ReleaseMainComment();
    arj::ResetEngineFully();
    arj::ClearTransferCounters(&Engine.Transfer);
    Engine.Transfer.StepBytes = 0;
}

}  // extern "C"
