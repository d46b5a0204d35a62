#include "format/header_reader.h"

#include "platform/crc32.h"

namespace arj {

namespace {

// The first zero in [from, end), or end.  A loop rather than memchr: the
// stub program, which compiles this reader, carries no C runtime, and the
// names and comments it passes over are short.
const char* FindZero(const char* from, const char* end) {
    while (from < end && *from != 0) ++from;
    return from;
}

}  // namespace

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
    const char* nameZero = FindZero(name, end);
    if (nameZero == end) return false;
    // The comment normally ends with its own zero as the last basic byte; a
    // header that lacks it gets the bytes up to the end of its basic header.
    const char* comment = nameZero + 1;
    const char* commentEnd = FindZero(comment, end);
    view->Bytes = data;
    view->BasicSize = basicSize;
    view->Name = name;
    view->NameLength = static_cast<int32_t>(nameZero - name);
    view->Comment = comment;
    view->CommentLength = static_cast<int32_t>(commentEnd - comment);
    return true;
}

HeaderCheck CheckEntryHeader(const uint8_t* data, int32_t available, HeaderView* view) {
    if (available < 4) return HeaderCheck::Cut;
    const int32_t basicSize = GetU16(data + hdr::BasicSize);
    const bool id = data[0] == HeaderIdLow && data[1] == HeaderIdHigh;
    if (id && basicSize == 0) return HeaderCheck::End;
    if (!id || basicSize > MaxBasicSize) return HeaderCheck::Damaged;
    // A header cut off before its CRC is a cut archive, not a damaged one.
    if (available < 4 + basicSize + 4) return HeaderCheck::Cut;
    if (!IsHeaderCandidate(data, available) || !ViewHeader(data, available, view)) return HeaderCheck::Damaged;
    return HeaderCheck::Sound;
}

int32_t WalkHeaderLength(int32_t basicSize, int32_t limit, ChainSizeReader readSize, void* context) {
    // Offset of the first extended size: id, size, basic header, CRC.  The
    // offsets stay below 2^32: each step starts at most at limit and adds at
    // most 2 + 65535 + 4.
    uint32_t offset = 4 + static_cast<uint32_t>(basicSize) + 4;
    const uint32_t last = static_cast<uint32_t>(limit);
    uint8_t size[2];
    while (readSize(context, offset, size) && GetU16(size) != 0) {
        offset += 2 + GetU16(size) + 4;
        if (offset > last) return -1;
    }
    offset += 2;
    return offset > last ? -1 : static_cast<int32_t>(offset);
}

}  // namespace arj
