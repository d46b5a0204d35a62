// The decode table builder on its own: every code of an accepted length
// list decodes to its symbol with its length, every slot is written, and
// lists that do not fill the code space exactly are refused.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decode/decode_tables.h"
#include "support/stream_builder.h"

using namespace arj;

namespace {

constexpr uint32_t Unwritten = 0xDEADBEEFu;

struct TableCase {
    const char* What;
    std::vector<uint8_t> Lengths;
    int TableBits;
    bool Accepted;
};

std::ostream& operator<<(std::ostream& os, const TableCase& c) { return os << c.What; }

std::vector<uint8_t> Chain(int top) {  // 1, 2, ..., top - 1, top, top
    std::vector<uint8_t> l;
    for (int i = 1; i <= top; ++i) l.push_back(static_cast<uint8_t>(i));
    l.push_back(static_cast<uint8_t>(top));
    return l;
}

// 252 twelve-bit prefixes with two 13-bit codes each, and short codes for
// the rest of the space (2048 + 1024 + 512 + 256 + 4 slots): about the most
// subtables that 510 symbols allow.
std::vector<uint8_t> ManySubtables() {
    std::vector<uint8_t> l = {1, 2, 3, 4, 10};
    l.insert(l.end(), 504, 13);
    return l;
}

// A few used symbols among 510, so that whole groups of eight lengths are
// zero, others mixed, and the last symbol lies past the last whole group.
std::vector<uint8_t> Sparse() { return arjtest::CompleteLengths(510, {3, 8, 9, 100, 255, 256, 300, 509}); }

// Two codes of one bit fill the space; a length of 17 among zeros must
// still refuse the list.
std::vector<uint8_t> LongLengthAmongZeros() {
    std::vector<uint8_t> l(24, 0);
    l[0] = l[1] = 1;
    l[10] = 17;
    return l;
}

std::vector<uint8_t> Balanced(int count) {
    std::vector<int> all;
    for (int s = 0; s < count; ++s) all.push_back(s);
    return arjtest::CompleteLengths(count, all);
}

const std::vector<TableCase>& Cases() {
    static const std::vector<TableCase> cases = {
        {"two codes of one bit", {1, 1}, 8, true},
        {"unused symbols between", {0, 2, 0, 1, 2}, 8, true},
        {"lengths 1 to 16 (subtables)", Chain(16), 8, true},
        {"lengths 1 to 16 in the char table", Chain(16), 12, true},
        {"510 symbols of 8 and 9 bits", Balanced(510), 12, true},
        {"252 subtables", ManySubtables(), 12, true},
        {"runs of unused symbols", Sparse(), 12, true},
        {"one code: half the space", {1}, 8, false},
        {"a hole", {1, 2, 3}, 8, false},
        {"a hole at 16 bits", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 12, false},
        {"over-subscribed", {1, 1, 1}, 8, false},
        {"exactly twice the space", {1, 1, 1, 1}, 8, false},
        {"twice the space in long codes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16, 16, 16}, 12,
         false},
        {"a length above 16", {1, 17}, 8, false},
        {"a length above 16 among zeros", LongLengthAmongZeros(), 8, false},
    };
    return cases;
}

// Looks the code up as the decoders do: main table, then the subtable.
uint32_t Lookup(const uint32_t* table, int tableBits, uint32_t code, uint32_t length, uint32_t* dropped) {
    const uint32_t left = code << (16 - length);  // 16-bit left-aligned
    uint32_t entry = table[left >> (16 - tableBits)];
    *dropped = 0;
    if (entry & EntryLink) {
        *dropped = static_cast<uint32_t>(tableBits);
        entry = table[(entry >> EntryValueShift) + (left & ((1u << (16 - tableBits)) - 1))];
    }
    *dropped += entry & EntryLengthMask;
    return entry;
}

class TableBuild : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableBuild, DecodesEveryCodeOrRefuses) {
    const TableCase& c = GetParam();
    std::vector<uint32_t> table(CharTableSize + 1, Unwritten);
    const int capacity = TableCapacity(static_cast<int>(c.Lengths.size()), c.TableBits);
    ASSERT_LE(capacity, CharTableSize);
    const bool ok = BuildDecodeTable(static_cast<int>(c.Lengths.size()), c.Lengths.data(), c.TableBits,
                                     table.data(), capacity, EntryKind::Symbol);
    ASSERT_EQ(ok, c.Accepted);
    for (int i = capacity; i <= CharTableSize; ++i) EXPECT_EQ(table[static_cast<size_t>(i)], Unwritten);
    if (!ok) return;

    for (int i = 0; i < (1 << c.TableBits); ++i) ASSERT_NE(table[static_cast<size_t>(i)], Unwritten) << i;
    const std::vector<uint32_t> codes = arjtest::CanonicalCodes(c.Lengths);
    for (size_t s = 0; s < c.Lengths.size(); ++s) {
        if (c.Lengths[s] == 0) continue;
        uint32_t dropped;
        const uint32_t entry = Lookup(table.data(), c.TableBits, codes[s], c.Lengths[s], &dropped);
        ASSERT_NE(entry, Unwritten) << s;
        EXPECT_EQ(entry >> EntryValueShift, s);
        EXPECT_EQ(dropped, c.Lengths[s]) << s;
        EXPECT_EQ(entry & EntrySpecial, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableBuild, ::testing::ValuesIn(Cases()));

TEST(TableKinds, PositionEntriesCarryBaseAndExtraBits) {
    std::vector<uint8_t> lengths(17, 0);
    lengths[0] = lengths[1] = lengths[16] = 2;
    lengths[5] = 2;
    std::vector<uint32_t> table(SmallTableSize);
    ASSERT_TRUE(BuildDecodeTable(17, lengths.data(), 8, table.data(), SmallTableSize, EntryKind::Position));
    // Codes 00, 01, 10, 11 for symbols 0, 1, 5, 16: the distance the extra
    // bits add to, their count, and the drop of code and extra bits.
    const uint32_t expect[4][3] = {{1, 0, 2}, {2, 0, 2}, {17, 4, 6}, {32769, 15, 17}};
    for (uint32_t code = 0; code < 4; ++code) {
        const uint32_t e = table[code << 6];
        EXPECT_EQ(e >> EntryValueShift, expect[code][0]);
        EXPECT_EQ((e >> EntryExtraShift) & EntryExtraMask, expect[code][1]);
        EXPECT_EQ(e & EntryLengthMask, expect[code][2]);
    }
}

// Every position symbol, with codes of 1 to 16 bits (the long ones through
// subtables) and its smallest and largest extra bits: the item its entry's
// drop takes, plus the base beside the entry, is the distance.
TEST(TableKinds, PositionBasesGiveTheDistanceOfEveryItem) {
    const std::vector<uint8_t> lengths = Chain(16);  // 17 symbols
    std::vector<uint32_t> table(SmallTableSize), bases(SmallTableSize);
    ASSERT_TRUE(BuildDecodeTable(17, lengths.data(), 8, table.data(), SmallTableSize, EntryKind::Position,
                                 bases.data()));
    const std::vector<uint32_t> codes = arjtest::CanonicalCodes(lengths);
    for (uint32_t s = 0; s < 17; ++s) {
        const uint32_t extraBits = s == 0 ? 0 : s - 1;
        const uint32_t base = s == 0 ? 1 : (1u << extraBits) + 1;
        for (const uint32_t extra : {0u, (1u << extraBits) - 1}) {
            // Code and extra bits left-aligned in 64 bits, then ones.
            const uint32_t itemBits = lengths[s] + extraBits;
            const uint64_t item = static_cast<uint64_t>(codes[s]) << extraBits | extra;
            uint64_t bits = item << (64 - itemBits) | ((uint64_t{1} << (64 - itemBits)) - 1);
            uint32_t index = static_cast<uint32_t>(bits >> 56);
            uint32_t entry = table[index];
            if (entry & EntryLink) {
                bits <<= 8;
                index = (entry >> EntryValueShift) + static_cast<uint32_t>(bits >> 56);
                entry = table[index];
            }
            ASSERT_EQ(entry & EntrySpecial, 0u) << s;
            const uint32_t drop = entry & EntryLengthMask;
            const uint32_t taken = drop == 0 ? 0 : static_cast<uint32_t>(bits >> (64 - drop));
            EXPECT_EQ(bases[index] + taken, base + extra) << "symbol " << s << " extra " << extra;
        }
    }
    // A code of one symbol takes no code bits: symbol 5's item is its four
    // extra bits alone, here 1001.
    BuildSingleSymbolTable(17, 5, 8, table.data(), EntryKind::Position, bases.data());
    ASSERT_EQ(table[0x9A] & EntryLengthMask, 4u);
    EXPECT_EQ(bases[0x9A] + 9u, 17u + 9u);
}

// Literals carry their byte and the literal mark; match symbols the match
// length itself.
TEST(TableKinds, CharEntriesCarryLiteralsAndMatchLengths) {
    std::vector<uint8_t> lengths(CharSymbolCount, 0);
    lengths['A'] = lengths[FirstMatchSymbol] = lengths[CharSymbolCount - 1] = 2;
    lengths[0] = 2;
    std::vector<uint32_t> table(CharTableSize);
    ASSERT_TRUE(BuildDecodeTable(CharSymbolCount, lengths.data(), CharTableBits, table.data(), CharTableSize,
                                 EntryKind::Char));
    const uint32_t quarter = 1u << (CharTableBits - 2);  // codes 00, 01, 10, 11: 0, 'A', 256, 509
    EXPECT_EQ(table[0], EntryLiteral | 2u);
    EXPECT_EQ(table[quarter], EntryLiteral | 'A' << EntryLiteralShift | 'A' << EntryValueShift | 2u);
    EXPECT_EQ(table[2 * quarter], static_cast<uint32_t>(MinMatchLength) << EntryValueShift | 2u);
    EXPECT_EQ(table[3 * quarter], static_cast<uint32_t>(MaxMatchLength) << EntryValueShift | 2u);
}

TEST(TableKinds, EmptyAndOutOfRangeCodesBuildTablesOfNoSymbol) {
    std::vector<uint32_t> table(SmallTableSize, Unwritten);
    const std::vector<uint8_t> zeros(19, 0);
    ASSERT_TRUE(BuildDecodeTable(19, zeros.data(), 8, table.data(), SmallTableSize, EntryKind::Symbol));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[static_cast<size_t>(i)], EntryNoSymbol);

    BuildSingleSymbolTable(17, 16, 8, table.data(), EntryKind::Position);
    EXPECT_EQ(table[200], (32769u << EntryValueShift) | (15u << EntryExtraShift) | 15u);  // no code bits
    BuildSingleSymbolTable(17, 17, 8, table.data(), EntryKind::Position);
    EXPECT_EQ(table[0], EntryNoSymbol);
    EXPECT_EQ(table[255], EntryNoSymbol);
}

// A match given its position by the char/length table: for every entry of
// the main level and many bit strings behind its index, the combined entry
// takes the same bits and gives the same length and distance as the match
// code and the position code looked up one after the other; every other
// entry is left as it was, and a match is combined exactly where its item
// fits the index and the bit budget (a position code from its main level).
struct MatchPositionCase {
    const char* What;
    std::vector<uint8_t> CharLengths;
    std::vector<uint8_t> PositionLengths;  // empty: one symbol, SinglePosition
    uint32_t SinglePosition;
    uint32_t MaxItemBits;
};

std::ostream& operator<<(std::ostream& os, const MatchPositionCase& c) { return os << c.What; }

// Match codes of 1 to 11 bits (lengths 3 to 13), the rest literals and long
// matches through subtables.
std::vector<uint8_t> MatchChain() {
    std::vector<uint8_t> l(CharSymbolCount, 0);
    for (int k = 0; k < 11; ++k) l[static_cast<size_t>(FirstMatchSymbol + k)] = static_cast<uint8_t>(k + 1);
    for (int b = 0; b < 16; ++b) l[static_cast<size_t>('a' + b)] = 15;  // the last 1/2048 of the space
    return l;
}

// 102 literals and matches mixed, of 6 and 7 bits: behind them some
// position codes fit the index and some do not.
std::vector<uint8_t> Mixed() {
    std::vector<int> symbols;
    for (int s = 0; s < CharSymbolCount; s += 5) symbols.push_back(s);
    return arjtest::CompleteLengths(CharSymbolCount, symbols);
}

class MatchPositions : public ::testing::TestWithParam<MatchPositionCase> {};

TEST_P(MatchPositions, GiveTheSameItemAsTwoLookups) {
    const MatchPositionCase& c = GetParam();
    std::vector<uint32_t> chars(CharTableSize), positions(SmallTableSize), bases(SmallTableSize);
    ASSERT_TRUE(BuildDecodeTable(CharSymbolCount, c.CharLengths.data(), CharTableBits, chars.data(), CharTableSize,
                                 EntryKind::Char));
    if (c.PositionLengths.empty()) {
        BuildSingleSymbolTable(PositionSymbolCount, c.SinglePosition, SmallTableBits, positions.data(),
                               EntryKind::Position, bases.data());
    } else {
        ASSERT_TRUE(BuildDecodeTable(PositionSymbolCount, c.PositionLengths.data(), SmallTableBits,
                                     positions.data(), SmallTableSize, EntryKind::Position, bases.data()));
    }
    const std::vector<uint32_t> single = chars;
    std::vector<uint32_t> matchBases(1u << CharTableBits, Unwritten);
    AddMatchPositions(chars.data(), matchBases.data(), CharTableBits, positions.data(), bases.data(), SmallTableBits,
                      c.MaxItemBits);
    for (size_t i = static_cast<size_t>(1) << CharTableBits; i < chars.size(); ++i) ASSERT_EQ(chars[i], single[i]);

    std::mt19937_64 random(7);
    uint32_t combined = 0;
    for (uint32_t index = 0; index < (1u << CharTableBits); ++index) {
        const uint32_t before = single[index], after = chars[index];
        const bool isMatch = (before & (EntryLiteral | EntrySpecial)) == 0;
        if (!isMatch) {
            EXPECT_EQ(after, before) << index;
            continue;
        }
        const uint32_t matchBits = before & EntryLengthMask;
        for (int trial = 0; trial < 16; ++trial) {
            const uint64_t bits = static_cast<uint64_t>(index) << (64 - CharTableBits) |
                                  (random() >> CharTableBits);
            // The two lookups: the match code, then the position item.
            uint64_t rest = bits << matchBits;
            uint32_t at = static_cast<uint32_t>(rest >> (64 - SmallTableBits));
            uint32_t position = positions[at];
            uint32_t positionTaken = 0;
            if (position & EntryLink) {
                rest <<= SmallTableBits;
                positionTaken = SmallTableBits;
                at = (position >> EntryValueShift) + static_cast<uint32_t>(rest >> (64 - (16 - SmallTableBits)));
                position = positions[at];
            }
            if (position & EntryNoSymbol) {
                EXPECT_EQ(after, before) << index;
                continue;
            }
            const uint32_t item = position & EntryLengthMask;
            const uint32_t distance =
                bases[at] + (item == 0 ? 0 : static_cast<uint32_t>(rest >> (64 - item)));
            const uint32_t total = matchBits + positionTaken + item;
            const uint32_t codeBits = total - (position >> EntryExtraShift & EntryExtraMask);
            // Position codes longer than their table's index stay with two
            // lookups.
            const bool fits = positionTaken == 0 && codeBits <= CharTableBits && total <= c.MaxItemBits;
            ASSERT_EQ((after & EntryWithPosition) != 0, fits) << index;
            if (!fits) {
                EXPECT_EQ(after, before) << index;
                continue;
            }
            ++combined;
            ASSERT_EQ(after & EntryLengthMask, total) << index;
            EXPECT_EQ(after >> EntryValueShift, before >> EntryValueShift) << index;
            EXPECT_EQ(after >> EntryCodeLengthShift & EntryCodeLengthMask, matchBits) << index;
            EXPECT_EQ(after & EntrySpecial, 0u) << index;
            EXPECT_EQ(matchBases[index] + static_cast<uint32_t>(bits >> (64 - total)), distance) << index;
        }
    }
    if (c.MaxItemBits > 0 && !c.PositionLengths.empty()) {
        EXPECT_GT(combined, 0u);
    }
}

const std::vector<MatchPositionCase>& MatchPositionCases() {
    static const std::vector<MatchPositionCase> cases = {
        {"match codes of 1 to 11 bits, positions of 1 to 16", MatchChain(), Chain(16), 0, 31},
        {"the same within a 24-bit budget", MatchChain(), Chain(16), 0, 24},
        {"mixed codes, balanced positions", Mixed(), Balanced(17), 0, 31},
        {"mixed codes, balanced positions, 24 bits", Mixed(), Balanced(17), 0, 24},
        {"a one-symbol position code takes no code bits", MatchChain(), {}, 12, 31},
        {"a one-symbol position code past the window budget", MatchChain(), {}, 16, 24},
        {"an unused position code gives nothing", MatchChain(), {}, 17, 31},
        {"no budget gives nothing", Mixed(), Balanced(17), 0, 0},
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchPositions, ::testing::ValuesIn(MatchPositionCases()));

}  // namespace
