// The match copy shared by the decoders.
#pragma once
#include <cstdint>
#include <cstring>

namespace arj {

// Longest run past a match's end that CopyMatch may write.
constexpr uint32_t CopyMatchOverrun = 7;

// Copies length bytes (at least 1) from distance bytes back to out, in
// increasing order, so that an overlapping match feeds on the bytes it has
// just written (distance 1 repeats the last byte).  It moves whole 8-byte
// words where it can and may then write up to CopyMatchOverrun bytes past
// the match.  Those land in the window beyond the output position (or in its
// slack), where nothing is read before it is written again.
inline void CopyMatch(uint8_t* out, uint32_t distance, uint32_t length) {
    const uint8_t* from = out - distance;
    uint8_t* const end = out + length;
    if (distance >= sizeof(uint64_t)) {
        // Every word read lies wholly before the word being written.
        do {
            uint64_t word;
            std::memcpy(&word, from, sizeof word);
            std::memcpy(out, &word, sizeof word);
            from += sizeof word;
            out += sizeof word;
        } while (out < end);
    } else if (distance == 1) {
        const uint64_t word = 0x0101010101010101ull * *from;
        do {
            std::memcpy(out, &word, sizeof word);
            out += sizeof word;
        } while (out < end);
    } else {
        do *out++ = *from++;
        while (out < end);
    }
}

}  // namespace arj
