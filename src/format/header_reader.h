// Reading one header that lies in memory: where its name and comment are and
// how long it is on disk.  Archives are outside input, so every field is
// checked against the bytes actually present before it is used.
#pragma once
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

struct HeaderView {
    const uint8_t* Bytes;   // the header, from its id
    int32_t BasicSize;      // 1..MaxBasicSize
    const char* Name;       // zero-terminated inside the basic header
    int32_t NameLength;
    const char* Comment;    // CommentLength bytes inside the basic header
    int32_t CommentLength;
};

// True when the bytes at data (available bytes from the id) are a header
// candidate: the id, a basic size of 1..MaxBasicSize and a matching CRC-32,
// all within the available bytes.
bool IsHeaderCandidate(const uint8_t* data, int32_t available);

// Locates the name and the comment of a header whose basic header lies
// entirely within available bytes.  False when the basic size is 0 or too
// large, the name starts outside the basic header, or the name is not
// terminated inside it.
bool ViewHeader(const uint8_t* data, int32_t available, HeaderView* view);

// The header's total length on disk: 10 + basic size + the extended-header
// chain.  The chain is followed in buffered (the bytes from the id, as far
// as they were read) and then in the file behind it, from headerPos.  A chain
// cut short by the end of the file ends there.  -1 when the total would not
// fit 32 bits.
int32_t MeasureHeaderLength(FileHandle file, int32_t headerPos, int32_t basicSize,
                            const uint8_t* buffered, int32_t bufferedLength);

}  // namespace arj
