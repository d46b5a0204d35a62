// Rebuilding a header around a new comment.  A comment sits inside the basic
// header, so changing it changes the basic size and the header CRC; every
// other byte of the header (the fields, the name, the extended headers that
// follow) stays as stored.
#pragma once
#include <cstdint>

#include "format/archive_file.h"

namespace arj {

// Where a header's parts lie, and the basic size it gets with the new comment.
struct HeaderRebuild {
    int32_t OldBasicSize;
    int32_t NewBasicSize;
    int32_t CommentLength;     // the new comment's bytes, without its zero
    int32_t CommentStart;      // offset in the basic header, just after the name's zero
    int32_t TrailingStart;     // basic bytes behind the old comment's zero, if any
    int32_t TrailingLength;
    uint16_t FirstExtendedSize;
};

enum class RebuildCheck {
    Ready,
    Unreadable,  // the bytes are not a header of which the whole frame was read
    TooLong,     // with the new comment the basic header would pass 2,600 bytes
};

// Plans the rebuild of the header at header (available bytes read from its
// id) with a comment of commentLength bytes.
RebuildCheck PlanHeaderRebuild(const uint8_t* header, int32_t available, int32_t commentLength,
                               HeaderRebuild* plan);

// Rebuilds the header in place (header is a HeaderBufferSize buffer): the
// comment (plan.CommentLength bytes, no zero among them) and its zero take
// the old comment's place, bytes that followed the old comment's zero inside
// the basic header move behind it, then the new basic size, the CRC and the
// old first extended-header size.  Returns the rebuilt length, 10 + the new
// basic size.
int32_t ApplyHeaderRebuild(uint8_t* header, const HeaderRebuild& plan, const char* comment);

// Reads the header at pos of archive (open) into header (HeaderBufferSize
// bytes; what lies beyond the end of the file reads as zeros).  Returns the
// bytes read, or -1 with StatusFileError.
int32_t ReadHeaderAt(const ArchiveFile& archive, int64_t pos, uint8_t* header);

// ReadHeaderAt, then PlanHeaderRebuild for a comment of commentLength bytes.
// 1, or 0 with the status set: StatusFileError when the header cannot be
// read or is no header, StatusCommentTooLong when the new comment would make
// it too long.
int ReadAndPlanRebuild(const ArchiveFile& archive, int64_t pos, uint8_t* header, int32_t commentLength,
                       HeaderRebuild* plan);

}  // namespace arj
