/*
 * Changing a header's comment takes two steps: planning measures the stored header and works out
 * the new layout without altering it, then applying edits the same buffer in place. The plan holds
 * offsets into that buffer, so it must be applied to the bytes it was made from. The read helpers
 * fill the buffer and turn a failed plan into a status.
 */
#include "rewrite/header_rebuild.h"

#include <climits>
#include <cstring>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/header_reader.h"
#include "platform/crc32.h"
#include "platform/file_io.h"

namespace arj {

RebuildCheck PlanHeaderRebuild(const uint8_t* header, int32_t available, int32_t commentLength,
                               HeaderRebuild* plan) {
    HeaderView view;
    if (!ViewHeader(header, available, &view)) return RebuildCheck::Unreadable;
    const int32_t basicSize = view.BasicSize;
    // The CRC and the first extended size must have been read as well.
    if (available < basicSize + 10) return RebuildCheck::Unreadable;
    const uint8_t* basic = header + 4;
    const int32_t commentStart = static_cast<int32_t>(reinterpret_cast<const uint8_t*>(view.Comment) - basic);
    // A comment normally ends with its zero as the last basic byte; a header
    // that has bytes behind that zero keeps them, one that lacks the zero
    // gets one.
    int32_t trailingStart = commentStart + view.CommentLength;
    // With the comment at 40, 3 bytes long, and a basic size of 44, this steps from 43 past the
    // zero to 44, leaving no trailing bytes; a 5-byte comment then gives 40 + 5 + 1 + 0 = 46.
    if (trailingStart < basicSize) ++trailingStart;
    // Summed in 64 bits so that a huge comment length cannot wrap and pass the limit.
    const int64_t newBasic =
        static_cast<int64_t>(commentStart) + commentLength + 1 + (basicSize - trailingStart);
    if (commentLength < 0 || newBasic > MaxBasicSize) return RebuildCheck::TooLong;

    plan->OldBasicSize = basicSize;
    plan->NewBasicSize = static_cast<int32_t>(newBasic);
    plan->CommentLength = commentLength;
    plan->CommentStart = commentStart;
    plan->TrailingStart = trailingStart;
    plan->TrailingLength = basicSize - trailingStart;
    // Saved now because the rebuild moves the header's end and may overwrite this field.
    plan->FirstExtendedSize = GetU16(header + 8 + basicSize);
    return RebuildCheck::Ready;
}

int32_t ApplyHeaderRebuild(uint8_t* header, const HeaderRebuild& plan, const char* comment) {
    uint8_t* basic = header + 4;
    const int32_t commentEnd = plan.CommentStart + plan.CommentLength;
    // The trailing bytes move first: a longer comment overwrites their old place.
    std::memmove(basic + commentEnd + 1, basic + plan.TrailingStart, static_cast<size_t>(plan.TrailingLength));
    std::memcpy(basic + plan.CommentStart, comment, static_cast<size_t>(plan.CommentLength));
    basic[commentEnd] = 0;
    const int32_t basicSize = plan.NewBasicSize;
    PutU16(header + hdr::BasicSize, static_cast<uint32_t>(basicSize));
    // The CRC covers the basic bytes only, so it must follow every change to them.
    PutU32(header + 4 + basicSize, Crc32Of(basic, static_cast<size_t>(basicSize)));
    PutU16(header + 8 + basicSize, plan.FirstExtendedSize);
    return basicSize + 10;
}

int32_t ReadHeaderAt(const ArchiveFile& archive, int64_t pos, uint8_t* header) {
    std::memset(header, 0, HeaderBufferSize);
    // The seek takes a 32-bit position, so larger ones are refused before the cast.
    if (pos < 0 || pos > INT32_MAX || SeekFile(archive.Handle, static_cast<int32_t>(pos), 0) < 0) {
        SetStatus(StatusFileError);
        return -1;
    }
    // A short read is no failure here: the count lets the planner judge whether the whole frame
    // arrived.
    const int32_t got = ReadBytes(header, HeaderBufferSize, archive.Handle);
    if (got < 0) {
        SetStatus(StatusFileError);
        return -1;
    }
    return got;
}

int ReadAndPlanRebuild(const ArchiveFile& archive, int64_t pos, uint8_t* header, int32_t commentLength,
                       HeaderRebuild* plan) {
    const int32_t got = ReadHeaderAt(archive, pos, header);
    // ReadHeaderAt has already set the status.
    if (got < 0) return 0;
    switch (PlanHeaderRebuild(header, got, commentLength, plan)) {
        case RebuildCheck::Ready: return 1;
        case RebuildCheck::Unreadable: SetStatus(StatusFileError); return 0;
        case RebuildCheck::TooLong: SetStatus(StatusCommentTooLong); return 0;
    }
    return 0;
}

}  // namespace arj
