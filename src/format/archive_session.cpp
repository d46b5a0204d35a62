/*
 * Starts and ends work on an archive by resetting fields of the global Engine and then filling in
 * what was found. Attaching opens the file just long enough to locate the main header and the
 * first entry, then keeps the path and offsets, from which a scan later opens the file again.
 * Preparing a new archive runs the same attach first and accepts only a path where no file exists.
 * Outcomes are reported through the engine status.
 */
#include "format/archive_session.h"

#include <cstring>

#include "core/engine_state.h"
#include "core/password.h"
#include "format/header_search.h"
#include "platform/file_system.h"

namespace arj {

namespace {

void ClearCallbacks() {
    HostCallbacks& c = Engine.Callbacks;
    // The two functions are saved before the whole struct is zeroed and put back after it; their
    // user pointers stay null.
    const SetSignalProcFn signal = c.SignalProc.Proc;
    const SetWarningProcFn warning = c.WarningProc.Proc;
    std::memset(&c, 0, sizeof c);
    c.SignalProc.Proc = signal;
    c.WarningProc.Proc = warning;
}

}  // namespace

void ResetArchiveState() {
    ClearCallbacks();
    SetStatus(StatusOk);
    ClearPassword();
    Engine.GarbleFlag = 0;

    Engine.ArchivePath[0] = '\0';
    // The handles are only forgotten here, not closed, so their files must be closed before a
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

    Engine.StubReady = 0;
    Engine.StubPath[0] = '\0';
    Engine.SourceArchivePath[0] = '\0';
}

void ResetEngineFully() {
    ResetArchiveState();
    Engine.Options = 0;
    Engine.OutputPath[0] = '\0';
    Engine.SourceBaseDir[0] = '\0';
    Engine.BasePath[0] = '\0';
}

void AttachArchive(const char* path) {
    SetStatus(StatusOk);
    ResetArchiveState();
    if (path != nullptr && std::strlen(path) > MaxPathLength) {
        SetStatus(StatusFileError);
        return;
    }
    // Opened first: only a failed open needs to know whether the file exists.
    const FileHandle archive = path != nullptr ? OpenFile(path, "rb") : InvalidHandle;
    if (archive == InvalidHandle) {
        // A missing file is reported apart from one that exists but can't be opened, and marks the
        // archive as new.
        if (path == nullptr || !IsExistingFile(path)) {
            SetStatus(StatusNotFound);
            Engine.NewArchive = 1;
            return;
        }
        SetStatus(StatusFileError);
        return;
    }
    Engine.ArchiveHandle = archive;
    if (!FindMainHeader(archive)) {
        CloseFile(archive);
        Engine.ArchiveHandle = InvalidHandle;
        Engine.MainHeaderPos = -1;
        SetStatus(StatusNotArchive);
        return;
    }
    int32_t entryPos = 0;
    // Without a first entry found, entries are taken to start right behind the main header:
    // position 100 and length 50 give 150.
    Engine.FirstEntryPos =
        FindFirstEntry(archive, &entryPos) ? entryPos : Engine.MainHeaderPos + Engine.MainHeaderLength;
    // The path is stored only once the header is found, so after a failed attach it stays empty.
    CopyString(Engine.ArchivePath, path, sizeof Engine.ArchivePath);
    CloseFile(archive);
    Engine.ArchiveHandle = InvalidHandle;
}

void PrepareNewArchive(const char* path) {
    SetStatus(StatusOk);
    AttachArchive(path);
    if (path == nullptr || std::strlen(path) > MaxPathLength || IsExistingFile(path)) {
        ResetEngineFully();
        SetStatus(StatusFileError);
        return;
    }
    // Attaching to a path with no file left StatusNotFound, which is the expected case here, so it
    // is replaced.
    SetStatus(StatusOk);
    CopyString(Engine.ArchivePath, path, sizeof Engine.ArchivePath);
    Engine.NewArchive = 1;
}

void DescribeWrittenArchive(int32_t mainHeaderPos, int32_t mainHeaderLength) {
    Engine.NewArchive = 0;
    Engine.MainHeaderPos = mainHeaderPos;
    Engine.MainHeaderLength = mainHeaderLength;
    Engine.FirstEntryPos = mainHeaderPos + mainHeaderLength;
    // The loaded comment and info may describe the archive as it was before writing, so both are
    // dropped.
    ReleaseMainComment();
    Engine.InfoValid = 0;
}

void EndSession() {
    SetStatus(StatusOk);
    ReleaseMainComment();
    ResetEngineFully();
    // The resets leave the transfer record alone, so it is cleared here.
    ClearTransferCounters(&Engine.Transfer);
    Engine.Transfer.StepBytes = 0;
}

}  // namespace arj
