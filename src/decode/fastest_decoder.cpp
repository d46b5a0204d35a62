// The method 4 decoder.
//
// The stream is a plain sequence of items, most significant bit first:
//   length code: k one bits (k <= 7), a zero bit unless k is 7, k bits v;
//                L = 2^k - 1 + v (0 when k is 0);
//   L = 0:       a literal, 8 bits;
//   L >= 1:      a match of L + 2 bytes, then the position code:
//                k one bits (k <= 4), a zero bit unless k is 4, 9 + k bits
//                v; the source lies 2^(9+k) - 512 + v + 1 bytes back.
// The unary prefixes are counted with count-leading-zeros: a code's ones
// and the bits its prefix takes are two counts of the same bits, side by
// side, so the shift past the code waits on one count only.  An item takes
// at most 31 bits (15 of length code, 17 of position code), so with a
// 64-bit bit buffer one refill serves an item, and with a 32-bit one a
// refill before each part does.  Whether an item took bits past the
// compressed data is asked at each window's end and at the entry's end
// (bit_reader.h).
//
// The decoding is bound by the chain of shifts from one item's bits to the
// next, so the fast loop keeps refills off that chain where it can: with a
// 64-bit word a step starts with enough bits for the next length code
// whole, which it decodes from the bits as they were before the step's
// refill (only the position code waits for that refill).
//
// Two loops decode the same items in the same way; only where they refill
// differs (which moves the reads from the source, never what is decoded):
//  - the fast loop runs while its steps start before the window's end (the
//    flush behind it takes the bytes that ran past, as after a careful
//    step) and before the entry's end less a literal run, and enough bytes
//    wait in the input that every refill of a step is a whole word; it
//    refills before every step (and behind a literal run on a 64-bit build,
//    before a match's position or between the halves of a literal run on a
//    32-bit one) without a test, and a step is a run of literals told by
//    their top bit or one match, so the branches the data decide are
//    literal or match and the end of a run; it keeps no more than the
//    cursor and two bounds, so the item's values stay in registers;
//  - the careful loop decodes one item at a time, refilling when fewer bits
//    wait than the part ahead may take, with the byte-by-byte refill, the
//    window's flush and the entry's end.
#include "decode/fastest_decoder.h"

#include <cstring>

#include "arjengine.h"
#include "decode/bit_ops_target.h"
#include "decode/bit_reader.h"
#include "decode/match_copy.h"
#include "decode/window_flush.h"

namespace arj {
namespace {

// The bits a unary prefix of at most maxOnes one bits takes with the zero
// that ends a shorter one: the ones counted up to maxOnes - 1, plus one.
// Counted beside the ones themselves (from the same bits), so that the
// shift past a code waits on one count, not on the count and a compare.
inline uint32_t PrefixBits(BitWord bits, uint32_t maxOnes) { return CountLeadingOnes(bits, maxOnes - 1) + 1; }

// The value of the n bits (1 to 31) that follow the first skip bits.
inline uint32_t BitsAfter(BitWord bits, uint32_t skip, uint32_t n) {
    return static_cast<uint32_t>((bits << skip) >> (BitWordBits - n));
}

// The longest item: 7 ones and 7 bits of length, 4 ones and 13 bits of
// position.
constexpr uint32_t FastLengthMaxBits = 2 * FastLengthMaxOnes;
constexpr uint32_t FastPositionMaxBits = FastPositionMaxOnes + FastPositionBaseBits + FastPositionMaxOnes;
constexpr uint32_t FastItemMaxBits = FastLengthMaxBits + FastPositionMaxBits;
static_assert(FastItemMaxBits == 31 && (ItemsSplit || FastItemMaxBits <= RefilledBits), "one refill serves an item");
static_assert(FastLengthMaxBits + 1 <= RefilledBits && FastPositionMaxBits <= RefilledBits, "one refill serves a part");

// Makes the cursor's fields values in registers at this point.
inline void SettleCursor(BitCursor& c) { asm("" : "+r"(c.Bits), "+r"(c.BitCount), "+r"(c.Next)); }

// A literal is a zero bit and its 8 bits, so the fast loop tells it by the
// top bit and takes a run of them: as many as one refill holds, and with a
// 32-bit word (two) twice that, refilling between the halves; that second
// refill stands where a match refills before its position, so the input
// margin serves both.
constexpr uint32_t LiteralItemBits = 9;
constexpr uint32_t LiteralsPerRefill = RefilledBits / LiteralItemBits;
constexpr uint32_t FastLiteralRun = (ItemsSplit ? 2 : 1) * LiteralsPerRefill;

inline bool LiteralNext(const BitCursor& c) { return (c.Bits >> (BitWordBits - 1)) == 0; }

inline void TakeLiteral(BitCursor& c, uint8_t* out) {
    *out = static_cast<uint8_t>(c.Bits >> (BitWordBits - LiteralItemBits));
    DropBits(c, LiteralItemBits);
}

// The literals of a run past its first two (64-bit build), without a
// branch per literal: with bits holding the rest of the run at its top, the
// flag bits of the next literals stand every ninth bit, so the count of
// leading zeros of those flags (with a stopper behind the last) is nine
// times the literals before the next match.  Stores all LiteralGroup bytes
// at out (those past the run are overwritten by what follows, in the window
// beyond the output position) and returns how many of them are literals.
constexpr uint32_t LiteralGroup = FastLiteralRun - 2;
constexpr BitWord LiteralGroupFlags() {
    BitWord flags = 0;
    for (uint32_t i = 0; i < LiteralGroup; ++i) flags |= BitWord{1} << (BitWordBits - 1 - i * LiteralItemBits);
    return flags;
}
constexpr BitWord LiteralGroupStop = BitWord{1} << (BitWordBits - 1 - LiteralGroup * LiteralItemBits);

inline uint32_t TakeLiteralGroup(BitWord bits, uint8_t* out) {
    for (uint32_t i = 0; i < LiteralGroup; ++i)
        out[i] = static_cast<uint8_t>((bits << (i * LiteralItemBits)) >> (BitWordBits - LiteralItemBits));
    const BitWord flags = (bits & LiteralGroupFlags()) | LiteralGroupStop;
    uint32_t zeros;
    if constexpr (BitWordBits == 64) {
        zeros = static_cast<uint32_t>(__builtin_clzll(static_cast<unsigned long long>(flags)));
    } else {
        zeros = static_cast<uint32_t>(__builtin_clz(static_cast<unsigned>(flags)));
    }
    static_assert(LiteralGroup * LiteralItemBits <= 54, "a multiple of 9 up to 54 divides by 57 / 512");
    return (zeros * 57) >> 9;
}

// Copies a match of this method: 16 bytes, then 16 more for a match
// longer than that, whatever its length past them (most of the stream's
// matches are shorter than 32, so the tests of the length are seldom
// taken), then 16 bytes a step; closer than 16 bytes a run of one byte is
// filled 16 bytes a step and the shared copy does the rest.  Each step's
// load lies wholly before its store.  It writes at most 15 bytes past the
// match, within CopyMatch's overrun.  Copying no further ahead than that
// keeps the stores of one match from overlapping those of the next few
// items, whose bytes a near match soon reads back (a load that spans
// several pending stores waits for all of them to reach the cache).
constexpr uint32_t FastCopyStep = 16;
static_assert(FastCopyStep - 1 <= CopyMatchOverrun, "within the window's slack");

inline void CopyStep(uint8_t* out, const uint8_t* from) {
    if constexpr (sizeof(void*) == 8) {
        uint8_t pair[16];
        std::memcpy(pair, from, sizeof pair);
        std::memcpy(out, pair, sizeof pair);
    } else {
        uint64_t first, second;
        std::memcpy(&first, from, sizeof first);
        std::memcpy(&second, from + 8, sizeof second);
        std::memcpy(out, &first, sizeof first);
        std::memcpy(out + 8, &second, sizeof second);
    }
}

inline void CopyFastMatch(uint8_t* out, uint32_t distance, uint32_t length) {
    if (distance < FastCopyStep) {
        if (distance == 1) {
            // A run of one byte (the padding of many formats): 16 copies of
            // it a step.
            uint8_t run[FastCopyStep];
            std::memset(run, out[-1], sizeof run);
            uint8_t* const end = out + length;
            do {
                std::memcpy(out, run, sizeof run);
                out += FastCopyStep;
            } while (out < end);
            return;
        }
        CopyMatch<ItemsSplit>(out, distance, length);
        return;
    }
    const uint8_t* from = out - distance;
    uint8_t* const end = out + length;
    CopyStep(out, from);
    if (length > FastCopyStep) {
        CopyStep(out + FastCopyStep, from + FastCopyStep);
        if (length > 2 * FastCopyStep) {
            out += 2 * FastCopyStep;
            from += 2 * FastCopyStep;
            do {
                CopyStep(out, from);
                out += FastCopyStep;
                from += FastCopyStep;
            } while (out < end);
        }
    }
}

// Decodes a match whose length code lies at the top of ahead (which holds
// it whole) and whose position code follows it in c, which holds the same
// bits as ahead at its top; leaves c behind the match and returns the
// output position behind it.  c holds FastItemMaxBits, or with ItemsSplit
// the length code, and refill() then brings it to a position code.  Taking
// the length code from bits as they were before the refill that made c
// lets it be decoded while that refill is still under way.
template <typename Refill>
inline uint8_t* TakeMatch(BitWord ahead, BitCursor& c, uint8_t* out, Refill refill) {
    const uint32_t k = CountLeadingOnes(ahead, FastLengthMaxOnes);
    const uint32_t lengthPrefix = PrefixBits(ahead, FastLengthMaxOnes);
    const uint32_t length = (1u << k) + 1 + BitsAfter(ahead, lengthPrefix, k);  // L + 2
    DropBits(c, lengthPrefix + k);
    if constexpr (ItemsSplit) refill();
    const BitWord positionCode = c.Bits;
    const uint32_t bits = FastPositionBaseBits + CountLeadingOnes(positionCode, FastPositionMaxOnes);
    const uint32_t positionPrefix = PrefixBits(positionCode, FastPositionMaxOnes);
    const uint32_t distance = (1u << bits) - 511 + BitsAfter(positionCode, positionPrefix, bits);  // P + 1
    DropBits(c, positionPrefix + bits);
    if constexpr (ItemsSplit) {
        // With a 32-bit word the compiler would otherwise put off the
        // cursor's last sums until after the copy and keep their terms on
        // the stack, and the registers of the rare copies closer than a
        // word would push the cursor there for every item.
        SettleCursor(c);
    }
    CopyFastMatch(out, distance, length);
    return out + length;
}

// Decodes one item into out and returns the output position behind it;
// the cursor holds what TakeMatch needs.
template <typename Refill>
inline uint8_t* TakeItem(BitCursor& c, uint8_t* out, Refill refill) {
    if (LiteralNext(c)) {
        TakeLiteral(c, out);
        return out + 1;
    }
    return TakeMatch(c.Bits, c, out, refill);
}

// The bytes of input the fast loop needs before a step: with a 64-bit word
// a refill on entry and the two of a literal step (one before it, one
// behind its run), with a 32-bit one a whole-word refill for each part of
// an item.
constexpr int32_t FastInputMargin =
    ItemsSplit ? MaxRefillBytes + RefillLoadBytes : 2 * MaxRefillBytes + RefillLoadBytes;

// The fast loop, out of line so that its state gets the registers to
// itself; the caller has checked its margins for the first step.  Returns
// the output position, and leaves the cursor behind the last item.  A step
// is a run of up to FastLiteralRun literals, or one match.  Compiled twice
// (bit_ops_target.h): DecodeItemsFast picks the build.
//
// With a 64-bit word a step starts with at least 25 valid bits (a refill
// leaves 56, an item takes at most 31, and a literal run refills behind
// it), so the next literal or length code is there before the step's
// refill, which the position code alone waits for.
[[gnu::always_inline]] inline uint8_t* DecodeItemsFastBody(BitCursor& cursor, uint8_t* out, uint8_t* const fastEnd) {
    BitCursor c = cursor;
    const uint8_t* const inputEnd = c.Limit - FastInputMargin;
    if constexpr (!ItemsSplit) {
        static_assert(RefilledBits - FastItemMaxBits >= FastLengthMaxBits, "a length code waits before the refill");
        RefillBitsWhole(c);
        do {
            const BitWord ahead = c.Bits;
            RefillBitsWhole(c);
            if ((ahead >> (BitWordBits - 1)) == 0) {
                // The run's literals are read at their places in the bits,
                // each a shift of the same word, and dropped at once: the
                // first two (and the third's first bit) from the bits before
                // the refill, which hold them whole.
                *out = static_cast<uint8_t>(ahead >> (BitWordBits - LiteralItemBits));
                uint32_t run = 1;
                if ((ahead << LiteralItemBits) >> (BitWordBits - 1) == 0) {
                    out[1] = static_cast<uint8_t>((ahead << LiteralItemBits) >> (BitWordBits - LiteralItemBits));
                    run = 2;
                    run += TakeLiteralGroup(c.Bits << (2 * LiteralItemBits), out + 2);
                }
                DropBits(c, run * LiteralItemBits);
                out += run;
                RefillBitsWhole(c);
                continue;
            }
            out = TakeMatch(ahead, c, out, [] {});
        } while (out < fastEnd && c.Next <= inputEnd);
    } else {
        do {
            RefillBitsWhole(c);
            if (LiteralNext(c)) {
                TakeLiteral(c, out);
                uint32_t run = 1;
#pragma GCC unroll 8
                for (uint32_t k = 1; k < FastLiteralRun; ++k) {
                    if (k % LiteralsPerRefill == 0) RefillBitsWhole(c);
                    if (!LiteralNext(c)) break;
                    TakeLiteral(c, out + k);
                    run = k + 1;
                }
                out += run;
                continue;
            }
            out = TakeItem(c, out, [&c] { RefillBitsWhole(c); });
        } while (out < fastEnd && c.Next <= inputEnd);
    }
    cursor = c;
    return out;
}

[[gnu::noinline]] uint8_t* DecodeItemsFastPlain(BitCursor& cursor, uint8_t* out, uint8_t* const fastEnd) {
    return DecodeItemsFastBody(cursor, out, fastEnd);
}

#if ARJ_DECODE_BMI2
[[gnu::noinline]] ARJ_BMI2_TARGET uint8_t* DecodeItemsFastBmi2(BitCursor& cursor, uint8_t* out,
                                                              uint8_t* const fastEnd) {
    return DecodeItemsFastBody(cursor, out, fastEnd);
}
#endif

inline uint8_t* DecodeItemsFast(BitCursor& cursor, uint8_t* out, uint8_t* const fastEnd) {
#if ARJ_DECODE_BMI2
    if (ProcessorHasBmi2()) return DecodeItemsFastBmi2(cursor, out, fastEnd);
#endif
    return DecodeItemsFastPlain(cursor, out, fastEnd);
}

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

    for (;;) {
        if (out >= windowEnd) {
            DecodePlace place = {out, windowEnd};
            if (!PassFullWindow(d, c, place)) break;
            out = place.Out;
            windowEnd = place.WindowEnd;
        }
        if (left <= 0) break;

        // The fast loop runs up to the window's end, where the flush above
        // takes over (a step that starts before it is one the careful loop
        // would take too), and up to the entry's end less a literal run, so
        // that it never takes a literal the careful loop would not.
        const int32_t room = left - static_cast<int32_t>(FastLiteralRun - 1);
        uint8_t* const fastEnd = room < windowEnd - out ? out + room : windowEnd;
        if (fastEnd > out && c.Limit - c.Next >= FastInputMargin) {
            uint8_t* const fastStart = out;
            out = DecodeItemsFast(c, out, fastEnd);
            left -= static_cast<int32_t>(out - fastStart);
            continue;
        }

        // The careful loop: one item.
        constexpr uint32_t before = ItemsSplit ? FastLengthMaxBits + 1 : FastItemMaxBits;
        if (c.BitCount < before) RefillBits(d, c);
        uint8_t* const itemStart = out;
        out = TakeItem(c, out, [&d, &c] {
            if (c.BitCount < FastPositionMaxBits) RefillBits(d, c);
        });
        left -= static_cast<int32_t>(out - itemStart);
    }
    if (d.Status == 0 && ReadPastData(d, c)) d.Status = StatusBadTable;
    if (d.Status == 0) FlushTailWindow(d, out, windowEnd);
    FinishBitReader(d, c);
    return d.Status;
}

}  // namespace arj
