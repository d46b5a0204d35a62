// The method 4 decoder.
//
// The stream is a plain sequence of items, most significant bit first:
//   length code: k one bits (k <= 7), a zero bit unless k is 7, k bits v;
//                L = 2^k - 1 + v (0 when k is 0);
//   L = 0:       a literal, 8 bits;
//   L >= 1:      a match of L + 2 bytes, then the position code:
//                k one bits (k <= 4), a zero bit unless k is 4, 9 + k bits
//                v; the source lies 2^(9+k) - 512 + v + 1 bytes back.
// The unary prefixes are counted with one count-leading-zeros each; an item
// takes at most 31 bits, so the loop refills only when fewer are waiting.
// Whether an item took bits past the compressed data is asked at each
// window's end and at the entry's end (bit_reader.h).
#include "decode/fastest_decoder.h"

#include "arjengine.h"
#include "decode/bit_reader.h"
#include "decode/match_copy.h"
#include "decode/window_flush.h"

namespace arj {
namespace {

// Takes a unary prefix of at most maxOnes one bits (and the zero that ends
// a shorter one), returning the count.
inline uint32_t TakeOnes(BitCursor& c, uint32_t maxOnes) {
    const uint32_t ones = CountLeadingOnes(c.Bits, maxOnes);
    DropBits(c, ones + (ones != maxOnes ? 1 : 0));
    return ones;
}

// The longest item: 7 ones and 7 bits of length, 4 ones and 13 bits of
// position.
constexpr uint32_t FastItemMaxBits = 2 * FastLengthMaxOnes + 2 * FastPositionMaxOnes + FastPositionBaseBits;
static_assert(FastItemMaxBits == 31 && FastItemMaxBits <= RefilledBits, "one refill serves an item");

}  // namespace

uint32_t DecodeFastestEntry(Decoder& d, TransferState& transfer, const ByteSource& input, const DecodeOutput& output,
                            const DecodeObserver& observer) {
    BeginEntry(d, transfer, input, output, observer);
    BitCursor c = InitBitReader(d);
    int32_t left = transfer.OriginalSize;
    if (left <= 0) {
        FinishBitReader(d, c);
        return d.Status;
    }
    uint8_t* out = StartDecodeWindow(d);
    uint8_t* windowEnd = FirstWindowEnd(out);

    while (left > 0) {
        if (c.BitCount < FastItemMaxBits) RefillBits(d, c);
        const uint32_t k = TakeOnes(c, FastLengthMaxOnes);
        if (k == 0) {
            *out++ = static_cast<uint8_t>(PeekBits(c, 8));
            DropBits(c, 8);
            --left;
        } else {
            const uint32_t length = (1u << k) + 1 + PeekBits(c, k);  // L + 2
            DropBits(c, k);
            left -= static_cast<int32_t>(length);
            const uint32_t bits = FastPositionBaseBits + TakeOnes(c, FastPositionMaxOnes);
            const uint32_t distance = (1u << bits) - 511 + PeekBits(c, bits);  // P + 1
            DropBits(c, bits);
            CopyMatch(out, distance, length);
            out += length;
        }
        if (out >= windowEnd) {
            // A window made from bits past the data is never handed on (a
            // failed read keeps its own status).
            if (ReadPastData(d, c) && d.Status == StatusOk) d.Status = StatusBadTable;
            const DecodePlace next = FlushFullWindow(d, {out, windowEnd});
            if (d.Status != 0) break;
            out = next.Out;
            windowEnd = next.WindowEnd;
        }
    }
    if (d.Status == 0 && ReadPastData(d, c)) d.Status = StatusBadTable;
    if (d.Status == 0) FlushTailWindow(d, out, windowEnd);
    FinishBitReader(d, c);
    return d.Status;
}

}  // namespace arj
