// The match copy shared by the decoders.
#pragma once
#include <cstdint>
#include <cstring>

namespace arj {

// The first part of a match that CopyMatch copies without looking at its
// length: most matches are shorter, and a copy loop's exit mispredicts on
// them.
constexpr uint32_t CopyMatchFirst = 40;
// Longest run past a match's end that CopyMatch may write: the first part
// of a match of one byte.
constexpr uint32_t CopyMatchOverrun = CopyMatchFirst - 1;

// The copies of matches closer than a word (CopyMatch), and the same out of
// line, for a loop whose registers these rare copies would otherwise take.
inline void CopyNearMatch(uint8_t* out, uint32_t distance, uint32_t length);
[[gnu::noinline]] inline void CopyNearMatchOutOfLine(uint8_t* out, uint32_t distance, uint32_t length) {
    CopyNearMatch(out, distance, length);
}

// Copies length bytes (at least 1) from distance bytes back to out, in
// increasing order, so that an overlapping match feeds on the bytes it has
// just written (distance 1 repeats the last byte).  It moves whole 8-byte
// words where it can, CopyMatchFirst bytes first where the distance allows,
// and may so write up to CopyMatchOverrun bytes past the match (the first
// part of a match of one byte; behind a longer one at most 15).  Those land
// in the window beyond the output position (or in its slack), where nothing
// is read before it is written again.
template <bool NearOutOfLine = false>
inline void CopyMatch(uint8_t* out, uint32_t distance, uint32_t length) {
    const uint8_t* from = out - distance;
    uint8_t* const end = out + length;
    if (distance >= CopyMatchFirst) {
        // The first part reads only bytes from before the match, so no load
        // waits on a store of this copy; beyond it every word read lies
        // wholly before the word being written.
        uint64_t word;
        std::memcpy(&word, from, sizeof word);
        std::memcpy(out, &word, sizeof word);
        std::memcpy(&word, from + 8, sizeof word);
        std::memcpy(out + 8, &word, sizeof word);
        std::memcpy(&word, from + 16, sizeof word);
        std::memcpy(out + 16, &word, sizeof word);
        std::memcpy(&word, from + 24, sizeof word);
        std::memcpy(out + 24, &word, sizeof word);
        std::memcpy(&word, from + 32, sizeof word);
        std::memcpy(out + 32, &word, sizeof word);
        static_assert(CopyMatchFirst == 5 * sizeof word, "the first part is five words");
        if (length > CopyMatchFirst) {
            // 16 bytes a step: at this distance they never overlap the
            // bytes being written, so a 64-bit build moves them as one; a
            // 32-bit one, without 16-byte registers, as two words loaded
            // before they are stored.
            from += CopyMatchFirst;
            out += CopyMatchFirst;
            do {
                if constexpr (sizeof(void*) == 8) {
                    uint8_t pair[16];
                    std::memcpy(pair, from, sizeof pair);
                    std::memcpy(out, pair, sizeof pair);
                } else {
                    uint64_t second;
                    std::memcpy(&word, from, sizeof word);
                    std::memcpy(&second, from + 8, sizeof second);
                    std::memcpy(out, &word, sizeof word);
                    std::memcpy(out + 8, &second, sizeof second);
                }
                from += 16;
                out += 16;
            } while (out < end);
        }
    } else if (distance >= sizeof(uint64_t)) {
        // Words read may overlap words this copy has just stored (whose
        // loads then wait for the stores), so copy no more than the match.
        do {
            uint64_t word;
            std::memcpy(&word, from, sizeof word);
            std::memcpy(out, &word, sizeof word);
            from += sizeof word;
            out += sizeof word;
        } while (out < end);
    } else {
        if constexpr (NearOutOfLine) {
            CopyNearMatchOutOfLine(out, distance, length);
        } else {
            CopyNearMatch(out, distance, length);
        }
    }
}

// CopyMatch for distances below a word, with the same overrun.
inline void CopyNearMatch(uint8_t* out, uint32_t distance, uint32_t length) {
    const uint8_t* from = out - distance;
    uint8_t* const end = out + length;
    if (distance == 1) {
        const uint64_t word = 0x0101010101010101ull * *from;
        for (uint32_t i = 0; i < CopyMatchFirst; i += sizeof word) std::memcpy(out + i, &word, sizeof word);
        if (length > CopyMatchFirst) {
            out += CopyMatchFirst;
            do {
                std::memcpy(out, &word, sizeof word);
                out += sizeof word;
            } while (out < end);
        }
    } else {
        do *out++ = *from++;
        while (out < end);
    }
}

}  // namespace arj
