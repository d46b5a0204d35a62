// The decode table builder on its own: every code of an accepted length
// list decodes to its symbol with its length, every slot is written, and
// lists that do not fill the code space exactly are refused.
#include <gtest/gtest.h>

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

}  // namespace
