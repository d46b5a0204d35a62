// The one static record of engine state.  The engine is single-threaded and
// works on one archive at a time; every field below lives for the whole
// library and is cleared by the resets described in format/archive_session.h.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "core/transfer_state.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace arj {

template <typename Fn>
struct CallbackSlot {
    void* User;
    Fn Proc;
};

struct HostCallbacks {
    CallbackSlot<SetSignalProcFn> SignalProc;
    CallbackSlot<SetWarningProcFn> WarningProc;
    CallbackSlot<GetNextDiskProcFn> NextDiskProc;
    CallbackSlot<SetSfxProgressProcFn> SfxProgressProc;
    CallbackSlot<SetFileNameProcFn> FileNameProc;
    CallbackSlot<SkipFileProcFn> SkipFileProc;
    CallbackSlot<SetCryptKeyProcFn> CryptKeyProc;
    CallbackSlot<SetProgressProcFn> ProgressProc;
    CallbackSlot<OkToReplaceProcFn> ReplaceProc;
    CallbackSlot<SetRenamedProcFn> RenamedProc;
    CallbackSlot<EntryFailedProcFn> EntryFailedProc;
};

constexpr size_t CryptKeySize = 264;  // 263 characters and the zero

// The compression settings of SetCompExtraFeatures; replaced whole by every
// call, never by a reset.
struct CompressionSettings {
    int32_t CompressionMethod;  // 0 store, 1..4 search depth
    int32_t PathMode;           // 0 names only, 1 relative, else as listed
    int32_t MakeSelfExtracting;
    // Taken or copied for the host's sake; no operation reads them.
    int32_t Switches[6];        // record offsets 8, 16, 20, 28, 40, 44
    int32_t Stored1444, Stored3780, Stored3784;
    char StoredText624[272];
};

// Constant-initialised (no code runs at load): every field not given a value
// here starts as zero.
struct EngineState {
    // Library-wide.
    void* ModuleHandle;
    HostCallbacks Callbacks;
    uint16_t Options;
    uint32_t ArchiveStatus;
    char CryptKey[CryptKeySize];
    int32_t CryptKeySet;

    // Option records.
    CompressionSettings Compression;
    int32_t GarbleFlag;
    SfxOptions Sfx;
    DecompExtraFeatures Decomp;
    char OutputPath[EnginePathSize];
    char BasePath[EnginePathSize];
    char SourceBaseDir[EnginePathSize];

    // The archive session.  The attached archive's path and layout are read
    // and written by the exports and format/archive_session alone: the
    // operations below take the archive as an ArchiveFile
    // (format/archive_file.h) and open the files they read and write
    // themselves, so no file handle outlives a call.
    char ArchivePath[PathBufferSize];
    int32_t NewArchive;
    int32_t MainHeaderPos = -1;
    int32_t MainHeaderLength;
    int32_t FirstEntryPos;
    uint8_t MainFlags;
    uint8_t CurrentChapter;
    uint8_t HeadLost;  // see ArchiveFile::HeadLost
    // The archive comment as the session holds it (ANSI).
    char* MainComment;
    int32_t MainCommentLength;

    // The listing.  ChapterSelection and ChapterLabels are what SetChapterArc
    // chose (ARJ_CHAPTER_CURRENT until then).
    int32_t ChapterSelection = ARJ_CHAPTER_CURRENT;
    int32_t ChapterLabels;
    int32_t ReadComments;
    int32_t InfoValid;
    ArchiveInfo Info;  // the summary of the last list built

    // Extraction and testing: both 1 while TestArc runs, so that nothing is
    // written and the file system is left alone.
    int32_t Testing;
    int32_t NoOutput;

    // The data transfer of the file in progress.
    TransferState Transfer;

    // Self-extracting builds: StubReady is 1 while the stub the sibling
    // library wrote waits at StubPath to be copied into the new file.
    int32_t StubReady;
    char StubPath[PathBufferSize];
};

extern EngineState Engine;

// The archive status: every write goes through SetStatus, every read
// through Status.
inline void SetStatus(uint32_t status) { Engine.ArchiveStatus = status; }
inline uint32_t Status() { return Engine.ArchiveStatus; }

}  // namespace arj
