#include "format/archive_session.h"

#include <cstring>

#include "core/engine_state.h"
#include "core/password.h"
#include "format/archive_scan.h"
#include "format/header_search.h"
#include "platform/allocator.h"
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
    Engine.NewArchive = 0;
    Engine.MainHeaderPos = -1;
    Engine.MainHeaderLength = 0;
    Engine.FirstEntryPos = 0;
    Engine.MainFlags = 0;
    Engine.CurrentChapter = 0;
    Engine.HeadLost = 0;
    ForgetSkippedRanges();
    ReleaseMainComment();

    Engine.ReadComments = 0;
    Engine.InfoValid = 0;
    Engine.Testing = 0;
    Engine.NoOutput = 0;

    Engine.StubReady = 0;
    Engine.StubPath[0] = '\0';
}

void ResetEngineFully() {
    ResetArchiveState();
    Engine.Options = 0;
    Engine.OutputPath[0] = '\0';
    Engine.SourceBaseDir[0] = '\0';
    Engine.BasePath[0] = '\0';
    Engine.ChapterSelection = ARJ_CHAPTER_CURRENT;
    Engine.ChapterLabels = 0;
}

void AttachArchive(const char* path) {
    SetStatus(StatusOk);
    ResetArchiveState();
    if (path != nullptr && std::strlen(path) > MaxPathLength) {
        SetStatus(StatusFileError);
        return;
    }
    // Opened first: only a failed open needs to know whether the file exists.
    ArchiveFile archive;
    archive.Path = path != nullptr ? path : "";
    if (path != nullptr) {
        archive.Handle = OpenFileForReading(path, &archive.OpenedLength);
        archive.MeasuredHandle = archive.Handle;
    }
    if (archive.Handle == InvalidHandle) {
        if (path == nullptr || !IsExistingFile(path)) {
            SetStatus(StatusNotFound);
            Engine.NewArchive = 1;
            return;
        }
        SetStatus(StatusFileError);
        return;
    }
    LoadedComment comment;
    bool found = FindMainHeader(archive, &comment);
    // A main header whose extended headers fail their CRC-32 cannot say
    // where the entries start: it is taken as lost.
    if (found && !ExtendedHeadersHold(archive, archive.MainHeaderPos, archive.MainHeaderLength)) {
        EngineFree(comment.Text);
        comment.Text = nullptr;
        found = false;
    }
    if (!found) {
        // An archive whose start is lost (its main header cut away or
        // broken) is read from its first sound local header; a file that
        // holds none is no archive.
        const uint32_t searched = Status();
        int32_t entryPos = -1;
        if (searched != StatusOk || !FindSoundHeaderFrom(archive, 0, &entryPos)) {
            CloseArchiveFile(archive);
            SetStatus(StatusNotArchive);
            return;
        }
        SetStatus(StatusOk);
        archive.MainHeaderPos = -1;
        archive.MainHeaderLength = 0;
        archive.FirstEntryPos = entryPos;
        archive.HeadLost = true;
        CloseArchiveFile(archive);
        CopyString(Engine.ArchivePath, path, sizeof Engine.ArchivePath);
        RecordArchiveLayout(archive);
        return;
    }
    Engine.MainComment = comment.Text;
    Engine.MainCommentLength = comment.Length;
    int32_t entryPos = 0;
    archive.FirstEntryPos =
        FindFirstEntry(archive, &entryPos) ? entryPos : archive.MainHeaderPos + archive.MainHeaderLength;
    CloseArchiveFile(archive);
    CopyString(Engine.ArchivePath, path, sizeof Engine.ArchivePath);
    RecordArchiveLayout(archive);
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

ArchiveFile AttachedArchive() {
    ArchiveFile archive;
    archive.Path = Engine.ArchivePath;
    archive.MainHeaderPos = Engine.MainHeaderPos;
    archive.MainHeaderLength = Engine.MainHeaderLength;
    archive.FirstEntryPos = Engine.FirstEntryPos;
    archive.MainFlags = Engine.MainFlags;
    archive.CurrentChapter = Engine.CurrentChapter;
    archive.HeadLost = Engine.HeadLost != 0;
    return archive;
}

void RecordArchiveLayout(const ArchiveFile& archive) {
    Engine.MainHeaderPos = archive.MainHeaderPos;
    Engine.MainHeaderLength = archive.MainHeaderLength;
    Engine.FirstEntryPos = archive.FirstEntryPos;
    Engine.MainFlags = archive.MainFlags;
    Engine.CurrentChapter = archive.CurrentChapter;
    Engine.HeadLost = archive.HeadLost ? 1 : 0;
}

void DescribeWrittenArchive(const ArchiveFile& archive) {
    Engine.NewArchive = 0;
    RecordArchiveLayout(archive);
    ReleaseMainComment();
    Engine.InfoValid = 0;
}

void ReleaseMainComment() {
    EngineFree(Engine.MainComment);
    Engine.MainComment = nullptr;
    Engine.MainCommentLength = 0;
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
