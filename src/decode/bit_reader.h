// The decoders' input: the compressed bytes of the current entry, most
// significant bit first.  Past them the buffer fills with zero bits, so that
// a decoder may look ahead of its last code without a test; taking any of
// those bits is a fault of the stream (ReadPastData tells).
//
// The bits wait in a buffer of the machine's word (BitWord: 64 bits on a
// 64-bit build, 32 on a 32-bit one, so that its shifts stay single
// instructions in registers), left-aligned: its top bit is the next unread
// bit of the stream.  While the decoder's InputBuffer still holds a word of
// the entry, a refill is one unaligned big-endian load and three
// operations, as in libdeflate; near the end of the buffer or of the entry
// it goes byte by byte (a new block of InputBufferSize bytes is read from the decoder's
// source when the buffer is used up, unless the whole entry was handed over
// in memory); once PackedLeft bytes have been taken, or the source has ended
// early, it feeds zeros and counts them.  After RefillBits at least
// RefilledBits are valid (56, or 24 with a 32-bit word) and at most one
// less than the word, so that a shift by the count stays defined.  A
// method 1-3 item takes at most 16 + 16 + 15 bits and a method 4 item at
// most 31, so with the 32-bit word the decoders refill between the parts of
// an item (see ItemsSplit).
//
// Bits below BitCount are either zero or already the true next bits of
// *Next (a whole-word refill loads a little more than it counts), so OR-ing
// the same byte in again at the same place changes nothing.
//
// A decoder keeps its cursor in a local variable and hands it by value to
// the slow paths (which return it), so that it lives in registers; the
// slow paths also take the decoder whose input they read, the one pointer
// the decoding keeps beside the cursor.
//
// The end of the data: every bit a valid stream takes lies inside its
// compressed bytes (the encoder pads its last byte with zeros), so the
// margin left for the look-ahead is exactly the bits loaded but not taken:
// a decoder may look at the fed zeros, never take one.  The zeros fed are
// counted in Decoder::ZeroBits; the bits taken past the data are then
// ZeroBits - BitCount, since the valid bits at the top of the buffer are
// the last ones fed.  The decoders test this at each window's end, before
// the window is handed on, and at the entry's end, so that an entry whose
// header claims more than its data encode fails after at most one window
// of work, and nothing decoded from the zeros is written.
#pragma once
#include <cstdint>
#include <cstring>

#include "decode/decoder.h"

namespace arj {

// The bit buffer's word and its width.
using BitWord = std::uintptr_t;
constexpr uint32_t BitWordBits = 8 * sizeof(BitWord);
static_assert(BitWordBits == 32 || BitWordBits == 64, "a 32- or 64-bit machine word");
// RefillBits leaves at least this many valid bits.
constexpr uint32_t RefilledBits = BitWordBits - 8;
// True when one refill cannot serve a whole item (a 32-bit word): the
// decoders then refill between its parts.
constexpr bool ItemsSplit = RefilledBits < 31;

struct BitCursor {
    BitWord Bits;          // left-aligned look-ahead
    uint32_t BitCount;     // valid bits at the top of Bits
    const uint8_t* Next;   // next unread byte in InputBuffer (or the held bytes)
    const uint8_t* Limit;  // end of this entry's bytes there
};

// Starts reading the entry BeginEntry set up: its transfer's PackedLeft is
// the compressed size.  Returns the cursor with its first bits loaded.
BitCursor InitBitReader(Decoder& d);
// Gives the bytes read ahead but not taken back to the transfer's
// PackedLeft, so that it counts exactly the entry's bytes that the decoder
// never took.
void FinishBitReader(Decoder& d, BitCursor c);

// The byte-by-byte refill.  A failed read of the source sets the decoder's
// status to StatusFileError; the decoder then sees zeros and stops at its
// next status check.
BitCursor RefillBitsSlow(Decoder& d, BitCursor c);

// True once the decoder has taken a bit beyond the entry's data: past its
// compressed size, or past the end of the source (or a failed read) before
// that.  Bits only looked at do not count.
inline bool ReadPastData(const Decoder& d, const BitCursor& c) { return d.ZeroBits > c.BitCount; }

inline BitWord LoadBigEndianWord(const uint8_t* p) {
    BitWord v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return v;
#else
    if constexpr (BitWordBits == 64) {
        return static_cast<BitWord>(__builtin_bswap64(static_cast<uint64_t>(v)));
    } else {
        return static_cast<BitWord>(__builtin_bswap32(static_cast<uint32_t>(v)));
    }
#endif
}

// The bytes a whole-word refill loads, and the most it takes.
constexpr int32_t RefillLoadBytes = static_cast<int32_t>(sizeof(BitWord));
constexpr int32_t MaxRefillBytes = RefillLoadBytes - 1;

// The whole-word refill alone, for a loop that has checked that at least
// RefillLoadBytes bytes of the entry wait in InputBuffer before each refill
// it makes.  With BitCount below the word, (W - 1 - BitCount) / 8 whole
// bytes fit, which brings the count to RefilledBits plus BitCount's low
// three bits: the same as OR-ing RefilledBits in.
inline void RefillBitsWhole(BitCursor& c) {
    c.Bits |= LoadBigEndianWord(c.Next) >> c.BitCount;
    c.Next += (BitWordBits - 1 - c.BitCount) >> 3;
    c.BitCount |= RefilledBits;
}

inline void RefillBits(Decoder& d, BitCursor& c) {
    if (c.Limit - c.Next >= RefillLoadBytes) {
        RefillBitsWhole(c);
    } else {
        c = RefillBitsSlow(d, c);
    }
}

// The next n bits (0 to 31) as a number; 0 when n is 0.  The extra shift by
// one keeps n = 0 defined without a branch.
inline uint32_t PeekBits(const BitCursor& c, uint32_t n) {
    return static_cast<uint32_t>((c.Bits >> 1) >> (BitWordBits - 1 - n));
}

// Drops n bits; n must not exceed BitCount.
inline void DropBits(BitCursor& c, uint32_t n) {
    c.Bits <<= n;
    c.BitCount -= n;
}

// Refills, then takes the next n bits (0 to 16).
inline uint32_t GetBits(Decoder& d, BitCursor& c, uint32_t n) {
    RefillBits(d, c);
    const uint32_t v = PeekBits(c, n);
    DropBits(c, n);
    return v;
}

// The number of one bits at the top of bits, at most limit (below the
// word's width).
inline uint32_t CountLeadingOnes(BitWord bits, uint32_t limit) {
    // A zero planted at position limit stops the count there.
    const BitWord stopped = ~bits | (BitWord{1} << (BitWordBits - 1 - limit));
    if constexpr (BitWordBits == 64) {
        return static_cast<uint32_t>(__builtin_clzll(static_cast<unsigned long long>(stopped)));
    } else {
        return static_cast<uint32_t>(__builtin_clz(static_cast<unsigned>(stopped)));
    }
}

}  // namespace arj
