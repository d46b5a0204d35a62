// Canonical Huffman decode tables with one level of subtables.
//
// Codes are handed out in canonical order (by length, then by symbol), as a
// left-aligned 16-bit value that grows by 2^(16 - length) per code.  A code
// of length l <= tableBits fills 2^(tableBits - l) consecutive entries of
// the main table; a longer one fills 2^(16 - l) entries of the subtable of
// its first tableBits bits.  Because the code space is checked to be filled
// exactly before anything is written, the short codes fill the front of the
// main table, the long ones every slot of the links behind them, and the
// subtables fit the capacity (see TableCapacity).
#include "decode/decode_tables.h"

#include <algorithm>
#include <cstring>

namespace arj {
namespace {

constexpr uint32_t CodeSpace = 1u << MaxCodeLength;

uint32_t MakeEntry(EntryKind kind, uint32_t symbol, uint32_t bitsToDrop) {
    if (kind == EntryKind::Position) {
        if (symbol == 0) return 1u << EntryValueShift | bitsToDrop;
        const uint32_t extra = symbol - 1;
        return ((1u << extra) + 1) << EntryValueShift | extra << EntryExtraShift | (bitsToDrop + extra);
    }
    if (kind == EntryKind::Char) {
        if (symbol < FirstMatchSymbol) return EntryLiteral | symbol << EntryLiteralShift | symbol << EntryValueShift | bitsToDrop;
        return (symbol - MatchSymbolBias) << EntryValueShift | bitsToDrop;
    }
    return symbol << EntryValueShift | bitsToDrop;
}

// The base beside a position entry: its distance less the item its drop
// takes, whose top bits are the code bits this level reads (codeBits, with
// the value codePart) and whose low bits are the extra bits.
uint32_t PositionBase(uint32_t symbol, uint32_t codePart) {
    const uint32_t extra = symbol == 0 ? 0 : symbol - 1;
    const uint32_t base = symbol == 0 ? 1 : (1u << extra) + 1;
    return base - (codePart << extra);
}

// Fills count entries (a power of two), eight or four at a time where
// there are as many: most codes of a main table span several entries.
void Fill(uint32_t* table, uint32_t count, uint32_t entry) {
    if (count >= 4) {
        const uint32_t four[4] = {entry, entry, entry, entry};
        if (count >= 8) {
            for (uint32_t i = 0; i < count; i += 8) {
                std::memcpy(table + i, four, sizeof four);
                std::memcpy(table + i + 4, four, sizeof four);
            }
        } else {
            std::memcpy(table, four, sizeof four);
        }
    } else {
        table[0] = entry;
        if (count == 2) table[1] = entry;
    }
}

}  // namespace

bool BuildDecodeTable(int symbolCount, const uint8_t* lengths, int tableBits, uint32_t* table,
                      int tableCapacity, EntryKind kind, uint32_t* positionBases) {
    if (symbolCount > CharSymbolCount) return false;
    // Unused symbols come in runs (the bytes a file lacks, the long match
    // lengths), so eight zero lengths at a time are passed over in one test.
    CodeLengthList list;
    ClearCodeLengthList(list);
    int s = 0;
    for (; s < symbolCount; ++s) {
        if (s + 8 <= symbolCount && (s & 7) == 0) {
            uint64_t group;
            std::memcpy(&group, lengths + s, sizeof group);
            if (group == 0) {
                s += 7;
                continue;
            }
        }
        if (lengths[s] == 0) continue;
        if (lengths[s] > MaxCodeLength) return false;
        AddCodeLength(list, static_cast<uint32_t>(s), lengths[s]);
    }
    return BuildDecodeTableFromList(lengths, list, tableBits, table, tableCapacity, kind, positionBases);
}

namespace {

// The build for one kind of code with or without bases, so that the
// per-code steps carry no tests of either.
template <EntryKind kind, bool withBases>
bool BuildFromList(const uint8_t* lengths, const CodeLengthList& list, int tableBits, uint32_t* table,
                   int tableCapacity, uint32_t* positionBases) {
    const uint32_t* const count = list.Count;
    // Summed in 32 bits: at most 510 codes of 2^15 each, no wrap-around.
    uint32_t space = 0;
    for (int l = 1; l <= MaxCodeLength; ++l) space += count[l] << (MaxCodeLength - l);

    const uint32_t mainSize = 1u << tableBits;
    if (space == 0) {
        Fill(table, mainSize, EntryNoSymbol);
        return true;
    }
    if (space != CodeSpace) return false;

    // The symbols in canonical order: by length, and within a length in
    // the list's (increasing) order.
    uint16_t sorted[CharSymbolCount];
    uint32_t next[MaxCodeLength + 1];
    next[1] = 0;
    for (int l = 1; l < MaxCodeLength; ++l) next[l + 1] = next[l] + count[l];
    for (uint32_t k = 0; k < list.SymbolCount; ++k) {
        const uint32_t symbol = list.Symbols[k];
        sorted[next[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    }

    const uint32_t subBits = MaxCodeLength - tableBits;
    const uint32_t subSize = 1u << subBits;
    uint32_t code = 0;
    uint32_t i = 0;
    for (int l = 1; l <= tableBits; ++l) {
        for (uint32_t n = count[l]; n > 0; --n) {
            const uint32_t symbol = sorted[i++];
            Fill(table + (code >> subBits), 1u << (tableBits - l), MakeEntry(kind, symbol, static_cast<uint32_t>(l)));
            if constexpr (withBases)
                Fill(positionBases + (code >> subBits), 1u << (tableBits - l),
                     PositionBase(symbol, code >> (MaxCodeLength - l)));
            code += 1u << (MaxCodeLength - l);
        }
    }

    uint32_t nextSubtable = mainSize;
    uint32_t linkedPrefix = mainSize;  // none yet
    uint32_t subtable = 0;
    for (int l = tableBits + 1; l <= MaxCodeLength; ++l) {
        for (uint32_t n = count[l]; n > 0; --n) {
            const uint32_t prefix = code >> subBits;
            if (prefix != linkedPrefix) {
                // Cannot happen for a complete code; kept so that no input
                // can make the builder write past the table.
                if (nextSubtable + subSize > static_cast<uint32_t>(tableCapacity)) return false;
                table[prefix] = nextSubtable << EntryValueShift | EntryLink | static_cast<uint32_t>(tableBits);
                subtable = nextSubtable;
                nextSubtable += subSize;
                linkedPrefix = prefix;
            }
            const uint32_t symbol = sorted[i++];
            const uint32_t slot = subtable + (code & (subSize - 1));
            Fill(table + slot, 1u << (MaxCodeLength - l), MakeEntry(kind, symbol, static_cast<uint32_t>(l - tableBits)));
            if constexpr (withBases)
                Fill(positionBases + slot, 1u << (MaxCodeLength - l),
                     PositionBase(symbol, (code & (subSize - 1)) >> (MaxCodeLength - l)));
            code += 1u << (MaxCodeLength - l);
        }
    }
    return true;
}

}  // namespace

bool BuildDecodeTableFromList(const uint8_t* lengths, const CodeLengthList& list, int tableBits, uint32_t* table,
                              int tableCapacity, EntryKind kind, uint32_t* positionBases) {
    switch (kind) {
        case EntryKind::Char:
            return BuildFromList<EntryKind::Char, false>(lengths, list, tableBits, table, tableCapacity, nullptr);
        case EntryKind::Position:
            if (positionBases != nullptr)
                return BuildFromList<EntryKind::Position, true>(lengths, list, tableBits, table, tableCapacity,
                                                                positionBases);
            return BuildFromList<EntryKind::Position, false>(lengths, list, tableBits, table, tableCapacity, nullptr);
        case EntryKind::Symbol:
            break;
    }
    return BuildFromList<EntryKind::Symbol, false>(lengths, list, tableBits, table, tableCapacity, nullptr);
}

void AddMatchPositions(uint32_t* charTable, uint32_t* matchBases, int charBits, const uint32_t* positionTable,
                       const uint32_t* positionBases, int positionBits, uint32_t maxItemBits) {
    // The entries of a match code are its code followed by every value k of
    // the rest bits, where the position code starts.  Each position code
    // that fits the rest bits (and the budget) takes a run of them, with one
    // entry and one base; the others keep the match alone.  The runs depend
    // on the rest alone, and the main level holds the codes by length, so
    // they are listed once for each rest in turn.
    struct Run {
        uint32_t K;
        uint32_t Count;
        uint32_t Item;  // the position code and its extra bits
        uint32_t Base;  // the position base
    };
    Run runs[1u << SmallTableBits];
    uint32_t runCount = 0;
    uint32_t listedRest = ~0u;
    const uint32_t size = 1u << charBits;
    for (uint32_t i = 0; i < size;) {
        const uint32_t match = charTable[i];
        const uint32_t matchLength = match & EntryLengthMask;
        if ((match & (EntryLiteral | EntrySpecial)) != 0) {
            // A literal's entries span the rest bits of its code; a link or
            // a no-symbol entry is one.
            i += (match & EntrySpecial) ? 1 : 1u << (charBits - matchLength);
            continue;
        }
        const uint32_t rest = static_cast<uint32_t>(charBits) - matchLength;
        const uint32_t span = 1u << rest;
        if (rest != listedRest) {
            listedRest = rest;
            runCount = 0;
            const uint32_t unresolvedStep =
                rest > static_cast<uint32_t>(positionBits) ? 1u << (rest - positionBits) : 1u;
            for (uint32_t k = 0; k < span;) {
                const uint32_t index = (k << positionBits) >> rest;
                const uint32_t position = positionTable[index];
                const uint32_t item = position & EntryLengthMask;
                const uint32_t positionLength = item - (position >> EntryExtraShift & EntryExtraMask);
                if ((position & EntrySpecial) != 0 || positionLength > rest || matchLength + item > maxItemBits) {
                    k += unresolvedStep;
                    continue;
                }
                const uint32_t count = 1u << (rest - positionLength);
                runs[runCount++] = {k, count, item, positionBases[index]};
                k += count;
            }
        }
        const uint32_t code = i >> rest;
        const uint32_t withPosition = (match & ~EntryLengthMask) | matchLength << EntryCodeLengthShift | EntryWithPosition;
        for (uint32_t r = 0; r < runCount; ++r) {
            const Run& run = runs[r];
            Fill(charTable + i + run.K, run.Count, withPosition + matchLength + run.Item);
            Fill(matchBases + i + run.K, run.Count, run.Base - (code << run.Item));
        }
        i += span;
    }
}

void BuildSingleSymbolTable(int symbolCount, uint32_t symbol, int tableBits, uint32_t* table,
                            EntryKind kind, uint32_t* positionBases) {
    const bool named = symbol < static_cast<uint32_t>(symbolCount);
    Fill(table, 1u << tableBits, named ? MakeEntry(kind, symbol, 0) : EntryNoSymbol);
    if (positionBases != nullptr) Fill(positionBases, 1u << tableBits, named ? PositionBase(symbol, 0) : 0);
}

}  // namespace arj
