#include "format/header_reader.h"

#include <cstring>

#include "format/arj_format.h"
#include "platform/crc32.h"

namespace arj {

bool IsHeaderCandidate(const uint8_t* data, int32_t available) {
    if (available < 4 || data[0] != HeaderIdLow || data[1] != HeaderIdHigh) return false;
    const int32_t basicSize = GetU16(data + hdr::BasicSize);
    if (basicSize < 1 || basicSize > MaxBasicSize) return false;
    // A candidate near the end of what was read must carry its CRC within it.
    if (available < 4 + basicSize + 4) return false;
    return Crc32Of(data + 4, static_cast<size_t>(basicSize)) == GetU32(data + 4 + basicSize);
}

bool ViewHeader(const uint8_t* data, int32_t available, HeaderView* view) {
    if (available < 5) return false;
    const int32_t basicSize = GetU16(data + hdr::BasicSize);
    if (basicSize < 1 || basicSize > MaxBasicSize || available < 4 + basicSize) return false;
    const uint8_t* basic = data + 4;
    const int32_t nameStart = basic[0];  // the first header size
    if (nameStart >= basicSize) return false;
    const char* name = reinterpret_cast<const char*>(basic + nameStart);
    const char* end = reinterpret_cast<const char*>(basic + basicSize);
    const char* nameZero = static_cast<const char*>(std::memchr(name, 0, static_cast<size_t>(end - name)));
    if (nameZero == nullptr) return false;
    // The comment normally ends with its own zero as the last basic byte; a
    // header that lacks it gets the bytes up to the end of its basic header.
    const char* comment = nameZero + 1;
    const char* commentZero = static_cast<const char*>(std::memchr(comment, 0, static_cast<size_t>(end - comment)));
    const char* commentEnd = commentZero ? commentZero : end;
    view->Bytes = data;
    view->BasicSize = basicSize;
    view->Name = name;
    view->NameLength = static_cast<int32_t>(nameZero - name);
    view->Comment = comment;
    view->CommentLength = static_cast<int32_t>(commentEnd - comment);
    return true;
}

namespace {

// The 16-bit size stored at offset within the header; read from the buffer
// when present there, else from the file.  False at the end of the file.
bool ReadChainSize(FileHandle file, int32_t headerPos, int64_t offset, const uint8_t* buffered,
                   int32_t bufferedLength, uint32_t* size) {
    if (offset + 2 <= bufferedLength) {
        *size = GetU16(buffered + offset);
        return true;
    }
    if (file == InvalidHandle || headerPos + offset > INT32_MAX - 2) return false;
    uint8_t bytes[2];
    if (SeekFile(file, static_cast<int32_t>(headerPos + offset), 0) < 0) return false;
    if (ReadBytes(bytes, 2, file) != 2) return false;
    *size = GetU16(bytes);
    return true;
}

}  // namespace

int32_t MeasureHeaderLength(FileHandle file, int32_t headerPos, int32_t basicSize,
                            const uint8_t* buffered, int32_t bufferedLength) {
    // Offset of the first extended size: id, size, basic header, CRC.
    int64_t offset = 4 + static_cast<int64_t>(basicSize) + 4;
    uint32_t size = 0;
    // Each extended header moves forward by at least 7 bytes, and the chain
    // ends at the end of the file, so the walk always ends.
    while (ReadChainSize(file, headerPos, offset, buffered, bufferedLength, &size) && size != 0) {
        offset += 2 + static_cast<int64_t>(size) + 4;
        if (headerPos + offset > INT32_MAX) return -1;
    }
    offset += 2;
    return headerPos + offset > INT32_MAX ? -1 : static_cast<int32_t>(offset);
}

}  // namespace arj
