// The method 1-3 decoder.
//
// Each block sends its code count and three codes as lists of code lengths:
// the pre-code (which codes the char/length lengths), the char/length code
// and the position code; then its codes.  The block header is rare and goes
// through an out-of-line function; the codes go through DecodeHuffmanEntry,
// which keeps its cursor in registers and finds each symbol with one table
// lookup (two for codes longer than the table's index width).  Matches are
// copied by words within the linear buffer (window_flush.h), so the loops
// have no wrap tests.
//
// The codes are decoded by two loops that decode the same codes in the same
// way; only where they refill the bit buffer differs (which moves the reads
// from the archive, never what is decoded or when it is handed on).
//  - The careful loop decodes one code at a time, refilling before a code
//    when fewer bits wait than a code may take (16) and before a position
//    when fewer wait than it takes, and checks after each code everything
//    that can end it: the block's code count, the entry's size and the
//    window's end (a flush).
//  - The fast loop runs while its iterations take only codes the careful
//    loop would take too: at least FastLiteralRun codes are left in the
//    block, an iteration starts before the window's end (the flush behind
//    the loop takes the bytes that ran past, as after a careful match) and
//    FastLiteralRun - 1 bytes before the entry's end (a match may run past
//    it, as in the careful loop; a literal run may not), and InputBuffer
//    holds enough bytes for every refill of an iteration to be a whole word
//    (FastInputMargin), so the loop itself has no bounds tests.  Its
//    branches are kept few and predictable, as in libdeflate: every
//    iteration ends with an unconditional refill and the lookup of the next
//    code, so it starts with at least RefilledBits bits and that code's
//    entry in hand; a literal found in the main table takes at most
//    CharTableBits bits, so a run of up to FastLiteralRun literals goes
//    with no refill between them, each test of "literal again" a branch of
//    its own; a match takes its length code and its position item (one
//    peek and one drop, decode_tables.h) from the same refill on a 64-bit
//    build, refills, looks up the next code and then copies, so that the
//    lookup overlaps the copy.  In blocks of MatchPositionMinCodes codes
//    and more, most matches come with their position in the char table's
//    entry (AddMatchPositions): the distance is the base beside the entry
//    plus the item's bits, so the next lookup waits on one table load, not
//    on the position code's as well.
//
// Neither loop tests for the end of the compressed data: past it the bit
// reader feeds zeros, and whether any were taken is asked at each window's
// end and at the entry's end (bit_reader.h), so the hot loops stay as they
// are and at most one window is decoded from a stream that has run out.
#include "decode/huffman_decoder.h"

#include <cstring>

#include "arjengine.h"
#include "decode/bit_ops_target.h"
#include "decode/bit_reader.h"
#include "decode/decode_tables.h"
#include "decode/match_copy.h"
#include "decode/window_flush.h"

namespace arj {
namespace {

constexpr int NoZeroRun = -1;
// A position code and its extra bits.
constexpr uint32_t PositionExtraMaxBits = PositionSymbolCount - 2;
constexpr uint32_t PositionItemMaxBits = MaxCodeLength + PositionExtraMaxBits;
static_assert(PositionItemMaxBits == 31, "a position item fits a peek");
static_assert(ItemsSplit || PositionItemMaxBits <= RefilledBits, "one refill serves a position");
// The most bits a position item takes from one level of its table: the
// main table's codes or a subtable's part of a longer code, and the extra
// bits.
constexpr uint32_t PositionLevelMaxBits = SmallTableBits + PositionExtraMaxBits;
static_assert(MaxCodeLength - SmallTableBits <= SmallTableBits && PositionLevelMaxBits <= RefilledBits,
              "one refill serves a level of a position item");
static_assert(MaxCodeLength <= RefilledBits && PositionExtraMaxBits <= RefilledBits, "one refill serves a part");
constexpr uint32_t MaxEscapeOnes = MaxCodeLength - SmallLengthEscape + 1;  // one too many

// The fast loop's literal run: each literal of the main table takes at most
// CharTableBits, and the entry of the code after it is looked up before
// the next refill, so a run of this many fits one refill (4 with a 64-bit
// word, 1 with a 32-bit one).
constexpr uint32_t FastLiteralRun = (RefilledBits - CharTableBits) / CharTableBits;
static_assert(FastLiteralRun >= 1 && FastLiteralRun <= 4, "the run is written out below");
// An iteration of the fast loop refills at most FastRefills times (a match
// with a 32-bit word: before the position, after a link of its code and at
// the end), each taking at most MaxRefillBytes after loading a word.
constexpr int32_t FastRefills = ItemsSplit ? 3 : 2;
constexpr int32_t FastInputMargin = (FastRefills - 1) * MaxRefillBytes + RefillLoadBytes;

// Follows a link to its subtable.  The cursor must hold the whole code.
inline uint32_t FollowLink(BitCursor& c, uint32_t entry, const uint32_t* table, int tableBits) {
    if (entry & EntryLink) {
        DropBits(c, static_cast<uint32_t>(tableBits));
        entry = table[(entry >> EntryValueShift) +
                      PeekBits(c, static_cast<uint32_t>(MaxCodeLength - tableBits))];
    }
    return entry;
}

// Drops an entry's bits by subtracting it whole from the count: an entry
// that names a symbol has bits 6 and 7 clear, so its upper bits change
// nothing below bit 8, and the shifts and refills read BitCount's low bits
// alone.  (The fast loop clears the rest of the count when it ends.)
inline void DropEntry(BitCursor& c, uint32_t entry) {
    c.Bits <<= entry & (BitWordBits - 1);
    c.BitCount -= entry;
}

// Takes a position item: its code and the extra bits behind it, as one
// number (one peek and one drop, the entry's drop covering both) plus the
// base beside its entry (decode_tables.h).  The cursor must hold
// PositionItemMaxBits, or with ItemsSplit PositionLevelMaxBits: refill() is
// then called after a link's main-table bits are dropped, since an item
// read from either level of the table takes at most PositionLevelMaxBits.
// Returns the match distance, or 0 when the code names no symbol.
// countLow: the cursor's count is read by its low byte alone (the fast
// loop), so the entry may be dropped whole.
template <bool countLow, typename Refill>
inline uint32_t TakeDistance(BitCursor& c, const Decoder& d, Refill refill) {
    // Both tables at fixed offsets from the decoder: no register of their
    // own.
    const uint32_t* const smallTable = d.SmallTable;
    uint32_t index = PeekBits(c, SmallTableBits);
    uint32_t position = smallTable[index];
    if (position & EntrySpecial) {
        if (position & EntryLink) {
            DropBits(c, SmallTableBits);
            if constexpr (ItemsSplit) refill();
            index = (position >> EntryValueShift) + PeekBits(c, MaxCodeLength - SmallTableBits);
            position = smallTable[index];
        }
        if (position & EntryNoSymbol) return 0;
    }
    {
        const uint32_t item = PeekBits(c, position & EntryLengthMask);
        if constexpr (countLow) {
            DropEntry(c, position);
        } else {
            DropBits(c, position & EntryLengthMask);
        }
        return d.PositionBases[index] + item;
    }
}

// True when a distance from TakeDistance cannot be copied: no symbol (0), or
// further back than the window.
inline bool BadDistance(uint32_t distance) {
    return distance - 1 >= static_cast<uint32_t>(DecodeWindowSize);
}

// The fast loop (see the note at the top); the caller has checked its
// margins for the first iteration: codes, output below fastEnd and input.
// Out of line, so that its state gets the registers to itself.
struct FastRun {
    BitCursor Cursor;
    uint8_t* Out;
    uint32_t CodesLeft;
    bool Failed;  // a code that names no symbol, or a distance too far back
};

// The tables are reached through the decoder, at fixed offsets from one
// pointer, which leaves a register more for the 32-bit build.  Compiled
// twice (bit_ops_target.h): DecodeCodesFast picks the build.
// Inside the fast loop only BitCount's low byte counts (see DropEntry).

inline void RefillCountLow(BitCursor& c) {
    c.Bits |= LoadBigEndianWord(c.Next) >> (c.BitCount & (BitWordBits - 1));
    c.Next += (~c.BitCount & (BitWordBits - 1)) >> 3;
    c.BitCount |= RefilledBits;
}

[[gnu::always_inline]] inline FastRun DecodeCodesFastBody(FastRun r, uint8_t* const fastEnd, const Decoder& d) {
    const uint32_t* const charTable = d.CharTable;
    BitCursor c = r.Cursor;
    uint8_t* out = r.Out;
    uint32_t codesLeft = r.CodesLeft;
    const uint8_t* const inputEnd = c.Limit - FastInputMargin;
    const auto refill = [&c] { RefillCountLow(c); };
    RefillCountLow(c);
    uint32_t entry = charTable[PeekBits(c, CharTableBits)];
    bool failed = false;
    for (;;) {
        // Here at least RefilledBits bits wait and entry is the
        // next code's main-table entry.
        if (entry & EntryLiteral) {
            // Each literal leaves enough bits to look up the next
            // code (see FastLiteralRun).
            out[0] = static_cast<uint8_t>(entry >> EntryLiteralShift);
            DropEntry(c, entry);
            entry = charTable[PeekBits(c, CharTableBits)];
            uint32_t run = 1;
            if (FastLiteralRun >= 2 && (entry & EntryLiteral)) {
                out[1] = static_cast<uint8_t>(entry >> EntryLiteralShift);
                DropEntry(c, entry);
                entry = charTable[PeekBits(c, CharTableBits)];
                run = 2;
                if (FastLiteralRun >= 3 && (entry & EntryLiteral)) {
                    out[2] = static_cast<uint8_t>(entry >> EntryLiteralShift);
                    DropEntry(c, entry);
                    entry = charTable[PeekBits(c, CharTableBits)];
                    run = 3;
                    if (FastLiteralRun >= 4 && (entry & EntryLiteral)) {
                        out[3] = static_cast<uint8_t>(entry >> EntryLiteralShift);
                        DropEntry(c, entry);
                        entry = charTable[PeekBits(c, CharTableBits)];
                        run = 4;
                    }
                }
            }
            out += run;
            codesLeft -= run;
            RefillCountLow(c);
            goto next;
        }
        if (entry & EntryWithPosition) {
            // A match and its position from one lookup: the distance waits
            // on no second table.
            const uint32_t distance = d.MatchBases[PeekBits(c, CharTableBits)] + PeekBits(c, entry & EntryLengthMask);
            const uint32_t length = entry >> EntryValueShift;
            DropEntry(c, entry);
            if (BadDistance(distance)) {
                failed = true;
                break;
            }
            --codesLeft;
            RefillCountLow(c);
            entry = charTable[PeekBits(c, CharTableBits)];
            CopyMatch(out, distance, length);
            out += length;
            goto next;
        }
        if (entry & EntrySpecial) {
            entry = FollowLink(c, entry, charTable, CharTableBits);
            if (entry & EntryNoSymbol) {
                failed = true;
                break;
            }
            if (entry & EntryLiteral) {
                // A literal with a code longer than the main table.
                *out++ = static_cast<uint8_t>(entry >> EntryLiteralShift);
                DropEntry(c, entry);
                --codesLeft;
                RefillCountLow(c);
                entry = charTable[PeekBits(c, CharTableBits)];
                goto next;
            }
        }
        {
            DropEntry(c, entry);
            const uint32_t length = entry >> EntryValueShift;
            if constexpr (ItemsSplit) RefillCountLow(c);
            const uint32_t distance = TakeDistance<true>(c, d, refill);
            if (BadDistance(distance)) {
                failed = true;
                break;
            }
            --codesLeft;
            RefillCountLow(c);
            entry = charTable[PeekBits(c, CharTableBits)];
            CopyMatch(out, distance, length);
            out += length;
        }
    next:
        // Three tests of their own: each is taken rarely and predicts well,
        // where one combined test costs more instructions.
        if (__builtin_expect(out >= fastEnd, 0)) break;
        // Keeps the compiler from merging the two tests into one.
        asm("");
        if (__builtin_expect(codesLeft < FastLiteralRun, 0)) break;
        if (__builtin_expect(c.Next > inputEnd, 0)) break;
    }
    c.BitCount &= BitWordBits - 1;
    return {c, out, codesLeft, failed};
}

[[gnu::noinline]] FastRun DecodeCodesFastPlain(FastRun r, uint8_t* const fastEnd, const Decoder& d) {
    return DecodeCodesFastBody(r, fastEnd, d);
}

#if ARJ_DECODE_BMI2
[[gnu::noinline]] ARJ_BMI2_TARGET FastRun DecodeCodesFastBmi2(FastRun r, uint8_t* const fastEnd, const Decoder& d) {
    return DecodeCodesFastBody(r, fastEnd, d);
}
#endif

inline FastRun DecodeCodesFast(FastRun r, uint8_t* const fastEnd, const Decoder& d) {
#if ARJ_DECODE_BMI2
    if (ProcessorHasBmi2()) return DecodeCodesFastBmi2(r, fastEnd, d);
#endif
    return DecodeCodesFastPlain(r, fastEnd, d);
}

// The code-length readers gather each code's lengths as a CodeLengthList,
// so that the table build passes over the codes present only; the lengths
// of the symbols left out are never written (the build reads them only for
// the symbols listed).

// Reads the pre-code's or the position code's lengths and builds its table.
bool ReadSmallCodeLengths(Decoder& d, BitCursor& c, int symbolCount, int zeroRunIndex, EntryKind kind) {
    uint8_t* const lengths = d.SmallLengths;
    uint32_t* const bases = kind == EntryKind::Position ? d.PositionBases : nullptr;
    const int n = static_cast<int>(GetBits(d, c, SmallCountBits));
    if (n == 0) {
        const uint32_t symbol = GetBits(d, c, SmallCountBits);
        BuildSingleSymbolTable(symbolCount, symbol, SmallTableBits, d.SmallTable, kind, bases);
        return true;
    }
    if (n > symbolCount) return false;
    CodeLengthList& list = d.Lengths;
    ClearCodeLengthList(list);
    int i = 0;
    while (i < n) {
        RefillBits(d, c);
        uint32_t length = PeekBits(c, SmallLengthPlainBits);
        if (length < SmallLengthEscape) {
            DropBits(c, SmallLengthPlainBits);
        } else {
            // 7 + m is sent as 111, m ones and a zero.
            length += CountLeadingOnes(c.Bits << SmallLengthPlainBits, MaxEscapeOnes);
            if (length > MaxCodeLength) return false;
            DropBits(c, length - SmallLengthPlainBits);
        }
        if (length != 0) {
            lengths[i] = static_cast<uint8_t>(length);
            AddCodeLength(list, static_cast<uint32_t>(i), length);
        }
        ++i;
        if (i == zeroRunIndex) {
            // The zeros sent here only move i.
            const int zeros = static_cast<int>(GetBits(d, c, 2));
            i = zeros < symbolCount - i ? i + zeros : symbolCount;
        }
    }
    return BuildDecodeTableFromList(lengths, list, SmallTableBits, d.SmallTable, SmallTableSize, kind, bases);
}

// Reads the char/length code's lengths through the pre-code and builds its
// table.
bool ReadCharCodeLengths(Decoder& d, BitCursor& c) {
    uint8_t* const lengths = d.CharLengths;
    const uint32_t* const smallTable = d.SmallTable;
    const int n = static_cast<int>(GetBits(d, c, CharCountBits));
    if (n == 0) {
        const uint32_t symbol = GetBits(d, c, CharCountBits);
        BuildSingleSymbolTable(CharSymbolCount, symbol, CharTableBits, d.CharTable, EntryKind::Char);
        return true;
    }
    if (n > CharSymbolCount) return false;
    CodeLengthList& list = d.Lengths;
    ClearCodeLengthList(list);
    int i = 0;
    while (i < n) {
        RefillBits(d, c);
        uint32_t entry = FollowLink(c, smallTable[PeekBits(c, SmallTableBits)], smallTable, SmallTableBits);
        if (entry & EntryNoSymbol) return false;
        DropBits(c, entry & EntryLengthMask);
        const uint32_t symbol = entry >> EntryValueShift;
        if (symbol >= PreCodeLengthBias + 1) {
            const uint32_t length = symbol - PreCodeLengthBias;
            lengths[i] = static_cast<uint8_t>(length);
            AddCodeLength(list, static_cast<uint32_t>(i), length);
            ++i;
            continue;
        }
        uint32_t run = 1;
        if (symbol == 1) run = GetBits(d, c, ZeroRunShortBits) + ZeroRunShortBase;
        if (symbol == 2) run = GetBits(d, c, ZeroRunLongBits) + ZeroRunLongBase;
        if (run > static_cast<uint32_t>(CharSymbolCount - i)) return false;
        i += static_cast<int>(run);
    }
    return BuildDecodeTableFromList(lengths, list, CharTableBits, d.CharTable, CharTableSize, EntryKind::Char);
}

// Blocks of at least this many codes give their matches their positions
// in the char/length table (AddMatchPositions): below it the pass over the
// table costs more than the second lookups it saves.
constexpr uint32_t MatchPositionMinCodes = 1024;

struct BlockStart {
    BitCursor Cursor;
    uint32_t Codes;  // 1 to 65,536; 0 when the header failed
};

// Reads a block header: the code count and the three codes.  On failure
// the decoder's status is set (StatusBadTable for a broken table).
[[gnu::noinline]] BlockStart ReadBlockHeader(Decoder& d, BitCursor c) {
    uint32_t codes = GetBits(d, c, BlockCountBits);
    if (codes == 0) codes = 1u << BlockCountBits;
    const bool ok = ReadSmallCodeLengths(d, c, PreCodeSymbolCount, PreCodeZeroRunIndex, EntryKind::Symbol) &&
                    ReadCharCodeLengths(d, c) &&
                    ReadSmallCodeLengths(d, c, PositionSymbolCount, NoZeroRun, EntryKind::Position);
    if (!ok) d.Status = StatusBadTable;
    // The fast loop takes a match with its position from the bits its last
    // refill left: RefilledBits, which a 64-bit word keeps for the longest
    // item and a 32-bit one for most.
    if (ok && codes >= MatchPositionMinCodes)
        AddMatchPositions(d.CharTable, d.MatchBases, CharTableBits, d.SmallTable, d.PositionBases, SmallTableBits,
                          ItemsSplit ? RefilledBits : PositionItemMaxBits);
    return {c, d.Status == 0 ? codes : 0};
}

}  // namespace

uint32_t DecodeHuffmanEntry(Decoder& d, TransferState& transfer, const ByteSource& input, const DecodeOutput& output,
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
    uint32_t codesLeft = 0;

    for (;;) {
        if (out >= windowEnd) {
            DecodePlace place = {out, windowEnd};
            if (!PassFullWindow(d, c, place)) break;
            out = place.Out;
            windowEnd = place.WindowEnd;
        }
        if (left <= 0) break;
        if (codesLeft == 0) {
            const BlockStart block = ReadBlockHeader(d, c);
            c = block.Cursor;
            codesLeft = block.Codes;
            if (codesLeft == 0) break;
        }

        // The fast loop runs up to the window's end, where the flush above
        // takes over (a step that starts before it is one the careful loop
        // would take too), and up to the entry's end less a literal run, so
        // that it never takes a literal the careful loop would not.
        const int32_t room = left - static_cast<int32_t>(FastLiteralRun - 1);
        uint8_t* const fastEnd = room < windowEnd - out ? out + room : windowEnd;
        if (codesLeft >= FastLiteralRun && fastEnd > out && c.Limit - c.Next >= FastInputMargin + MaxRefillBytes) {
            // The fast loop; see the note at the top for its margins.
            uint8_t* const fastStart = out;
            const FastRun run = DecodeCodesFast({c, out, codesLeft, false}, fastEnd, d);
            c = run.Cursor;
            out = run.Out;
            codesLeft = run.CodesLeft;
            left -= static_cast<int32_t>(out - fastStart);
            if (run.Failed) {
                d.Status = StatusBadTable;
                break;
            }
            continue;
        }

        // The careful loop: one code.
        --codesLeft;
        if (c.BitCount < MaxCodeLength) RefillBits(d, c);
        uint32_t entry = d.CharTable[PeekBits(c, CharTableBits)];
        if (entry & EntrySpecial) {
            entry = FollowLink(c, entry, d.CharTable, CharTableBits);
            if (entry & EntryNoSymbol) {
                d.Status = StatusBadTable;
                break;
            }
        }
        // One code at a time: of a match with its position, the match code
        // alone (a literal's byte lies where that flag would be).
        const bool withPosition = (entry & (EntryLiteral | EntryWithPosition)) == EntryWithPosition;
        DropBits(c, withPosition ? entry >> EntryCodeLengthShift & EntryCodeLengthMask : entry & EntryLengthMask);

        if (entry & EntryLiteral) {
            *out++ = static_cast<uint8_t>(entry >> EntryLiteralShift);
            --left;
        } else {
            const uint32_t length = entry >> EntryValueShift;
            left -= static_cast<int32_t>(length);
            constexpr uint32_t before = ItemsSplit ? PositionLevelMaxBits : PositionItemMaxBits;
            if (c.BitCount < before) RefillBits(d, c);
            const uint32_t distance = TakeDistance<false>(c, d, [&d, &c] {
                if (c.BitCount < PositionLevelMaxBits) RefillBits(d, c);
            });
            if (BadDistance(distance)) {
                d.Status = StatusBadTable;
                break;
            }
            CopyMatch(out, distance, length);
            out += length;
        }
    }
    if (d.Status == 0 && ReadPastData(d, c)) d.Status = StatusBadTable;
    if (d.Status == 0) FlushTailWindow(d, out, windowEnd);
    FinishBitReader(d, c);
    return d.Status;
}

}  // namespace arj
