// The method 1-3 decoder.
//
// Each block sends its code count and three codes as lists of code lengths:
// the pre-code (which codes the char/length lengths), the char/length code
// and the position code; then its codes.  The block header is rare and goes
// through an out-of-line function; the codes go through the loop in
// DecodeHuffmanEntry, which keeps its cursor in registers, refills only when
// fewer bits wait than the next code may need (16 for a char/length code,
// 31 for a position code and its extra bits; a refill leaves 56), and finds
// each symbol with one table lookup (two for codes longer than the table's
// index width).  Matches are copied by words within the linear window
// (window_flush.h), so the loop has no wrap tests.
#include "decode/huffman_decoder.h"

#include <cstring>

#include "decode/bit_reader.h"
#include "decode/decode_tables.h"
#include "decode/match_copy.h"
#include "decode/window_flush.h"
#include "core/engine_state.h"

namespace arj {
namespace {

uint8_t CharLengths[CharSymbolCount];
// The pre-code's lengths and table, then (once the char lengths are read)
// the position code's.
uint8_t SmallLengths[PreCodeSymbolCount];
uint32_t CharTable[CharTableSize];
uint32_t SmallTable[SmallTableSize];

constexpr int NoZeroRun = -1;
// A position code and its extra bits.
constexpr uint32_t PositionItemMaxBits = MaxCodeLength + PositionSymbolCount - 2;
static_assert(PositionItemMaxBits == 31 && PositionItemMaxBits <= RefilledBits, "one refill serves a position");
constexpr uint32_t MaxEscapeOnes = MaxCodeLength - SmallLengthEscape + 1;  // one too many

// Follows a link to its subtable.  The cursor must hold the whole code.
inline uint32_t FollowLink(BitCursor& c, uint32_t entry, const uint32_t* table, int tableBits) {
    if (entry & EntryLink) {
        DropBits(c, static_cast<uint32_t>(tableBits));
        entry = table[(entry >> EntryValueShift) +
                      PeekBits(c, static_cast<uint32_t>(MaxCodeLength - tableBits))];
    }
    return entry;
}

// Reads the pre-code's or the position code's lengths and builds its table.
bool ReadSmallCodeLengths(BitCursor& c, int symbolCount, int zeroRunIndex, EntryKind kind) {
    const int n = static_cast<int>(GetBits(c, SmallCountBits));
    if (n == 0) {
        const uint32_t symbol = GetBits(c, SmallCountBits);
        std::memset(SmallLengths, 0, sizeof SmallLengths);
        BuildSingleSymbolTable(symbolCount, symbol, SmallTableBits, SmallTable, kind);
        return true;
    }
    if (n > symbolCount) return false;
    int i = 0;
    while (i < n) {
        RefillBits(c);
        uint32_t length = PeekBits(c, SmallLengthPlainBits);
        if (length < SmallLengthEscape) {
            DropBits(c, SmallLengthPlainBits);
        } else {
            // 7 + m is sent as 111, m ones and a zero.
            length += CountLeadingOnes(c.Bits << SmallLengthPlainBits, MaxEscapeOnes);
            if (length > MaxCodeLength) return false;
            DropBits(c, length - SmallLengthPlainBits);
        }
        SmallLengths[i++] = static_cast<uint8_t>(length);
        if (i == zeroRunIndex) {
            for (uint32_t z = GetBits(c, 2); z > 0 && i < symbolCount; --z) SmallLengths[i++] = 0;
        }
    }
    for (; i < symbolCount; ++i) SmallLengths[i] = 0;
    return BuildDecodeTable(symbolCount, SmallLengths, SmallTableBits, SmallTable, SmallTableSize, kind);
}

// Reads the char/length code's lengths through the pre-code and builds its
// table.
bool ReadCharCodeLengths(BitCursor& c) {
    const int n = static_cast<int>(GetBits(c, CharCountBits));
    if (n == 0) {
        const uint32_t symbol = GetBits(c, CharCountBits);
        std::memset(CharLengths, 0, sizeof CharLengths);
        BuildSingleSymbolTable(CharSymbolCount, symbol, CharTableBits, CharTable, EntryKind::Symbol);
        return true;
    }
    if (n > CharSymbolCount) return false;
    int i = 0;
    while (i < n) {
        RefillBits(c);
        uint32_t entry = FollowLink(c, SmallTable[PeekBits(c, SmallTableBits)], SmallTable, SmallTableBits);
        if (entry & EntryNoSymbol) return false;
        DropBits(c, entry & EntryLengthMask);
        const uint32_t symbol = entry >> EntryValueShift;
        if (symbol >= PreCodeLengthBias + 1) {
            CharLengths[i++] = static_cast<uint8_t>(symbol - PreCodeLengthBias);
            continue;
        }
        uint32_t run = 1;
        if (symbol == 1) run = GetBits(c, ZeroRunShortBits) + ZeroRunShortBase;
        if (symbol == 2) run = GetBits(c, ZeroRunLongBits) + ZeroRunLongBase;
        if (run > static_cast<uint32_t>(CharSymbolCount - i)) return false;
        std::memset(CharLengths + i, 0, run);
        i += static_cast<int>(run);
    }
    std::memset(CharLengths + i, 0, static_cast<size_t>(CharSymbolCount - i));
    return BuildDecodeTable(CharSymbolCount, CharLengths, CharTableBits, CharTable, CharTableSize,
                            EntryKind::Symbol);
}

struct BlockStart {
    BitCursor Cursor;
    uint32_t Codes;  // 1 to 65,536; 0 when the header failed
};

// Reads a block header: the code count and the three codes.  On failure
// the archive status is set (StatusBadTable for a broken table).
[[gnu::noinline]] BlockStart ReadBlockHeader(BitCursor c) {
    uint32_t codes = GetBits(c, BlockCountBits);
    if (codes == 0) codes = 1u << BlockCountBits;
    const bool ok = ReadSmallCodeLengths(c, PreCodeSymbolCount, PreCodeZeroRunIndex, EntryKind::Symbol) &&
                    ReadCharCodeLengths(c) &&
                    ReadSmallCodeLengths(c, PositionSymbolCount, NoZeroRun, EntryKind::Position);
    if (!ok) SetStatus(StatusBadTable);
    return {c, Status() == 0 ? codes : 0};
}

}  // namespace

void DecodeHuffmanEntry(TransferState& transfer, FileHandle input, const DecodeOutput& output) {
    BitSource source = {input, &transfer};
    BitCursor c = InitBitReader(source);
    int32_t left = transfer.OriginalSize;
    if (left <= 0) {
        FinishBitReader(c);
        return;
    }
    uint8_t* out = StartDecodeWindow();
    uint8_t* const windowEnd = DecodeWindowEnd();
    uint32_t codesLeft = 0;

    while (left > 0) {
        if (codesLeft == 0) {
            const BlockStart block = ReadBlockHeader(c);
            c = block.Cursor;
            codesLeft = block.Codes;
            if (codesLeft == 0) break;
        }
        --codesLeft;
        if (c.BitCount < MaxCodeLength) RefillBits(c);

        uint32_t entry = CharTable[PeekBits(c, CharTableBits)];
        if (entry & EntrySpecial) {
            entry = FollowLink(c, entry, CharTable, CharTableBits);
            if (entry & EntryNoSymbol) {
                SetStatus(StatusBadTable);
                break;
            }
        }
        DropBits(c, entry & EntryLengthMask);
        const uint32_t symbol = entry >> EntryValueShift;

        if (symbol < FirstMatchSymbol) {
            *out++ = static_cast<uint8_t>(symbol);
            --left;
        } else {
            const uint32_t length = symbol - MatchSymbolBias;
            left -= static_cast<int32_t>(length);
            if (c.BitCount < PositionItemMaxBits) RefillBits(c);
            uint32_t position = SmallTable[PeekBits(c, SmallTableBits)];
            if (position & EntrySpecial) {
                position = FollowLink(c, position, SmallTable, SmallTableBits);
                if (position & EntryNoSymbol) {
                    SetStatus(StatusBadTable);
                    break;
                }
            }
            DropBits(c, position & EntryLengthMask);
            const uint32_t extra = (position >> EntryExtraShift) & EntryExtraMask;
            const uint32_t distance = (position >> EntryValueShift) + PeekBits(c, extra) + 1;
            DropBits(c, extra);
            if (distance > static_cast<uint32_t>(DecodeWindowSize)) {
                SetStatus(StatusBadTable);
                break;
            }
            CopyMatch(out, distance, length);
            out += length;
        }

        if (out >= windowEnd) {
            FlushWindow(transfer, output, DecodeWindowSize, FlushKind::Full);
            if (Status() != 0) break;
            out = SlideDecodeWindow(out);
        }
    }
    if (Status() == 0)
        FlushWindow(transfer, output, static_cast<int32_t>(out - DecodeWindowStart()), FlushKind::Tail);
    FinishBitReader(c);
}

}  // namespace arj
