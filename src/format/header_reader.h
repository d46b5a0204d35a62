// Reading one header that lies in memory: whether it is sound, where its
// name and comment are, its fixed fields, and its length with the
// extended-header chain behind it.  Archives are outside input, so every
// field is checked against the bytes actually present before it is used.
//
// Nothing here touches a file or the engine's state: the stub program and
// arjx compile this reader into themselves, so all three read a header by
// the same rules.  The file-bound measuring of a header lies in
// header_length.h.
#pragma once
#include <cstdint>

#include "format/arj_format.h"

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

// True when the candidate at data (at least hdr::FileType + 1 bytes) is a
// main header: its file type byte lies inside its basic header and says so.
inline bool IsMainHeader(const uint8_t* data) {
    return GetU16(data + hdr::BasicSize) > hdr::FileType - 4 && data[hdr::FileType] == FileTypeMain;
}

// Locates the name and the comment of a header whose basic header lies
// entirely within available bytes.  False when the basic size is 0 or too
// large, the name starts outside the basic header, or the name is not
// terminated inside it.
bool ViewHeader(const uint8_t* data, int32_t available, HeaderView* view);

// How a walk through the entries takes the header at its position.
enum class HeaderCheck {
    Sound,    // an entry: the id, a basic size of 1..MaxBasicSize, its CRC-32
              // and a name terminated inside the basic header
    End,      // the end marker: the id with a basic size of 0
    Damaged,  // a wrong id or size, a wrong CRC-32, or no name
    Cut,      // the bytes end before the basic header's CRC-32
};

// Checks the header at data (available bytes from the id) as the entry
// walk does, and views it when it is sound.
HeaderCheck CheckEntryHeader(const uint8_t* data, int32_t available, HeaderView* view);

// The fixed fields of a header, at their offsets from the id.
struct HeaderFields {
    uint8_t MinVersion;
    uint8_t HostSystem;
    uint8_t Flags;
    uint8_t Method;     // local headers
    uint8_t FileType;
    uint32_t Stamp;     // a DOS stamp, or a UNIX host's seconds since 1970
    uint32_t CompressedSize;
    uint32_t OriginalSize;
    uint32_t FileCrc;
    uint32_t AccessMode;  // DOS attributes, or a UNIX host's permission bits
};

// The bytes from the id that hold every fixed field.
constexpr int32_t HeaderFieldsEnd = hdr::AccessMode + 2;

// Reads the fixed fields at their offsets whatever the basic size: a basic
// header shorter than them lends them the bytes behind it (its CRC-32, the
// chain, the data), as the archive scan reads them.  data holds at least
// HeaderFieldsEnd bytes, those past the end of the file as zeros.  (Inline:
// the stub program is built for size and takes the fields apart where it
// reads them.)
inline HeaderFields ReadHeaderFields(const uint8_t* data) {
    HeaderFields fields;
    fields.MinVersion = data[hdr::MinVersion];
    fields.HostSystem = data[hdr::HostSystem];
    fields.Flags = data[hdr::Flags];
    fields.Method = data[hdr::Method];
    fields.FileType = data[hdr::FileType];
    fields.Stamp = GetU32(data + hdr::Stamp);
    fields.CompressedSize = GetU32(data + hdr::CompressedSize);
    fields.OriginalSize = GetU32(data + hdr::OriginalSize);
    fields.FileCrc = GetU32(data + hdr::FileCrc);
    fields.AccessMode = GetU16(data + hdr::AccessMode);
    return fields;
}

// Reads the two bytes of a size that lie offset bytes from the header's id;
// false when the bytes end before them (the chain then ends there).
using ChainSizeReader = bool (*)(void* context, uint32_t offset, uint8_t* size);

// The header's total length: 10 + basic size + the extended-header chain,
// whose sizes readSize reads.  -1 when the length would pass limit
// (0..INT32_MAX: what is left of the 2 GiB an archive may hold behind the
// header's position).  Each extended header moves on by at least 7 bytes
// and readSize ends at the end of the bytes, so the walk always ends.
int32_t WalkHeaderLength(int32_t basicSize, int32_t limit, ChainSizeReader readSize, void* context);

}  // namespace arj
