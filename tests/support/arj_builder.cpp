#include "support/arj_builder.h"

#include "support/little_endian.h"

namespace arjtest {

uint32_t Crc32(const uint8_t* data, size_t length) {
    // The bytewise rule, kept apart from the engine's table code.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

namespace {

void Push32(Bytes& b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

}  // namespace

Bytes MakeHeader(const EntrySpec& entry) {
    Bytes basic(entry.FirstHeaderSize < 30 ? 30 : entry.FirstHeaderSize, 0);
    basic[0] = entry.FirstHeaderSize;
    basic[1] = 11;
    basic[2] = entry.MinVersion;
    basic[3] = entry.HostSystem;
    basic[4] = entry.Flags;
    basic[5] = entry.Method;
    basic[6] = entry.FileType;
    Put32(basic, 8, entry.Stamp);
    const uint32_t size = static_cast<uint32_t>(entry.Data.size());
    Put32(basic, 12, entry.CompressedSize == 0xFFFFFFFFu ? size : entry.CompressedSize);
    Put32(basic, 16, entry.OriginalSize == 0xFFFFFFFFu ? size : entry.OriginalSize);
    Put32(basic, 20, entry.FileCrc == 0xFFFFFFFFu ? Crc32(entry.Data.data(), entry.Data.size()) : entry.FileCrc);
    Put16(basic, 26, entry.AccessMode);
    basic.resize(entry.FirstHeaderSize);
    basic.insert(basic.end(), entry.Name.begin(), entry.Name.end());
    if (entry.NameEnds) {
        basic.push_back(0);
        basic.insert(basic.end(), entry.Comment.begin(), entry.Comment.end());
        basic.push_back(0);
    }

    Bytes header = {0x60, 0xEA, 0, 0};
    Put16(header, 2, static_cast<uint32_t>(basic.size()));
    Append(header, basic);
    Push32(header, Crc32(basic.data(), basic.size()));
    for (const Bytes& ext : entry.Extended) {
        header.resize(header.size() + 2);
        Put16(header, header.size() - 2, static_cast<uint32_t>(ext.size()));
        Append(header, ext);
        Push32(header, Crc32(ext.data(), ext.size()));
    }
    header.push_back(0);
    header.push_back(0);
    return header;
}

Bytes MakeMainHeader(const std::string& name, const std::string& comment, uint8_t host) {
    EntrySpec entry;
    entry.Name = name;
    entry.Comment = comment;
    entry.FileType = 2;
    entry.HostSystem = host;
    entry.CompressedSize = 0;
    entry.OriginalSize = 0;
    entry.FileCrc = 0;
    return MakeHeader(entry);
}

EntrySpec Stored(const std::string& name, const Bytes& data) {
    EntrySpec entry;
    entry.Name = name;
    entry.Data = data;
    return entry;
}

EntrySpec Stored(const std::string& name, const std::string& data) { return Stored(name, Bytes(data.begin(), data.end())); }

Bytes MakeArchive(const std::vector<EntrySpec>& entries, const std::string& comment) {
    Bytes archive = MakeMainHeader("test.arj", comment);
    for (const EntrySpec& entry : entries) {
        Append(archive, MakeHeader(entry));
        Append(archive, entry.Data);
    }
    Append(archive, Bytes{0x60, 0xEA, 0, 0});
    return archive;
}

}  // namespace arjtest
