// Decode tables for the canonical Huffman codes of methods 1-3.
//
// A table is indexed by the next tableBits bits of the stream and holds
// packed 32-bit entries, so that one lookup gives both the symbol and the
// number of bits its code takes.  Codes longer than tableBits go through a
// second lookup: their entry links to a subtable of 2^(16 - tableBits)
// entries indexed by the bits that follow.  (This replaces walking a binary
// tree one bit per step; the codes decoded are the same.)
//
// Entry layout:
//   bits 0-5    bits to drop: the code length, or tableBits for a link, or
//               the code length minus tableBits inside a subtable; for the
//               position code the extra bits that follow are counted in, so
//               that one drop takes the whole item.  At most 31, so bit 5 is
//               clear and a shift of either word size may take the low byte
//               as it is
//   bit 6       link: bits 16-30 are the subtable's offset in the table
//   bit 7       no symbol: the code names nothing decodable (see below)
//   bits 8-15   a literal's byte (char/length code), or the count of extra
//               bits that follow the code (position code, bits 8-11), so
//               that a decoder stores a literal straight from the entry
//   bits 16-30  the value: the symbol, or for the position code the
//               distance its extra bits add to (its base plus one, up to
//               bit 31)
//   bit 31      literal: a char/length symbol below the first match symbol,
//               so that the decoders tell a literal by the sign
// A char/length table's main level may also give a match together with its
// position code (AddMatchPositions): where a match's code and the position
// code behind it fit the index width together, the entry gives both, so
// that a decoder finds the distance without a second lookup:
//   bits 0-5    the whole item: the match code, the position code and its
//               extra bits
//   bits 8-11   the match code's length alone, for a decoder that takes
//               the position on its own
//   bit 12      with position (a literal's entry may have it set as part of
//               its byte: test for a literal first)
//   bits 16-24  the match length
// and the table of match bases beside the main level holds, per entry, the
// distance less the item its drop takes, as the position code's bases do.
// An entry that names a symbol has bits 6 and 7 clear, so a decoder may
// subtract it whole from a count of which it reads the low byte alone.
// A char/length code's match symbols carry the match length as their value
// (the symbol less MatchSymbolBias), so that a decoder takes it as it is.
//
// The position code may also get a table of bases beside its entries, one
// per entry: the distance minus the item its entry's drop takes (code bits
// and extra bits as one number), modulo 2^32, so that a decoder that peeks
// the whole item finds the distance with one addition.
//
// The builders only accept codes whose lengths fill the code space exactly,
// so every entry and subtable slot is written and nothing is written
// outside the table.  Two kinds of code are accepted although they name no
// decodable symbol: a length list that is all zeros, and a single-symbol
// code whose symbol lies outside the alphabet.  Their tables hold "no
// symbol" entries, and the decoders stop with StatusBadTable only if a
// symbol of such a code is actually needed (a block without matches never
// looks at its position code).
#pragma once
#include <cstdint>

#include "format/stream_format.h"

namespace arj {

constexpr uint32_t EntryLengthMask = 0x3F;
constexpr uint32_t EntryExtraShift = 8;
constexpr uint32_t EntryExtraMask = 0xF;
constexpr uint32_t EntryLink = 0x40;
constexpr uint32_t EntryNoSymbol = 0x80;
constexpr uint32_t EntrySpecial = EntryLink | EntryNoSymbol;
constexpr uint32_t EntryLiteralShift = 8;
constexpr uint32_t EntryLiteral = 0x80000000u;
constexpr uint32_t EntryValueShift = 16;
constexpr uint32_t EntryWithPosition = 0x1000;
constexpr uint32_t EntryCodeLengthShift = 8;
constexpr uint32_t EntryCodeLengthMask = 0xF;

// Eleven bits cover the char/length codes of most blocks; a wider table costs
// more to fill per block than its fewer subtable lookups save.
constexpr int CharTableBits = 11;
constexpr int SmallTableBits = 8;

// Room for the main table and the most subtables a complete code can need:
// every subtable serves at least two symbols (the code below a link is
// complete, so it has at least two leaves).
constexpr int TableCapacity(int symbolCount, int tableBits) {
    return (1 << tableBits) + (symbolCount / 2) * (1 << (MaxCodeLength - tableBits));
}
constexpr int CharTableSize = TableCapacity(CharSymbolCount, CharTableBits);       // 10,208
constexpr int SmallTableSize = TableCapacity(PreCodeSymbolCount, SmallTableBits);  // 2,560
static_assert(PreCodeSymbolCount >= PositionSymbolCount, "one small table serves both codes");

// What the entries of a code carry.
enum class EntryKind {
    Symbol,    // the symbol itself
    Char,      // the symbol itself, literals marked with EntryLiteral
    Position,  // position code: distance 2^(s-1) + 1 (1 for s = 0) plus the
               // value of s - 1 extra bits, which the entry's drop counts
};

// Builds the table of the code with the given lengths (0 = unused, else 1
// to 16; symbols in increasing order get increasing codes within a length,
// shorter codes come first).  False when the lengths over-subscribe the code
// space or leave part of it empty (an all-zero list excepted, see above);
// the table is then unusable.
// With positionBases (for EntryKind::Position) it also fills the bases
// beside the entries (a table of tableCapacity).
bool BuildDecodeTable(int symbolCount, const uint8_t* lengths, int tableBits, uint32_t* table,
                      int tableCapacity, EntryKind kind, uint32_t* positionBases = nullptr);

// A code's lengths as the block reader gathers them while it reads them:
// the symbols that have a code, in increasing order, and the number of
// codes of each length.  Built from it, a table costs in proportion to the
// codes present, not to the alphabet (most blocks use few of the 510
// char/length symbols).
struct CodeLengthList {
    uint32_t Count[MaxCodeLength + 1];  // Count[0] stays 0
    uint16_t Symbols[CharSymbolCount];
    uint32_t SymbolCount;
};

// Starts an empty list.
inline void ClearCodeLengthList(CodeLengthList& list) {
    for (uint32_t& n : list.Count) n = 0;
    list.SymbolCount = 0;
}

// Adds symbol (above the last one added) with a length of 1 to 16.
inline void AddCodeLength(CodeLengthList& list, uint32_t symbol, uint32_t length) {
    list.Symbols[list.SymbolCount++] = static_cast<uint16_t>(symbol);
    ++list.Count[length];
}

// BuildDecodeTable for the lengths in list: lengths[s] is read only for
// the symbols listed, so the others need not be written at all.
bool BuildDecodeTableFromList(const uint8_t* lengths, const CodeLengthList& list, int tableBits, uint32_t* table,
                              int tableCapacity, EntryKind kind, uint32_t* positionBases = nullptr);

// Gives the matches of a char/length table's main level (EntryKind::Char,
// charBits up to CharTableBits) their position where the position code
// that follows fits the rest of the index bits and the whole item takes at
// most maxItemBits, and fills matchBases (2^charBits entries) beside them.
// positionTable and positionBases are the position code's table
// (EntryKind::Position, with its bases) of positionBits.  Every other entry
// stays as it was, and the table decodes the same codes.
void AddMatchPositions(uint32_t* charTable, uint32_t* matchBases, int charBits, const uint32_t* positionTable,
                       const uint32_t* positionBases, int positionBits, uint32_t maxItemBits);

// Fills the table for a code of one symbol that takes no bits.
void BuildSingleSymbolTable(int symbolCount, uint32_t symbol, int tableBits, uint32_t* table,
                            EntryKind kind, uint32_t* positionBases = nullptr);

}  // namespace arj
