#include "rewrite/add_file.h"

#include <cstring>

#include "encode/encoder.h"
#include "core/engine_state.h"
#include "core/progress.h"
#include "format/arj_format.h"
#include "format/header_writer.h"
#include "platform/allocator.h"
#include "platform/crc32.h"
#include "platform/file_system.h"
#include "platform/file_time.h"

namespace arj {

namespace {

constexpr int32_t StoreBufferSize = 65536;
constexpr int32_t StoreReadSize = StoreSourceReadSize;
constexpr int32_t SkipAnswerSkip = 1;
constexpr int32_t SkipAnswerStop = 2;

void StartEmptyTransfer() {
    TransferState& t = Engine.Transfer;
    t.PackedLeft = 0;
    t.OriginalSize = 0;
    t.Crc = 0xFFFFFFFFu;
}

void CloseSource() {
    CloseFile(Engine.SourceHandle);
    Engine.SourceHandle = InvalidHandle;
}

int FailFile(uint32_t status) {
    if (status != StatusOk) SetStatus(status);
    CloseSource();
    return 0;
}

// The encoder of the running add operation.
Encoder* OperationEncoder = nullptr;

// The host hears of every read of the source through its progress callback.
bool ReportRead(void*, const TransferState& transfer) { return TellProgress(transfer); }

// The local MS-DOS stamp of a directory's creation time.
uint32_t DirectoryStamp(const FindDataRecord& found) {
    return DosStampFromFileTime(found.CreationTime);
}

}  // namespace

void PrepareEntryHeader(uint8_t* header, uint8_t method, uint8_t fileType, uint32_t stamp, uint32_t attributes) {
    std::memset(header, 0, HeaderBufferSize);
    header[hdr::Method] = method;
    header[hdr::FileType] = fileType;
    PutU32(header + hdr::Stamp, stamp);
    PutU16(header + hdr::AccessMode, attributes & 0xFFFFu);
}

Encoder* HeldEncoder() { return OperationEncoder; }

int AllocateEncoderBuffers() {
    FreeEncoderBuffers();
    OperationEncoder = CreateEncoder();
    if (OperationEncoder != nullptr) return 1;
    SetStatus(StatusNoMemory);
    return 0;
}

void FreeEncoderBuffers() {
    DestroyEncoder(OperationEncoder);
    OperationEncoder = nullptr;
}

int SkipMissingPath(const char* sourcePath) {
    const auto& slot = Engine.Callbacks.SkipFileProc;
    if (slot.Proc == nullptr) {
        SetStatus(StatusFileError);
        return 0;
    }
    const int32_t answer = slot.Proc(slot.User, sourcePath);
    if (answer == SkipAnswerStop) {
        SetStatus(StatusCancelled);
        return 0;
    }
    return 1;  // skipped, whatever else the host answered
}

int AddPath(const char* sourcePath, const char* archiveName) {
    const uint32_t attributes = GetAttributes(sourcePath);
    if (attributes == InvalidAttributes) return SkipMissingPath(sourcePath);
    if (attributes & AttrDirectory) return AddDirectoryEntry(sourcePath, archiveName, attributes) ? 1 : 0;
    return AddFileEntry(sourcePath, archiveName, attributes);
}

int AddDirectoryEntry(const char* sourcePath, const char* archiveName, uint32_t attributes) {
    FindDataRecord found;
    if (!FindFileData(sourcePath, &found)) {
        const auto& slot = Engine.Callbacks.SkipFileProc;
        const int32_t answer = slot.Proc ? slot.Proc(slot.User, sourcePath) : 0;
        if (answer == SkipAnswerSkip) return 1;
        SetStatus(answer == SkipAnswerStop ? StatusCancelled : StatusFileError);
        return 0;
    }
    uint8_t header[HeaderBufferSize];
    PrepareEntryHeader(header, 0, FileTypeDirectory, DirectoryStamp(found), attributes);
    StartEmptyTransfer();
    char name[PathBufferSize];
    StripTrailingBackslash(archiveName, name);
    return WriteLocalHeader(header, name);
}

int StoreSourceFile(FileHandle source, FileHandle output, TransferState& t) {
    uint8_t* buffer = static_cast<uint8_t*>(EngineAlloc(StoreBufferSize));
    if (buffer == nullptr) {
        SetStatus(StatusNoMemory);
        return 0;
    }
    int ok = 1;
    if (SeekFile(source, 0, 0) < 0) {
        SetStatus(StatusFileError);
        ok = 0;
    }
    t.Crc = 0xFFFFFFFFu;
    t.BytesDone = 0;
    t.StepBytes = 0;
    while (ok) {
        const int32_t got = ReadBytes(buffer, StoreReadSize, source);
        if (got == 0) break;
        if (got < 0 || t.BytesDone > INT32_MAX - got) {  // a source that grew past 2 GiB
            SetStatus(StatusFileError);
            ok = 0;
            break;
        }
        t.Crc = UpdateCrc32(t.Crc, buffer, static_cast<size_t>(got));
        t.StepBytes = got;
        t.BytesDone += got;
        const int32_t written = WriteBytes(buffer, got, output);
        if (written != got) {
            SetStatus(written < 0 ? StatusFileError : StatusWriteShort);
            ok = 0;
        }
    }
    EngineFree(buffer);
    return ok;
}

int AddFileEntry(const char* sourcePath, const char* archiveName, uint32_t attributes) {
    Engine.SourceHandle = OpenFile(sourcePath, "rb");
    if (Engine.SourceHandle == InvalidHandle) {
        SetStatus(StatusFileError);
        return 0;
    }
    uint32_t stamp = 0;
    if (GetFileDosStamp(Engine.SourceHandle, &stamp) != 0) return FailFile(StatusFileError);
    uint8_t header[HeaderBufferSize];
    PrepareEntryHeader(header, 1, FileTypeBinary, stamp, attributes);
    StartEmptyTransfer();

    // Sizes and positions are 32-bit: a source of 2 GiB or more is refused.
    const int32_t size = GetFileLength(Engine.SourceHandle);
    if (size < 0) return FailFile(StatusFileError);
    if (size == 0) {
        header[hdr::Method] = 0;
        const int written = WriteLocalHeader(header, archiveName);
        CloseSource();
        return written;
    }

    const int32_t headerPosition = TellFile(Engine.OutputHandle);
    if (headerPosition < 0) return FailFile(StatusFileError);
    if (!WriteLocalHeader(header, archiveName)) return FailFile(StatusOk);
    const int32_t dataPosition = TellFile(Engine.OutputHandle);
    if (dataPosition < 0) return FailFile(StatusFileError);

    TransferState& t = Engine.Transfer;
    ClearTransferCounters(&t);
    t.StepBytes = 0;
    t.Crc = 0xFFFFFFFFu;
    t.OriginalSize = size;
    if (Engine.Compression.CompressionMethod != 0) {
        const uint32_t failure = EncodeSource(*OperationEncoder, Engine.SourceHandle,
                                              Engine.Compression.CompressionMethod, t,
                                              SinkToFile(Engine.OutputHandle), ReadObserver{ReportRead, nullptr});
        if (failure != StatusOk) return FailFile(failure);
    } else {
        t.Unpackable = 1;
    }

    // The entry records the bytes actually read, so a file that changed
    // while it was read still gives an entry that tests clean.
    bool stored = false;
    if (t.Unpackable == 1) {
        t.PackedLeft = 0;
        if (SeekFile(Engine.OutputHandle, dataPosition, 0) < 0) return FailFile(StatusFileError);
        if (!StoreSourceFile(Engine.SourceHandle, Engine.OutputHandle, t)) return FailFile(StatusOk);
        t.OriginalSize = t.BytesDone;
        t.PackedLeft = t.OriginalSize;
        header[hdr::Method] = 0;
        stored = true;
    } else {
        t.OriginalSize = t.BytesDone;
    }

    if (SeekFile(Engine.OutputHandle, headerPosition, 0) < 0) return FailFile(StatusFileError);
    if (!WriteLocalHeader(header, archiveName)) return FailFile(StatusOk);
    CloseSource();

    if (!stored) {
        if (SeekFile(Engine.OutputHandle, 0, 2) < 0) {
            SetStatus(StatusFileError);
            return 0;
        }
        return 1;
    }
    // Cut away whatever the abandoned compressed attempt wrote beyond the
    // stored copy.
    const int64_t end = static_cast<int64_t>(dataPosition) + t.PackedLeft;
    if (end > INT32_MAX || SeekFile(Engine.OutputHandle, static_cast<int32_t>(end), 0) < 0 ||
        !TruncateFile(Engine.OutputHandle)) {
        SetStatus(StatusFileError);
        return 0;
    }
    return 1;
}

}  // namespace arj
