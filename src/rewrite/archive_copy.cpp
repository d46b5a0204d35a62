// Copying parts of the archive unchanged into the temporary file.  Entries
// are never decoded: their headers, times, CRCs and data move as bytes, so a
// rewrite costs one sequential copy whatever the methods are.  Positions are
// checked in 64 bits, so no stretch length can wrap and copy the wrong amount.
#include "rewrite/archive_copy.h"

#include <climits>

#include "core/engine_state.h"
#include "platform/file_io.h"

namespace arj {

namespace {

constexpr int32_t LeadingPiece = 6000;
constexpr int32_t StretchPiece = 16000;
uint8_t StretchBuffer[StretchPiece];

// The smallest header: id, basic size, CRC, the first extended size, and at
// least one basic byte.
constexpr int32_t MinHeaderLength = 11;

}  // namespace

int WriteOutput(FileHandle output, const void* bytes, int32_t count, uint32_t failureStatus) {
    if (WriteBytes(bytes, count, output) != count) {
        SetStatus(failureStatus);
        return 0;
    }
    return 1;
}

int CopyArchiveRange(const ArchiveFile& archive, FileHandle output, int64_t offset, int64_t length, uint8_t* buffer,
                     int32_t size) {
    const bool toEnd = length == -1;
    if (offset < 0 || offset > INT32_MAX || (!toEnd && (length < 0 || offset + length > INT32_MAX)) ||
        SeekFile(archive.Handle, static_cast<int32_t>(offset), 0) < 0) {
        SetStatus(StatusFileError);
        return 0;
    }
    while (toEnd || length > 0) {
        const int32_t want = !toEnd && length < size ? static_cast<int32_t>(length) : size;
        const int32_t got = ReadBytes(buffer, want, archive.Handle);
        if (got < 0 || (!toEnd && got < want)) {
            SetStatus(StatusFileError);
            return 0;
        }
        if (got == 0) break;  // the end of the file, when copying to it
        if (!WriteOutput(output, buffer, got, StatusWriteShort)) return 0;
        if (!toEnd) length -= got;
    }
    return 1;
}

int CopyLeadingPart(const ArchiveFile& archive, FileHandle output) {
    const int64_t length = static_cast<int64_t>(archive.MainHeaderPos) + archive.MainHeaderLength;
    if (archive.MainHeaderPos < 0 || archive.MainHeaderLength <= 0) {
        SetStatus(StatusFileError);
        return 0;
    }
    return CopyArchiveRange(archive, output, 0, length, StretchBuffer, LeadingPiece);
}

int CopyArchiveStretch(const ArchiveFile& archive, FileHandle output, int64_t offset, int64_t length) {
    return CopyArchiveRange(archive, output, offset, length, StretchBuffer, StretchPiece);
}

int64_t EntryStretchLength(const ArcFileItem& item) {
    if (item.HeaderLength < MinHeaderLength) return -1;
    return static_cast<int64_t>(item.HeaderLength) + static_cast<uint32_t>(item.CompressedSize);
}

int CopyEntryStretch(const ArchiveFile& archive, FileHandle output, const ArcFileItem& item) {
    const int64_t length = EntryStretchLength(item);
    if (length < 0 || item.HeaderPos > static_cast<uint64_t>(INT32_MAX)) {
        SetStatus(StatusFileError);
        return 0;
    }
    return CopyArchiveStretch(archive, output, static_cast<int64_t>(item.HeaderPos), length);
}

}  // namespace arj
