// Method 4 archives for the decoding benchmarks.  The engine writes only
// methods 1-3 streams, so the benchmarks make their own method 4 stream of
// the data (greedy matches from hash chains, as a fast archiver would) and
// put it in place of the data of an entry the engine stored (method 0):
// the method, the compressed size and the header's CRC-32 change, the rest
// of the archive is the engine's own.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace benchm4 {

// Bits most significant first.
class BitOut {
public:
    void Put(uint32_t n, uint32_t value) {
        for (uint32_t i = n; i > 0; --i) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if ((value >> (i - 1)) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
            ++bits_;
        }
    }
    void Ones(uint32_t n) { Put(n, (1u << n) - 1); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bits_ = 0;
};

// k ones, a zero unless k is maxOnes, then baseBits + k bits of the value,
// for a number coded as 2^(baseBits + k) - 2^baseBits + v.
inline void PutPrefixed(BitOut& out, uint32_t number, uint32_t baseBits, uint32_t maxOnes) {
    uint32_t k = 0;
    while (k < maxOnes && number >= (1u << (baseBits + k + 1)) - (1u << baseBits)) ++k;
    out.Ones(k);
    if (k != maxOnes) out.Put(1, 0);
    out.Put(baseBits + k, number - ((1u << (baseBits + k)) - (1u << baseBits)));
}

inline std::vector<uint8_t> Method4Stream(const std::vector<uint8_t>& data) {
    constexpr uint32_t MaxDistance = 15872, MinLength = 3, MaxLength = 256, Depth = 16;
    constexpr uint32_t HashBits = 15;
    std::vector<int32_t> head(1u << HashBits, -1), chain(data.size(), -1);
    const auto hash = [&](size_t i) {
        return ((data[i] << 16 | data[i + 1] << 8 | data[i + 2]) * 2654435761u) >> (32 - HashBits);
    };
    const auto insert = [&](size_t i) {
        if (i + 2 >= data.size()) return;
        const uint32_t h = hash(i);
        chain[i] = head[h];
        head[h] = static_cast<int32_t>(i);
    };
    BitOut out;
    size_t i = 0;
    while (i < data.size()) {
        uint32_t bestLength = 0, bestDistance = 0;
        if (i + MinLength <= data.size()) {
            const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(MaxLength, data.size() - i));
            int32_t candidate = head[hash(i)];
            for (uint32_t n = 0; candidate >= 0 && n < Depth && i - candidate <= MaxDistance; ++n) {
                uint32_t length = 0;
                while (length < limit && data[candidate + length] == data[i + length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = static_cast<uint32_t>(i - candidate);
                }
                candidate = chain[candidate];
            }
        }
        if (bestLength >= MinLength) {
            PutPrefixed(out, bestLength - 2, 0, 7);
            PutPrefixed(out, bestDistance - 1, 9, 4);
            for (uint32_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            out.Put(1, 0);
            out.Put(8, data[i]);
            insert(i);
            ++i;
        }
    }
    return std::move(out.Bytes());
}

inline uint32_t HeaderCrc(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline uint32_t GetU16(const std::vector<uint8_t>& a, size_t at) { return a[at] | a[at + 1] << 8; }
inline uint32_t GetU32(const std::vector<uint8_t>& a, size_t at) {
    return a[at] | a[at + 1] << 8 | a[at + 2] << 16 | static_cast<uint32_t>(a[at + 3]) << 24;
}
inline void PutU32(std::vector<uint8_t>& a, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) a[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Turns stored, an archive whose first entry is data stored (method 0),
// into the same archive with that entry at method 4.  Empty on a layout it
// does not expect (extended headers, another method).
inline std::vector<uint8_t> StoredToMethod4(const std::vector<uint8_t>& stored, const std::vector<uint8_t>& data) {
    // Main header: id, size, basic header, CRC-32, no extended header.
    const size_t mainSize = GetU16(stored, 2);
    const size_t local = 4 + mainSize + 4 + 2;
    if (stored.size() < local + 4 || stored[local] != 0x60 || stored[local + 1] != 0xEA) return {};
    const size_t localSize = GetU16(stored, local + 2);
    const size_t dataStart = local + 4 + localSize + 4 + 2;
    if (GetU16(stored, dataStart - 2) != 0 || stored[local + 9] != 0 || GetU32(stored, local + 16) != data.size())
        return {};
    const std::vector<uint8_t> stream = Method4Stream(data);
    std::vector<uint8_t> archive(stored.begin(), stored.begin() + dataStart);
    archive[local + 9] = 4;
    PutU32(archive, local + 16, static_cast<uint32_t>(stream.size()));
    PutU32(archive, local + 4 + localSize, HeaderCrc(&archive[local + 4], localSize));
    archive.insert(archive.end(), stream.begin(), stream.end());
    archive.insert(archive.end(), stored.begin() + dataStart + data.size(), stored.end());
    return archive;
}

}  // namespace benchm4
