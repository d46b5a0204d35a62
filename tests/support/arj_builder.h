// Builds ARJ archives byte by byte for tests: well-formed ones, and ones
// with exactly the fault a test wants to show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace arjtest {

using Bytes = std::vector<uint8_t>;

struct EntrySpec {
    std::string Name;           // stored bytes, as they go into the header
    std::string Comment;
    uint8_t HostSystem = 0;
    uint8_t Method = 0;
    uint8_t FileType = 0;
    uint8_t Flags = 0;
    uint8_t MinVersion = 2;
    uint32_t Stamp = 0x5d977529;
    uint16_t AccessMode = 0x20;
    uint32_t CompressedSize = 0xFFFFFFFFu;  // default: Data.size()
    uint32_t OriginalSize = 0xFFFFFFFFu;    // default: Data.size()
    uint32_t FileCrc = 0xFFFFFFFFu;         // default: CRC of Data
    uint8_t FirstHeaderSize = 30;
    // False: the basic header ends with the name's last byte, without the
    // name's zero and the comment.
    bool NameEnds = true;
    std::vector<Bytes> Extended;            // extended headers
    Bytes Data;                             // bytes that follow the header
};

// A stored entry (method 0) named name holding data, every other field its default.
EntrySpec Stored(const std::string& name, const Bytes& data);
EntrySpec Stored(const std::string& name, const std::string& data);

// One header (main or local) with its CRC and extended-header chain.
Bytes MakeHeader(const EntrySpec& entry);
// A main header (file type 2) for an archive named name with a comment.
Bytes MakeMainHeader(const std::string& name, const std::string& comment = "", uint8_t host = 0);
// Main header, each entry's header and data, end marker.
Bytes MakeArchive(const std::vector<EntrySpec>& entries, const std::string& comment = "");

void Append(Bytes& to, const Bytes& more);
uint32_t Crc32(const uint8_t* data, size_t length);

}  // namespace arjtest
