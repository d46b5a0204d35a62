// Hand-made streams, one line each with the outcome they must have: the
// format's corners that valid data rarely shows, and every way a stream can
// break the format.  A broken stream ends in StatusBadTable (9964) with
// nothing written but the whole windows before the break; the rest decode
// to exactly the bytes given.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "decode_harness.h"
#include "platform/crc32.h"
#include "platform/fault_injection.h"
#include "support/stream_builder.h"

using namespace arjtest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes Zeros(size_t n) { return Bytes(n, 0); }
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

CodeSpec One(int symbol) { return CodeSpec{{}, symbol}; }
CodeSpec Lengths(std::vector<uint8_t> lengths) { return CodeSpec{std::move(lengths), -1}; }

// A block whose three codes all have one symbol.
HuffmanStream Singles(uint32_t count, int charSymbol, int positionSymbol) {
    HuffmanStream h;
    h.Block(count, One(charSymbol), One(positionSymbol), One(0));
    return h;
}

// Char lengths with the given (symbol, length) pairs, the rest 0.
CodeSpec CharLengths(std::initializer_list<std::pair<int, int>> pairs) {
    int top = 0;
    for (const auto& p : pairs) top = std::max(top, p.first + 1);
    CodeSpec code{std::vector<uint8_t>(static_cast<size_t>(top), 0), -1};
    for (const auto& p : pairs) code.Lengths[static_cast<size_t>(p.first)] = static_cast<uint8_t>(p.second);
    return code;
}

// A code over 17 symbols with lengths 1, 2, ..., 15, 16, 16.
CodeSpec ChainPositions() {
    CodeSpec code{{}, -1};
    for (int l = 1; l <= 15; ++l) code.Lengths.push_back(static_cast<uint8_t>(l));
    code.Lengths.push_back(16);
    code.Lengths.push_back(16);
    return code;
}

// 'a'..'m' take 1..13 bits, 'n', 'o' 15 bits, 'p', 'q' and the match
// symbols of lengths 4 and 256 16 bits: a complete code.
CodeSpec ChainChars() {
    return CharLengths({{'a', 1},  {'b', 2},  {'c', 3},  {'d', 4},  {'e', 5},  {'f', 6},  {'g', 7},
                        {'h', 8},  {'i', 9},  {'j', 10}, {'k', 11}, {'l', 12}, {'m', 13}, {'n', 15},
                        {'o', 15}, {'p', 16}, {'q', 16}, {257, 16}, {509, 16}});
}

HuffmanStream LongCodes() {
    HuffmanStream h;
    h.Block(0, ChainChars(), ChainPositions());
    for (char c = 'a'; c <= 'q'; ++c) h.Literal(static_cast<uint8_t>(c));
    h.Match(256, 1).Match(4, 270);  // 270 back: position symbol 9, a 10-bit code
    return h;
}

HuffmanStream EscapedPreCode() {
    HuffmanStream h;
    h.Block(0, CharLengths({{'x', 1}, {'y', 1}}), One(0), Lengths({1, 2, 3, 4, 5, 6, 7, 8, 8}));
    h.Literal('x').Literal('y');
    return h;
}

// Char lengths of symbols 0 and 1 are 1, sent with zero runs: n lengths
// announced, then the run given.
HuffmanStream ZeroRunTo(uint32_t announced, uint32_t runSymbol, uint32_t runBits, uint32_t runValue) {
    HuffmanStream h;
    h.Header(0).Put(9, announced).PreSymbol(3).PreSymbol(3).PreSymbol(runSymbol).Put(runBits, runValue);
    h.Positions(One(0)).Put(1, 1).Put(1, 0);  // literal 1, literal 0
    return h;
}

// A long block (its matches given their positions by the char table) of
// literals with a match of 3 reaching distance back in the middle, where
// the fast loop meets it; the bytes it decodes to, if it is valid.
HuffmanStream FarMatchInALongBlock(uint32_t distance) {
    HuffmanStream h;
    h.Block(0, CharLengths({{'a', 1}, {256, 1}}), Lengths(CompleteLengths(17, {1, 15})));
    for (int i = 0; i < 300; ++i) h.Literal('a');
    h.Match(3, distance);
    for (int i = 0; i < 700; ++i) h.Literal('a');
    return h;
}
Bytes FarMatchOutput() { return Cat(Cat(Bytes(300, 'a'), Zeros(3)), Bytes(700, 'a')); }

struct StreamCase {
    const char* What;
    int Method;
    Bytes Data;
    int32_t Size;
    uint32_t Status;
    Bytes Output;
    int32_t Packed = -1;
};

std::ostream& operator<<(std::ostream& os, const StreamCase& c) { return os << c.What; }

const std::vector<StreamCase>& Cases() {
    static const std::vector<StreamCase> cases = {
        // ---- Methods 1-3: valid corners ----
        {"one-symbol codes repeat their symbol and take no bits", 1, {0, 0, 0, 0, 0x04, 0x10, 0}, 5, 0, B("AAAAA")},
        {"a block count of 0 is 65,536 codes, then the next block", 1,
         Singles(0, 'A', 0).Block(1, One('B'), One(0), One(0)).Bytes(), 65537, 0, Cat(Bytes(65536, 'A'), B("B"))},
        {"a block of 2 codes, then the next block", 1,
         Singles(2, 'A', 0).Block(0, One('B'), One(0), One(0)).Bytes(), 4, 0, B("AABB")},
        {"pre-code lengths 7 and 8 use the escape", 1, EscapedPreCode().Bytes(), 2, 0, B("xy")},
        {"codes of 13 to 16 bits (char and position)", 1, LongCodes().Bytes(), 277, 0,
         Cat(Cat(B("abcdefghijklmnopq"), Bytes(256, 'q')), B("defg"))},
        {"a zero run may end exactly at 510 lengths", 1, ZeroRunTo(510, 2, 9, 488).Bytes(), 2, 0, {1, 0}},
        {"a zero run may pass the count inside 510", 1, ZeroRunTo(3, 1, 4, 0).Bytes(), 2, 0, {1, 0}},
        {"an unused position code may name a symbol outside it", 1, Singles(0, 'B', 17).Bytes(), 3, 0, B("BBB")},
        {"an unused position code may be empty", 1,
         HuffmanStream().Block(0, One('C'), Lengths({0, 0})).Bytes(), 3, 0, B("CCC")},
        {"a match before the entry's first byte copies zeros", 1, Singles(0, 256, 0).Bytes(), 3, 0, Zeros(3)},
        {"a match may reach exactly 26,624 back", 1, Singles(0, 256, 15).Put(14, 10239).Bytes(), 3, 0, Zeros(3)},
        {"a match from one lookup may reach exactly 26,624 back", 1, FarMatchInALongBlock(26624).Bytes(), 1003, 0,
         FarMatchOutput()},
        {"a block's code keeps no length of the block before", 1,
         HuffmanStream()
             .Block(3, CharLengths({{'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {'e', 3}, {'f', 3}, {'g', 3}, {'x', 3}}),
                    One(0))
             .Literal('a').Literal('x').Literal('g')
             .Block(0, CharLengths({{'b', 1}, {'y', 1}}), One(0))
             .Literal('y').Literal('b').Literal('y')
             .Bytes(),
         6, 0, B("axgyby")},
        {"the last match is written whole past the original size", 1,
         HuffmanStream().Block(0, CharLengths({{'a', 1}, {263, 1}}), One(0)).Literal('a').Match(10, 1).Bytes(), 5,
         0, Bytes(11, 'a')},

        // ---- Methods 1-3: broken streams ----
        {"pre-code count 20 (19 symbols)", 1, HuffmanStream().Put(16, 1).Put(5, 20).Bytes(), 9, 9964, {}},
        {"pre-code count 31", 1, HuffmanStream().Put(16, 1).Put(5, 31).Bytes(), 9, 9964, {}},
        {"pre-code length 17 from the escape", 1, HuffmanStream().Put(16, 1).Put(5, 1).Ones(13).Put(1, 0).Bytes(), 9,
         9964, {}},
        {"pre-code of one length-16 code: incomplete", 1,
         HuffmanStream().Put(16, 1).Put(5, 1).Ones(12).Put(1, 0).Bytes(), 9, 9964, {}},
        {"pre-code of one length-1 code: incomplete", 1, HuffmanStream().Header(1, Lengths({1})).Bytes(), 9, 9964, {}},
        {"pre-code over-subscribed", 1, HuffmanStream().Header(1, Lengths({1, 1, 1})).Bytes(), 9, 9964, {}},
        {"pre-code filling the code space exactly twice", 1, HuffmanStream().Header(1, Lengths({1, 1, 1, 1})).Bytes(),
         9, 9964, {}},
        {"pre-code lengths that leave a hole", 1, HuffmanStream().Header(1, Lengths({1, 2, 3})).Bytes(), 9,
         9964, {}},
        {"char count 511 (510 symbols)", 1, HuffmanStream().Header(1).Put(9, 511).Bytes(), 9, 9964, {}},
        {"a zero run past the 510 char lengths", 1, ZeroRunTo(510, 2, 9, 489).Bytes(), 2, 9964, {}},
        {"a long zero run past 510 from the start", 1, HuffmanStream().Header(1).Put(9, 510).PreSymbol(2).Put(9, 511).Bytes(),
         2, 9964, {}},
        {"char lengths incomplete", 1, HuffmanStream().Header(1).Chars(Lengths({1})).Bytes(), 9, 9964, {}},
        {"char lengths over-subscribed", 1, HuffmanStream().Header(1).Chars(Lengths({1, 1, 1, 1})).Bytes(), 9, 9964,
         {}},
        {"a char length list that is all zeros", 1,
         HuffmanStream().Block(1, Lengths({0, 0, 0}), One(0)).Bytes(), 9, 9964, {}},
        {"one-symbol char code naming symbol 510", 1, Singles(1, 510, 0).Bytes(), 9, 9964, {}},
        {"one-symbol char code naming symbol 511", 1, Singles(1, 511, 0).Bytes(), 9, 9964, {}},
        {"one-symbol pre-code naming symbol 19, used", 1, HuffmanStream().Header(1, One(19)).Put(9, 5).Bytes(), 9,
         9964, {}},
        {"position count 18 (17 symbols)", 1, HuffmanStream().Header(1).Chars(One('A')).Put(5, 18).Bytes(), 9, 9964,
         {}},
        {"position length 20 from the escape", 1,
         HuffmanStream().Header(1).Chars(One('A')).Put(5, 1).Ones(16).Put(1, 0).Bytes(), 9, 9964, {}},
        {"position lengths over-subscribed", 1,
         HuffmanStream().Header(1).Chars(One('A')).Positions(Lengths({1, 1, 1})).Bytes(), 9, 9964, {}},
        {"one-symbol position code naming symbol 31, used", 1, Singles(0, 256, 31).Bytes(), 3, 9964, {}},
        {"an empty position code, used", 1, HuffmanStream().Block(0, One(256), Lengths({0, 0})).Bytes(), 3, 9964, {}},
        {"a match reaching 26,625 back", 1, Singles(0, 256, 15).Put(14, 10240).Bytes(), 3, 9964, {}},
        {"a match from one lookup reaching 26,625 back", 1, FarMatchInALongBlock(26625).Bytes(), 1003, 9964, {}},
        {"position symbol 16 always reaches past the window", 1, Singles(0, 256, 16).Put(15, 0).Bytes(), 3, 9964, {}},
        {"a bad table in a later block", 1, Singles(2, 'A', 0).Put(16, 1).Put(5, 25).Bytes(),
         5, 9964, {}},
        {"a header cut by the compressed size", 1, Singles(0, 'A', 0).Bytes(), 3, 9964, {}, 4},
        {"a block header wanted past the data", 1, Singles(0, 'A', 0).Bytes(), 65537, 9964,
         Bytes(2 * 26624, 'A')},
        {"the last code cut by the compressed size", 1, LongCodes().Bytes(), 277, 9964, {},
         static_cast<int32_t>(LongCodes().Bytes().size()) - 1},

        // ---- Method 4 ----
        {"literals and the smallest match, by hand", 4, {0x30, 0x98, 0xA0, 0x02}, 5, 0, B("ababa")},
        {"an item cut by the compressed size", 4, {0x30, 0x98, 0xA0, 0x02}, 5, 9964, {}, 3},
        {"items wanted past the data", 4, {0x30, 0x98, 0xA0, 0x02}, 6, 9964, {}},
        {"the longest match", 4, FastStream().Literal('z').Match(256, 1).Bytes(), 257, 0, Bytes(257, 'z')},
        {"a match before the entry's first byte copies zeros", 4, FastStream().Literal('q').Match(3, 15872).Bytes(), 4,
         0, Cat(B("q"), Zeros(3))},
        {"the last match is written whole past the original size", 4, FastStream().Literal('k').Match(20, 1).Bytes(),
         2, 0, Bytes(21, 'k')},
    };
    return cases;
}

class Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streams, DecodeToTheirOutcome) {
    const StreamCase& c = GetParam();
    DecodeRun run;
    run.Method = c.Method;
    run.Data = c.Data;
    run.OriginalSize = c.Size;
    run.PackedSize = c.Packed;
    const DecodeOutcome x = DecodeBytes(run);
    EXPECT_EQ(x.Status, c.Status);
    EXPECT_EQ(x.Output, c.Output);
    if (c.Status == 0) {
        EXPECT_EQ(x.Crc, arj::Crc32Of(c.Output.data(), c.Output.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Streams, ::testing::ValuesIn(Cases()));

// The farthest method 4 position (four ones, then 13 bits without a zero
// bit) onto real data: "ab" repeated, then 3 bytes from 15,872 back.
TEST(FastStreams, FarthestPositionReachesItsByte) {
    FastStream s;
    s.Literal('a').Literal('b');
    for (int i = 0; i < 62; ++i) s.Match(256, 2);
    s.Match(3, 15872);
    DecodeRun run;
    run.Method = 4;
    run.Data = s.Bytes();
    run.OriginalSize = 2 + 62 * 256 + 3;
    const DecodeOutcome x = DecodeBytes(run);
    EXPECT_EQ(x.Status, 0u);
    EXPECT_EQ(x.Output, Cat(Repeat("ab", 7937), B("aba")));
}

// Matches that cross the end of the window, in both methods: the flush
// comes at exactly 26,624 bytes, in the middle of the match.
TEST(FastStreams, MatchesAcrossTheWindowEnd) {
    FastStream fast;
    fast.Literal('a').Literal('b').Literal('c');
    HuffmanStream huff;
    huff.Block(0, CharLengths({{'a', 2}, {'b', 2}, {'c', 2}, {509, 2}}), One(2));  // distances 3 and 4
    huff.Literal('a').Literal('b').Literal('c');
    for (int i = 0; i < 105; ++i) {
        fast.Match(256, 3);
        huff.Match(256, 3);
    }
    const Bytes expected = Repeat("abc", (3 + 105 * 256) / 3);
    for (int method : {1, 4}) {
        DecodeRun run;
        run.Method = method;
        run.Data = method == 4 ? fast.Bytes() : huff.Bytes();
        run.OriginalSize = static_cast<int32_t>(expected.size());
        const DecodeOutcome x = DecodeBytes(run);
        EXPECT_EQ(x.Status, 0u) << method;
        EXPECT_EQ(x.Output, expected) << method;
        EXPECT_EQ(x.Progress.size(), 1u) << method;
    }
}

// An entry of many windows, longer than the decoders' buffer, so that the
// output crosses many window ends and several slides of the buffer: short
// and long matches at near and far distances (overlapping ones included),
// literal runs, and for method 1 blocks of a few hundred codes.  Whatever the
// buffering, the output is cut into whole windows: one write and one report
// of 26,624 bytes each, and a tail.
TEST(FastStreams, EntriesOfManyWindowsFlushWindowByWindow) {
    constexpr size_t Window = 26624;
    constexpr size_t Size = 21 * Window + 1234;
    struct Item {
        uint32_t Length;    // 0: a literal
        uint32_t Value;     // the literal, or the distance
    };
    std::mt19937 random(77);
    std::vector<Item> items;
    Bytes expected;
    const uint32_t distances[] = {1, 2, 7, 8, 9, 39, 40, 300, 4097, 15872};
    while (expected.size() < Size) {
        const uint32_t pick = random() % 8;
        if (expected.size() < 16000 || pick < 3) {
            const uint8_t byte = static_cast<uint8_t>('a' + random() % 20);
            items.push_back({0, byte});
            expected.push_back(byte);
            continue;
        }
        const uint32_t length = pick == 3 ? 256 : 3 + random() % (pick == 4 ? 254 : 45);
        const uint32_t distance = distances[random() % (sizeof distances / sizeof distances[0])];
        items.push_back({length, distance});
        for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
    }

    FastStream fast;
    HuffmanStream huff;
    // Every symbol has a code: 508 char codes of 9 bits and 2 of 8, 15
    // position codes of 4 bits and 2 of 5.
    std::vector<uint8_t> charLengths(510, 9), positionLengths(17, 4);
    charLengths[0] = charLengths[1] = 8;
    positionLengths[15] = positionLengths[16] = 5;
    constexpr size_t BlockCodes = 777;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i % BlockCodes == 0)
            huff.Block(static_cast<uint32_t>(std::min(BlockCodes, items.size() - i)), Lengths(charLengths),
                       Lengths(positionLengths));
        const Item& item = items[i];
        if (item.Length == 0) {
            fast.Literal(static_cast<uint8_t>(item.Value));
            huff.Literal(static_cast<uint8_t>(item.Value));
        } else {
            fast.Match(item.Length, item.Value);
            huff.Match(item.Length, item.Value);
        }
    }

    for (int method : {1, 4}) {
        for (DecodeMode mode : {DecodeMode::Extract, DecodeMode::Test}) {
            SCOPED_TRACE(method);
            DecodeRun run;
            run.Method = method;
            run.Data = method == 4 ? fast.Bytes() : huff.Bytes();
            run.OriginalSize = static_cast<int32_t>(expected.size());
            run.Mode = mode;
            arj::fault::StartCounting();
            const DecodeOutcome x = DecodeBytes(run);
            const int64_t writes = arj::fault::Calls(arj::FaultSite::Write);
            arj::fault::Reset();
            EXPECT_EQ(x.Status, 0u);
            EXPECT_EQ(x.Crc, arj::Crc32Of(expected.data(), expected.size()));
            ASSERT_EQ(x.Progress.size(), expected.size() / Window);
            for (size_t w = 0; w < x.Progress.size(); ++w) {
                EXPECT_EQ(x.Progress[w].second, static_cast<int32_t>(Window));
                EXPECT_EQ(x.Progress[w].first, static_cast<int32_t>((w + 1) * Window * 100 / expected.size()));
            }
            if (mode == DecodeMode::Extract) {
                EXPECT_TRUE(x.Output == expected);
                EXPECT_EQ(writes, static_cast<int64_t>(expected.size() / Window + 1));
            } else {
                EXPECT_EQ(writes, 0);
            }
        }
    }
}

// A complete code over symbols.size() symbols (at least two) whose lengths
// range from a few bits to 16: leaves of a binary tree split at random, a
// third of the time the deepest one, so that some codes go past the
// decoders' main tables.
std::vector<uint8_t> SkewedLengths(int symbolCount, const std::vector<int>& symbols, std::mt19937& random) {
    std::vector<uint8_t> depths = {0};
    while (depths.size() < symbols.size()) {
        size_t pick = random() % depths.size();
        if (random() % 3 == 0)
            for (size_t i = 0; i < depths.size(); ++i)
                if (depths[i] < 16 && (depths[pick] >= 16 || depths[i] > depths[pick])) pick = i;
        if (depths[pick] >= 16) continue;
        ++depths[pick];
        depths.push_back(depths[pick]);
    }
    std::shuffle(depths.begin(), depths.end(), random);
    std::vector<uint8_t> lengths(static_cast<size_t>(symbolCount), 0);
    for (size_t i = 0; i < symbols.size(); ++i) lengths[static_cast<size_t>(symbols[i])] = depths[i];
    return lengths;
}

// Random streams whose codes take every shape the fast loops meet: literal
// runs of every length up to and past one refill, literals and matches with
// codes longer than the main table, position codes from subtables and their
// extra bits, blocks of 1 to 9 codes as well as long ones (so that a block
// ends at every point of a fast step, and blocks whose char table gives
// matches their positions alternate with blocks whose does not), matches
// reaching before the entry's
// first byte, and entries of a few windows whose ends fall anywhere in the
// input buffer.  Both methods decode them to exactly the bytes they encode.
TEST(FastStreams, RandomCodesOfEveryShapeDecodeExactly) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const size_t size = 3 * 26624 + random() % 26624;
        HuffmanStream huff;
        FastStream fast;
        Bytes huffExpected, fastExpected;
        const auto copy = [](Bytes& out, uint32_t length, uint32_t distance) {
            for (uint32_t i = 0; i < length; ++i)
                out.push_back(out.size() >= distance ? out[out.size() - distance] : 0);
        };
        const uint32_t blockSizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 300, 2000, 5000};
        while (huffExpected.size() < size) {
            // A block with codes of its own: some literals, some match
            // lengths (3, 4 and 256 among them), some position symbols.
            std::vector<int> literals, lengths, chars, positions;
            for (int n = 2 + static_cast<int>(random() % 60); n > 0; --n) literals.push_back(static_cast<int>(random() % 256));
            std::sort(literals.begin(), literals.end());
            literals.erase(std::unique(literals.begin(), literals.end()), literals.end());
            lengths = {3, 4, 256};
            for (int n = static_cast<int>(random() % 20); n > 0; --n) lengths.push_back(5 + static_cast<int>(random() % 251));
            std::sort(lengths.begin(), lengths.end());
            lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
            chars = literals;
            for (int length : lengths) chars.push_back(length + 253);
            for (int p = 0; p <= 15; ++p)
                if (p < 2 || random() % 2 == 0) positions.push_back(p);
            const std::vector<uint8_t> charLengths = SkewedLengths(510, chars, random);
            const std::vector<uint8_t> positionLengths = SkewedLengths(17, positions, random);
            const uint32_t codes = blockSizes[random() % (sizeof blockSizes / sizeof blockSizes[0])];
            huff.Block(codes, Lengths(charLengths), Lengths(positionLengths));
            for (uint32_t i = 0; i < codes; ++i) {
                if (random() % 5 < 3) {
                    const uint8_t byte = static_cast<uint8_t>(literals[random() % literals.size()]);
                    huff.Literal(byte);
                    fast.Literal(byte);
                    huffExpected.push_back(byte);
                    fastExpected.push_back(byte);
                    continue;
                }
                const uint32_t length = static_cast<uint32_t>(lengths[random() % lengths.size()]);
                const int p = positions[random() % positions.size()];
                const uint32_t distance = std::min<uint32_t>(
                    p < 2 ? static_cast<uint32_t>(p) + 1 : (1u << (p - 1)) + 1 + (random() & ((1u << (p - 1)) - 1)),
                    26624);
                huff.Match(length, distance);
                copy(huffExpected, length, distance);
                const uint32_t near = std::min<uint32_t>(distance, 15872);
                fast.Match(length, near);
                copy(fastExpected, length, near);
            }
        }
        for (int method : {1, 4}) {
            const Bytes& expected = method == 4 ? fastExpected : huffExpected;
            DecodeRun run;
            run.Method = method;
            run.Data = method == 4 ? fast.Bytes() : huff.Bytes();
            run.OriginalSize = static_cast<int32_t>(expected.size());
            const DecodeOutcome x = DecodeBytes(run);
            EXPECT_EQ(x.Status, 0u) << method;
            EXPECT_TRUE(x.Output == expected) << method;
            EXPECT_EQ(x.PackedLeft, 0) << method;
        }
    }
}

// The fast loop's bit budget at its edges: literals whose codes take all
// 11 bits of the main table, in runs of every length, next to literals and
// a match of 16-bit codes (through a subtable) and position items of up to
// 29 bits.  A step that took more bits than its refill gave would look up
// codes in bits not yet loaded.
TEST(FastStreams, CodesAtTheEdgesOfTheBitBudget) {
    // Match lengths 3..7 take 1..5 bits (half the code space and more),
    // literals 0..61 take 11 bits, 62..124 and match length 256 16 bits.
    std::vector<uint8_t> charLengths(510, 0);
    for (int l = 1; l <= 5; ++l) charLengths[static_cast<size_t>(255 + l)] = static_cast<uint8_t>(l);
    for (int b = 0; b < 62; ++b) charLengths[static_cast<size_t>(b)] = 11;
    for (int b = 62; b < 125; ++b) charLengths[static_cast<size_t>(b)] = 16;
    charLengths[509] = 16;
    std::mt19937 random(31);
    HuffmanStream huff;
    huff.Block(0, Lengths(charLengths), ChainPositions());
    Bytes expected;
    uint32_t codes = 0;
    while (expected.size() < 3 * 26624 + 999) {
        const uint32_t pick = random() % 10;
        if (pick < 7) {
            // A run of 1 to 6 literals, short or long codes as they come.
            for (uint32_t n = 1 + random() % 6; n > 0; --n, ++codes) {
                const uint8_t byte = static_cast<uint8_t>(random() % 4 == 0 ? 62 + random() % 63 : random() % 62);
                huff.Literal(byte);
                expected.push_back(byte);
            }
            continue;
        }
        // A position symbol of 1 to 15 bits and all its extra bits.
        const uint32_t symbol = 1 + random() % 15;
        const uint32_t distance = std::min<uint32_t>(symbol < 2 ? symbol + 1 : (2u << (symbol - 1)), 26624);
        const uint32_t length = pick == 9 ? 256 : 3 + random() % 5;
        huff.Match(length, distance);
        for (uint32_t i = 0; i < length; ++i)
            expected.push_back(expected.size() >= distance ? expected[expected.size() - distance] : 0);
        ++codes;
    }
    ASSERT_LT(codes, 65536u);
    DecodeRun run;
    run.Data = huff.Bytes();
    run.OriginalSize = static_cast<int32_t>(expected.size());
    const DecodeOutcome x = DecodeBytes(run);
    EXPECT_EQ(x.Status, 0u);
    EXPECT_TRUE(x.Output == expected);
}

// An entry whose size ends inside a run of literals, with more codes of
// the block behind it, ends at its size in both methods: the fast loops
// never take a literal past the entry's end (a match may run past it, and
// is written whole).
TEST(FastStreams, AnEntryEndingInsideALiteralRunStopsAtItsSize) {
    std::vector<uint8_t> chars(510, 9);
    chars[0] = chars[1] = 8;
    for (int32_t size : {3 * 26624 + 1, 3 * 26624 + 2, 3 * 26624 + 3, 26624 - 1, 700}) {
        SCOPED_TRACE(size);
        HuffmanStream huff;
        FastStream fast;
        Bytes expected;
        for (int32_t i = 0; i < size + 600; ++i) {
            if (i % 60000 == 0) huff.Block(static_cast<uint32_t>(std::min(60000, size + 600 - i)), Lengths(chars), One(0));
            const uint8_t byte = static_cast<uint8_t>('a' + i % 23);
            huff.Literal(byte);
            fast.Literal(byte);
            if (i < size) expected.push_back(byte);
        }
        for (int method : {1, 4}) {
            DecodeRun run;
            run.Method = method;
            run.Data = method == 4 ? fast.Bytes() : huff.Bytes();
            run.OriginalSize = size;
            const DecodeOutcome x = DecodeBytes(run);
            EXPECT_EQ(x.Status, 0u) << method;
            EXPECT_TRUE(x.Output == expected) << method << " " << x.Output.size();
        }
    }
}

// Each entry starts from a zero history, also after an entry long enough to
// slide the decode buffer (which leaves its last window there): a match
// reaching before the next entry's first byte copies zeros, never bytes of
// the entry before.
TEST(HistoryStreams, AnEntryAfterASlideStillStartsFromZeros) {
    HuffmanStream longRun = Singles(0, 'x', 0);
    for (int i = 0; i < 4; ++i) longRun.Block(0, One('x'), One(0), One(0));
    const struct {
        int Method;
        Bytes Data;
        int32_t Size;
        Bytes Output;
    } probes[] = {
        {1, Singles(0, 256, 0).Bytes(), 3, Zeros(3)},
        {4, FastStream().Literal('q').Match(3, 15872).Bytes(), 4, Cat(B("q"), Zeros(3))},
    };
    for (const auto& probe : probes) {
        DecodeRun first;
        first.Method = 1;
        first.Data = longRun.Bytes();
        first.OriginalSize = 5 * 65536;
        ASSERT_EQ(DecodeBytes(first).Output, Bytes(5 * 65536, 'x'));
        DecodeRun next;
        next.Method = probe.Method;
        next.Data = probe.Data;
        next.OriginalSize = probe.Size;
        const DecodeOutcome x = DecodeBytes(next);
        EXPECT_EQ(x.Status, 0u) << probe.Method;
        EXPECT_EQ(x.Output, probe.Output) << probe.Method;
    }
}

}  // namespace
