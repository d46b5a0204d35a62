/*
 * Turns one path into an archive entry at output's current position, or skips it, as its
 * attributes and the host's answers decide. A file with data gets its header twice: a provisional
 * one that reserves the space, then the final one over it once the data is written and the method
 * known. Engine.Transfer carries the counts, the CRC and the choice between compressed and stored
 * data from step to step. AllocateEncoderBuffers must have succeeded before a file is added with a
 * non-zero compression method. StartChangeWatch and EndChangeWatch bracket an operation, so that
 * sources changed during it show in its final status.
 */
#include "rewrite/add_file.h"

#include <cstring>

#include "encode/encoder.h"
#include "encode/segment_encoder.h"
#include "core/engine_state.h"
#include "core/progress.h"
#include "format/arj_format.h"
#include "format/header_writer.h"
#include "platform/allocator.h"
#include "platform/crc32.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "rewrite/add_threads.h"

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

// Ends the adding of a file that failed: sets status (unless StatusOk, when
// the failure set its own) and closes the source.  Returns 0.
int FailFile(uint32_t status, FileHandle source) {
    if (status != StatusOk) SetStatus(status);
    CloseFile(source);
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

// Frees an encoder still held first, so that a repeated call replaces it rather than leaking it.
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

// With a callback only the answer 2 stops; 0, 1 or 7 all skip the path. AddDirectoryEntry is
// stricter: there 0 ends the operation with StatusFileError.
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

namespace {

int32_t ChangedSources = 0;

}  // namespace

bool IsAddableFile(const char* sourcePath) { return IsRegularFile(sourcePath) != 0; }

void ReportChangedSource() {
    ++ChangedSources;
    const auto& slot = Engine.Callbacks.WarningProc;
    if (slot.Proc != nullptr) slot.Proc(slot.User);
}

void StartChangeWatch() { ChangedSources = 0; }

// An earlier failure keeps its status, and the count returns to zero either way so that it does
// not carry over into the next operation.
void EndChangeWatch() {
    if (ChangedSources > 0 && Status() == StatusOk) SetStatus(StatusSourceChanged);
    ChangedSources = 0;
}

// Needs source still open, as it asks the handle again. If 1000 bytes were read of a 1000-byte
// file that has since grown to 1200, bytesRead matches but after.Size does not, so the answer is
// true. When the identity cannot be read, no change is claimed.
bool SourceChangedDuringRead(FileHandle source, const FileIdentity& before, int64_t bytesRead) {
    FileIdentity after;
    if (!GetHandleIdentity(source, &after)) return false;
    return bytesRead != before.Size || after.Size != before.Size || after.WriteTime != before.WriteTime;
}

uint32_t SourceAttributes(const char* sourcePath) {
    return std::strpbrk(sourcePath, "*?") != nullptr ? InvalidAttributes : GetAttributes(sourcePath);
}

int AddPath(FileHandle output, const char* sourcePath, const char* archiveName) {
    const uint32_t attributes = SourceAttributes(sourcePath);
    if (attributes == InvalidAttributes) return SkipMissingPath(sourcePath);
    if (attributes & AttrDirectory) return AddDirectoryEntry(output, sourcePath, archiveName, attributes) ? 1 : 0;
    if (!IsAddableFile(sourcePath)) return SkipMissingPath(sourcePath);
    return AddFileEntry(output, sourcePath, archiveName, attributes);
}

int AddDirectoryEntry(FileHandle output, const char* sourcePath, const char* archiveName, uint32_t attributes) {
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
    return WriteLocalHeader(output, header, name);
}

int StoreSourceFile(FileHandle source, FileHandle output, TransferState& t) {
    uint8_t* buffer = static_cast<uint8_t*>(EngineAlloc(StoreBufferSize));
    if (buffer == nullptr) {
        SetStatus(StatusNoMemory);
        return 0;
    }
    int ok = 1;
    // A compression attempt may already have read the source, so the copy rewinds it and starts
    // the CRC and the count afresh.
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
        // Tested by subtraction before BytesDone grows, because the sum itself could overflow:
        // with got at 32512 the copy fails once BytesDone exceeds 2147451135. A negative got is
        // caught first, so the subtraction cannot overflow either.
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

int AddFileEntry(FileHandle output, const char* sourcePath, const char* archiveName, uint32_t attributes) {
    // A file that exists but cannot be opened ends the operation; unlike a missing one, it is not
    // put to SkipFileProc.
    const FileHandle source = OpenFile(sourcePath, "rb");
    if (source == InvalidHandle) {
        SetStatus(StatusFileError);
        return 0;
    }
    uint32_t stamp = 0;
    if (GetFileDosStamp(source, &stamp) != 0) return FailFile(StatusFileError, source);
    // The file as it is before the first read, to tell a change during it.
    FileIdentity before;
    const bool watched = GetHandleIdentity(source, &before) != 0;
    uint8_t header[HeaderBufferSize];
    PrepareEntryHeader(header, 1, FileTypeBinary, stamp, attributes);
    StartEmptyTransfer();

    // Sizes and positions are 32-bit: a source of 2 GiB or more is refused.
    const int32_t size = GetFileLength(source);
    if (size < 0) return FailFile(StatusFileError, source);
    // An empty file has no data to compress, so its one header, with method 0, is final and not
    // rewritten.
    if (size == 0) {
        header[hdr::Method] = 0;
        const int written = WriteLocalHeader(output, header, archiveName);
        CloseFile(source);
        return written;
    }

    // Remembered because the header is written here again after the data; both writes pass the
    // same name, as a longer second header would run over the start of the data.
    const int32_t headerPosition = TellFile(output);
    if (headerPosition < 0) return FailFile(StatusFileError, source);
    if (!WriteLocalHeader(output, header, archiveName)) return FailFile(StatusOk, source);
    const int32_t dataPosition = TellFile(output);
    if (dataPosition < 0) return FailFile(StatusFileError, source);

    TransferState& t = Engine.Transfer;
    ClearTransferCounters(&t);
    t.StepBytes = 0;
    t.Crc = 0xFFFFFFFFu;
    t.OriginalSize = size;
    // Method 0 goes the same way as data that compression does not pay for: Unpackable leads to
    // the stored copy below.
    if (Engine.Compression.CompressionMethod != 0) {
        const int32_t method = Engine.Compression.CompressionMethod;
        const ReadObserver observer{ReportRead, nullptr};
        // In segmented compression a large file is compressed on the add
        // threads, into the stream one thread gives.
        const uint32_t failure =
            SegmentedSetting()
                ? EncodeSegmented(*OperationEncoder, source, method, t, SinkToFile(output), observer, AddThreadCount())
                : EncodeSource(*OperationEncoder, source, method, t, SinkToFile(output), observer);
        if (failure != StatusOk) return FailFile(failure, source);
    } else {
        t.Unpackable = 1;
    }

    // The entry records the bytes actually read, so a file that changed
    // while it was read still gives an entry that tests clean.
    bool stored = false;
    if (t.Unpackable == 1) {
        t.PackedLeft = 0;
        // The stored copy overwrites the abandoned compressed bytes from dataPosition on;
        // StoreSourceFile resets BytesDone, so it counts this copy alone.
        if (SeekFile(output, dataPosition, 0) < 0) return FailFile(StatusFileError, source);
        if (!StoreSourceFile(source, output, t)) return FailFile(StatusOk, source);
        t.OriginalSize = t.BytesDone;
        t.PackedLeft = t.OriginalSize;
        header[hdr::Method] = 0;
        stored = true;
    } else {
        t.OriginalSize = t.BytesDone;
    }

    if (SeekFile(output, headerPosition, 0) < 0) return FailFile(StatusFileError, source);
    if (!WriteLocalHeader(output, header, archiveName)) return FailFile(StatusOk, source);
    // Checked while the source is still open, but the host hears of it only after the close, so
    // its callback runs when this function no longer holds the file.
    const bool changed = watched && SourceChangedDuringRead(source, before, t.BytesDone);
    CloseFile(source);
    if (changed) ReportChangedSource();

    if (!stored) {
        // Rewriting the header left the position right behind it, so output moves on to its end,
        // where the compressed data stops.
        if (SeekFile(output, 0, 2) < 0) {
            SetStatus(StatusFileError);
            return 0;
        }
        return 1;
    }
    // Cut away whatever the abandoned compressed attempt wrote beyond the
    // stored copy.
    const int64_t end = static_cast<int64_t>(dataPosition) + t.PackedLeft;
    // The sum is 64-bit so that it can pass the limit without wrapping: 2000000000 + 200000000 =
    // 2200000000 is above 2147483647 and fails. The seek comes before TruncateFile, which is given
    // no length, and leaves output right behind the entry.
    if (end > INT32_MAX || SeekFile(output, static_cast<int32_t>(end), 0) < 0 || !TruncateFile(output)) {
        SetStatus(StatusFileError);
        return 0;
    }
    return 1;
}

}  // namespace arj
