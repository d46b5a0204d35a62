// The ARJ on-disk layout: one place for the format's constants and offsets.
//
// Every header, main or local, is framed the same way:
//   id 0x60 0xEA | basic size (2) | basic header (basic size bytes) |
//   CRC-32 of the basic header (4) | extended headers, each "size (2),
//   bytes, CRC-32 (4)", ended by a size of 0.
// The basic header opens with the first header size (the bytes up to the
// name); the name and the comment, both zero-terminated, close it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace arj {

constexpr uint8_t HeaderIdLow = 0x60;
constexpr uint8_t HeaderIdHigh = 0xEA;
constexpr int32_t MaxBasicSize = 2600;
// A basic header of MaxBasicSize with its frame and the first extended size.
constexpr int32_t HeaderBufferSize = 4 + MaxBasicSize + 4 + 2 + 24;  // 2634
static_assert(HeaderBufferSize == 2634, "header buffer holds the largest header");
constexpr int32_t FirstHeaderSizeWritten = 30;
// The main header is looked for within this many leading bytes (a
// self-extracting program may stand in front of the archive).
constexpr int32_t HeaderSearchWindow = 92160;
constexpr int32_t MaxCommentLength = 2048;
// Comment buffers get this much room beyond the comment itself.
constexpr int32_t CommentSlack = 255;

// Offsets inside a header, counted from the id.
namespace hdr {
constexpr int BasicSize = 2;
constexpr int FirstHeaderSize = 4;
constexpr int ArchiverVersion = 5;
constexpr int MinVersion = 6;
constexpr int HostSystem = 7;
constexpr int Flags = 8;
constexpr int Method = 9;          // local headers
constexpr int SecurityVersion = 9; // main header
constexpr int FileType = 10;
constexpr int Stamp = 12;          // local: modification; main: creation
constexpr int MainModified = 16;
constexpr int CompressedSize = 16;
constexpr int OriginalSize = 20;
constexpr int FileCrc = 24;
constexpr int FilespecPosition = 28;  // local: where the last component starts in the name
constexpr int AccessMode = 30;
constexpr int FirstChapter = 32;   // local: the first chapter the entry belongs to
constexpr int LastChapter = 33;    // local: the last one; main: the archive's current chapter
constexpr int Name = 34;           // where the engine's own headers put it
// Local headers of a piece that goes on from the previous volume, whose
// first header size is at least 34: where in the file the piece starts.
constexpr int PiecePosition = 34;
}  // namespace hdr

constexpr uint8_t FileTypeBinary = 0;
constexpr uint8_t FileTypeMain = 2;
constexpr uint8_t FileTypeDirectory = 3;
constexpr uint8_t FileTypeChapterLabel = 5;
constexpr uint8_t FlagGarbled = 0x01;
// Main header: the set goes on in the next volume.  Local header: the
// entry's file goes on in the next volume.
constexpr uint8_t FlagVolume = 0x04;
// Local header: the entry goes on from the previous volume.
constexpr uint8_t FlagGoesOnFrom = 0x08;
constexpr uint8_t HostMsDos = 0;
constexpr uint8_t HostUnix = 2;
constexpr uint8_t HostWin95 = 10;

// The end-of-archive marker: an id with a basic size of 0.
extern const uint8_t EndMarker[4];

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

}  // namespace arj
