#include "sfx/sfx_build.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/arj_format.h"
#include "format/volume_set.h"
#include "platform/allocator.h"
#include "platform/code_page.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "rewrite/compress_driver.h"
#include "rewrite/temp_files.h"
#include "rewrite/writer_lock.h"
#include "select/mask_list.h"
#include "select/wildcard.h"
#include "sfx/sfx_block.h"
#include "sfx/sibling_library.h"

namespace arj {

namespace {

constexpr int32_t CopyPieceSize = 32768;
constexpr int32_t IntegrityPieceSize = 65536;
// Added to the built file's size for a one-file result: a volume size the
// file cannot reach.
constexpr uint32_t OneFileMargin = 1024;

// What the build keeps of the stub between copying it and completing its
// block.
struct StubBuild {
    bool HasBlock;           // the stub carries a configuration block
    uint32_t TrailingLength; // bytes of the stub behind its block
    int32_t BlockEnd;        // where the block ends in the built file
    uint8_t Block[SfxBlockLength];
};

void ForgetStub() {
    if (Engine.StubReady == 0) return;
    DeletePath(Engine.StubPath);
    Engine.StubReady = 0;
    Engine.StubPath[0] = '\0';
}

// Copies the rest of from into output in pieces of buffer's size:
// StatusFileError for a failed read, StatusWriteShort for a failed or short
// write.
bool CopyToOutput(FileHandle from, FileHandle output, uint8_t* buffer) {
    for (;;) {
        const int32_t got = ReadBytes(buffer, CopyPieceSize, from);
        if (got == 0) return true;
        if (got < 0) {
            SetStatus(StatusFileError);
            return false;
        }
        if (WriteBytes(buffer, got, output) != got) {
            SetStatus(StatusWriteShort);
            return false;
        }
    }
}

// Reads the unscrambled block from the stub of length stubLength at stub.
bool ReadStubBlock(FileHandle stub, int32_t stubLength, StubBuild* build) {
    const int64_t blockStart = static_cast<int64_t>(stubLength) - build->TrailingLength - SfxBlockLength;
    if (blockStart < 0 || SeekFile(stub, static_cast<int32_t>(blockStart), 0) < 0 ||
        ReadBytes(build->Block, SfxBlockLength, stub) != static_cast<int32_t>(SfxBlockLength) ||
        SeekFile(stub, 0, 0) != 0)
        return false;
    build->BlockEnd = static_cast<int32_t>(blockStart + SfxBlockLength);
    return true;
}

// The stub waiting at StubPath, copied to the start of output; its block
// kept when it carries one.  The stub file is deleted in any case.
bool CopyStub(StubBuild* build, FileHandle output) {
    if (Engine.StubReady == 0) return true;
    uint8_t* buffer = static_cast<uint8_t*>(EngineAlloc(CopyPieceSize));
    bool ok = buffer != nullptr;
    if (!ok) SetStatus(StatusNoMemory);
    const FileHandle stub = ok ? OpenFile(Engine.StubPath, "rb") : InvalidHandle;
    if (ok && stub == InvalidHandle) {
        SetStatus(StatusFileError);
        ok = false;
    }
    if (ok) {
        const int32_t length = GetFileLength(stub);
        if (length < 0 || (build->HasBlock && !ReadStubBlock(stub, length, build))) {
            SetStatus(StatusFileError);
            ok = false;
        }
    }
    ok = ok && CopyToOutput(stub, output, buffer);
    if (stub != InvalidHandle) CloseFile(stub);
    EngineFree(buffer);
    ForgetStub();
    return ok;
}

// Feeds the bytes from..to of file to the integrity function.
bool UpdateIntegrityFromFile(FileHandle file, int32_t from, int32_t to, uint8_t* buffer, uint32_t* state) {
    if (SeekFile(file, from, 0) != from) return false;
    for (int32_t left = to - from; left > 0;) {
        const int32_t want = left < IntegrityPieceSize ? left : IntegrityPieceSize;
        if (ReadBytes(buffer, want, file) != want) return false;
        *state = UpdateSfxIntegrity(*state, buffer, static_cast<size_t>(want));
        left -= want;
    }
    return true;
}

// Completes the stub's block in the built file at path: the entry count, the
// recorded length, the DOS code page of the names and the integrity value
// into the second piece, each piece
// scrambled, the three written over the plain block.
bool FinishSfxBlock(StubBuild* build, const char* path, uint32_t count) {
    uint8_t* buffer = static_cast<uint8_t*>(EngineAlloc(IntegrityPieceSize));
    if (buffer == nullptr) {
        SetStatus(StatusNoMemory);
        return false;
    }
    uint8_t* pieces[3] = {build->Block, build->Block + SfxPieceLength[0],
                          build->Block + SfxPieceLength[0] + SfxPieceLength[1]};
    const int32_t blockStart = build->BlockEnd - static_cast<int32_t>(SfxBlockLength);
    const int32_t stubEnd = build->BlockEnd + static_cast<int32_t>(build->TrailingLength);
    FileHandle file = OpenFile(path, "rb");
    const int32_t total = file != InvalidHandle ? GetFileLength(file) : -1;
    bool ok = total >= stubEnd;
    if (ok) {
        StoreSfxValue(pieces[1], SfxEntryCountOffset, count);
        StoreSfxValue(pieces[1], SfxRecordedLengthOffset, static_cast<uint32_t>(total) - build->TrailingLength);
        int32_t oemPage = 0, ansiPage = 0;
        SelectedCodePages(&oemPage, &ansiPage);
        StoreSfxValue(pieces[1], SfxCodePageOffset, static_cast<uint32_t>(oemPage));
        uint32_t state = UpdateSfxIntegrityOverPieces(SfxIntegrityStart, pieces[0], pieces[1], pieces[2]);
        ok = UpdateIntegrityFromFile(file, 0, blockStart, buffer, &state) &&
             UpdateIntegrityFromFile(file, stubEnd, total, buffer, &state);
        StoreSfxValue(pieces[1], SfxIntegrityOffset, FinishSfxIntegrity(state));
    }
    if (file != InvalidHandle) CloseFile(file);
    if (!ok) {
        SetStatus(StatusFileError);
        EngineFree(buffer);
        return false;
    }

    SfxScrambleTables tables;
    DeriveSfxScrambleTables(&tables);
    uint8_t* scrambled = buffer;
    for (int i = 0; i < 3; ++i) {
        ScrambleSfxPiece(tables, pieces[i], scrambled, SfxPieceLength[i]);
        scrambled += SfxPieceLength[i];
    }
    file = OpenFile(path, "v");
    if (file == InvalidHandle || SeekFile(file, blockStart, 0) != blockStart) {
        SetStatus(StatusFileError);
        ok = false;
    } else if (WriteBytes(buffer, SfxBlockLength, file) != static_cast<int32_t>(SfxBlockLength)) {
        SetStatus(StatusWriteShort);
        ok = false;
    }
    if (file != InvalidHandle && !CloseFile(file) && ok) {
        SetStatus(StatusWriteShort);
        ok = false;
    }
    EngineFree(buffer);
    return ok;
}

// The hooks the compress driver runs around a new archive.
bool WriteStubFront(void* context, FileHandle output) { return CopyStub(static_cast<StubBuild*>(context), output); }
bool FinishStubFile(void* context, const char* path, uint32_t count) {
    StubBuild* build = static_cast<StubBuild*>(context);
    return !build->HasBlock || FinishSfxBlock(build, path, count);
}

// The number of entries of the source archive, directories included.  The
// program carries the source whole, so a source whose walk stops short of
// its end marker is refused as the rewrites refuse one:
// StatusArchiveTruncated or StatusArchiveDamaged.  False with the status set.
bool CountSourceEntries(ArchiveFile& source, uint32_t* count) {
    ArcFileList entries = {0, nullptr, nullptr};
    const FileMaskList everything = {nullptr, nullptr};
    if (IsSetVolume(source)) {
        SetStatus(StatusVolumeSet);
        return false;
    }
    const ScanEnd end = ScanArchive(source, &entries, &everything);
    if (Status() == StatusOk && end != ScanEnd::MarkerMet) SetStatus(DamageStatusOf(end));
    for (const ArcFileItem* entry = entries.Head; entry != nullptr && Status() == StatusOk; entry = entry->Next)
        if ((entry->Flags & (FlagVolume | FlagGoesOnFrom)) != 0) SetStatus(StatusVolumeSet);
    *count = static_cast<uint32_t>(entries.Count);
    ReleaseArcFileList(&entries);
    return Status() == StatusOk;
}

// The stub, then the whole source archive (of count entries) from its first
// byte to its last, into a new file at work; the block completed behind it.
void BuildSfxFromArchive(const ArchiveFile& source, const char* work, StubBuild* build, uint32_t count) {
    const FileHandle output = OpenFile(work, "wb");
    if (output == InvalidHandle) {
        SetStatus(StatusFileError);
        return;
    }
    NoteTempFile(work);
    bool ok = CopyStub(build, output);
    uint8_t* buffer = ok ? static_cast<uint8_t*>(EngineAlloc(CopyPieceSize)) : nullptr;
    if (ok && buffer == nullptr) {
        SetStatus(StatusNoMemory);
        ok = false;
    }
    const FileHandle input = ok ? OpenFile(source.Path, "rb") : InvalidHandle;
    if (ok && input == InvalidHandle) {
        SetStatus(StatusFileError);
        ok = false;
    }
    ok = ok && CopyToOutput(input, output, buffer);
    if (input != InvalidHandle) CloseFile(input);
    EngineFree(buffer);
    if (!CloseFile(output) && ok) {
        SetStatus(StatusWriteShort);
        ok = false;
    }
    ok = ok && (!build->HasBlock || FinishSfxBlock(build, work, count));
    if (!ok) DeletePath(work);
}

// Where the file is built and where it goes.
struct SfxPlan {
    // The built file: a temporary name beside the target, or for volumes
    // on a removable drive the target's name in the temporary folder.
    char Work[PathBufferSize];
    char Target[PathBufferSize];       // where the library writes the result
    char SessionPath[PathBufferSize];  // what the session names afterwards
    uint32_t VolumeSize;
};

// Planning: the work path, in the temporary folder for a volume build aimed
// at a removable drive, else a temporary name beside the target, so that
// the target's name never holds a part of the program.  False with the
// status set.
bool PlanBuild(const char* target, const SfxOptions& options, SfxPlan* plan) {
    CopyString(plan->Target, target, sizeof plan->Target);
    CopyString(plan->SessionPath, target, sizeof plan->SessionPath);
    plan->Work[0] = '\0';
    plan->VolumeSize = options.VolumeSize;
    if (options.VolumeSize != 0) {
        char tempDir[PathBufferSize];
        if (GetTempDirectory(tempDir, sizeof tempDir) <= 0) {
            SetStatus(StatusNoTempPath);
            return false;
        }
        if (IsRemovableDrive(target)) {
            PathParts parts;
            SplitPath(target, &parts);
            if (std::strlen(tempDir) + std::strlen(parts.Name) + std::strlen(parts.Ext) > MaxPathLength) {
                SetStatus(StatusNoTempPath);
                return false;
            }
            size_t length = CopyString(plan->Work, tempDir, sizeof plan->Work);
            length += CopyString(plan->Work + length, parts.Name, sizeof plan->Work - length);
            CopyString(plan->Work + length, parts.Ext, sizeof plan->Work - length);
            CopyString(plan->SessionPath, plan->Work, sizeof plan->SessionPath);
            return true;
        }
    }
    if (!MakeTempName(target, plan->Work)) {
        SetStatus(StatusFileError);
        return false;
    }
    return true;
}

// The stub written at the work path and moved aside to
// StubPath.  A refused stub leaves no file the library may have begun.
bool PrepareStub(const SiblingLibrary& library, const char* work, const SfxOptions& options) {
    const auto getSfxHead = library.Find<GetSfxHead2Fn>("GetSfxHead2");
    if (getSfxHead == nullptr) {
        SetStatus(StatusLibraryIncomplete);
        return false;
    }
    const bool existed = GetAttributes(work) != InvalidAttributes;
    const int32_t answer = getSfxHead(work, 1, &options);
    if (answer != 1) {
        SetStatus(answer == 0 ? StatusFileError : StatusStubRefused);
        if (!existed) DeletePath(work);
        return false;
    }
    NoteTempFile(work);
    if (!MakeTempName(work, Engine.StubPath) || !RenamePath(work, Engine.StubPath)) {
        SetStatus(StatusFileError);
        Engine.StubPath[0] = '\0';
        DeletePath(work);
        return false;
    }
    NoteTempFile(Engine.StubPath);
    Engine.StubReady = 1;
    SetStatus(StatusOk);
    return true;
}

// Writing: the volume writer of the library copies the built file to
// its place.  Every failure before ResizeFile runs deletes the built file.
void WriteResult(const SiblingLibrary& library, const SfxPlan& plan) {
    uint32_t volumeSize = plan.VolumeSize;
    if (volumeSize == 0) {
        const FileHandle built = OpenFile(plan.Work, "rb");
        const int32_t length = built != InvalidHandle ? GetFileLength(built) : -1;
        if (built != InvalidHandle) CloseFile(built);
        if (length < 0) {
            SetStatus(StatusFileError);
            DeletePath(plan.Work);
            return;
        }
        volumeSize = static_cast<uint32_t>(length) + OneFileMargin;
    }
    const auto setNextDisk = library.Find<SetNextDiskProcFn>("SetGetNextDiskProc");
    const auto setReplace = library.Find<SetReplaceProcFn>("SetOkToReplaceProc");
    const auto resizeFile = library.Find<ResizeFileFn>("ResizeFile");
    const auto setSfxProgress = library.Find<SetSfxProgressHandlerFn>("SetSetSfxProgressProc");
    // Offered by the library, neither needed nor called.
    library.Find<void*>("SetSetProgressProc");
    library.Find<void*>("SetSetFileNameProc");
    if (setNextDisk == nullptr || setReplace == nullptr || resizeFile == nullptr || setSfxProgress == nullptr) {
        SetStatus(StatusLibraryIncomplete);
        DeletePath(plan.Work);
        return;
    }
    const HostCallbacks& callbacks = Engine.Callbacks;
    setNextDisk(callbacks.NextDiskProc.User, callbacks.NextDiskProc.Proc);
    setSfxProgress(callbacks.SfxProgressProc.User, callbacks.SfxProgressProc.Proc);
    setReplace(callbacks.ReplaceProc.User, callbacks.ReplaceProc.Proc);

    SetStatus(static_cast<uint32_t>(resizeFile(plan.Work, plan.Target, volumeSize)));
    DeletePath(plan.Work);
}

// The steps common to both ways in: from the add list, or, with a null
// list, from the source archive.  built receives the work path.
void RunSfxBuild(const char* target, const SfxOptions& options, const FileMaskList* list, ArchiveFile* source,
                 char* built) {
    SfxPlan plan;
    const bool planned = PlanBuild(target, options, &plan);
    // A build for a removable drive works in the temporary folder, where
    // its file could be the source archive itself.
    if (planned && source != nullptr && IsSameFile(plan.Work, source->Path)) {
        SetStatus(StatusFileError);
        return;
    }
    CopyString(built, planned ? plan.SessionPath : target, PathBufferSize);
    if (!planned) return;
    // The source is vetted before the library is loaded.
    uint32_t sourceCount = 0;
    if (list == nullptr && !CountSourceEntries(*source, &sourceCount)) return;
    SiblingLibrary library;
    if (!library.Load() || !PrepareStub(library, plan.Work, options)) return;

    StubBuild build;
    build.HasBlock = SfxStubHasBlock(options.StubKind, options.StubVariant);
    build.TrailingLength = build.HasBlock ? SfxTrailingLength : 0;
    build.BlockEnd = 0;
    if (list != nullptr) {
        const NewArchiveHooks hooks = {&build, WriteStubFront, FinishStubFile, plan.Target};
        ArchiveFile program;
        program.Path = plan.Work;
        CreateNewArchive(program, list, &hooks);
    } else {
        BuildSfxFromArchive(*source, plan.Work, &build, sourceCount);
    }
    if (Status() == StatusOk) NoteTempFile(plan.Work);
    // A build that ended before it came to the stub leaves it waiting.
    ForgetStub();
    if (Status() != StatusOk) return;
    // The host finds its add list empty once the program is built.
    if (list != nullptr) ReleaseMaskList(const_cast<FileMaskList*>(list));
    WriteResult(library, plan);
}

}  // namespace

void CreateSfxFromArchive(ArchiveFile& source, const char* exePath, const SfxOptions* options, char* built) {
    SetStatus(StatusOk);
    built[0] = '\0';
    // The stub is written at exePath first: naming the source archive there,
    // by any spelling or through a link, would overwrite it.
    if (exePath == nullptr || options == nullptr || exePath[0] == '\0' || std::strlen(exePath) > MaxPathLength ||
        IsSameFile(exePath, source.Path)) {
        SetStatus(StatusFileError);
        return;
    }
    RunSfxBuild(exePath, *options, nullptr, &source, built);
}

void CreateSfxFromList(const char* target, const FileMaskList* list, char* built) {
    SetStatus(StatusOk);
    RunSfxBuild(target, Engine.Sfx, list, nullptr, built);
}

}  // namespace arj
