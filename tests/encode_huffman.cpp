// The Huffman stage and the bit writer: the exact bits of the block header
// in the cases that have escapes or special forms, code lengths kept to 16,
// block cuts, and when Unpackable is raised.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "encode/encoder_state.h"
#include "encode_harness.h"
#include "platform/file_io.h"

namespace {

using encodetest::Item;

// Feeds items straight into the Huffman stage, as the match finder would.
class HuffmanStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        encodetest::ResetCoderState();
        encoder_ = arj::CreateEncoder();
        ASSERT_NE(encoder_, nullptr);
        Begin();
    }
    void TearDown() override {
        arj::DestroyEncoder(encoder_);
        CloseOutput();
        encodetest::ResetCoderState();
    }
    // Starts an entry whose output goes to a fresh file.
    void Begin() {
        CloseOutput();
        output_ = arj::OpenFile(dir_.EngineFile("packed.bin").c_str(), "wb");
        ASSERT_NE(output_, arj::InvalidHandle);
        arj::ResetBitWriter(Stage().Writer, arj::SinkToFile(output_), transfer_);
        transfer_.OriginalSize = 1 << 30;
        arj::StartEncoding(Stage());
    }
    arj::HuffmanStage& Stage() { return encoder_->Stage; }
    std::vector<uint8_t> Finish() {
        arj::FinishEncoding(Stage());
        CloseOutput();
        return arjtest::ReadWholeFile(dir_.NativeFile("packed.bin"));
    }
    void CloseOutput() {
        if (output_ != arj::InvalidHandle) arj::CloseFile(output_);
        output_ = arj::InvalidHandle;
    }
    arjtest::TempDir dir_;
    arj::FileHandle output_ = arj::InvalidHandle;
    arj::TransferState transfer_{};
    arj::Encoder* encoder_ = nullptr;
};

// "0101 11" style bit strings (spaces ignored) to bytes, the last one
// completed with zero bits.
std::vector<uint8_t> BitsToBytes(const std::string& bits) {
    std::vector<uint8_t> bytes;
    int used = 0;
    for (char c : bits) {
        if (c == ' ') continue;
        if (used % 8 == 0) bytes.push_back(0);
        if (c == '1') bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80 >> (used % 8)));
        ++used;
    }
    return bytes;
}

std::string Binary(uint32_t value, int bits) {
    std::string out;
    for (int i = bits - 1; i >= 0; --i) out += ((value >> i) & 1) ? '1' : '0';
    return out;
}

std::string BitsOf(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < from + count; ++i) out += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return out;
}

TEST_F(HuffmanStageTest, OneSymbolBlockSendsTheSymbolAndNoItemBits) {
    for (int i = 0; i < 10; ++i) arj::RecordLiteral(Stage(), 'a');
    const std::vector<uint8_t> packed = Finish();
    // Count, empty pre-code, single char symbol, single position symbol 0;
    // the items take no bits, and the last byte is filled with zeros.
    const std::string expected =
        Binary(10, 16) + " 00000 00000 000000000 " + Binary('a', 9) + " 00000 00000";
    EXPECT_EQ(packed, BitsToBytes(expected));
    EXPECT_EQ(transfer_.PackedLeft, 7);

    const encodetest::Decoded decoded = encodetest::DecodeBytes(packed, 10);
    EXPECT_EQ(decoded.Status, 0u);
    EXPECT_EQ(decoded.Bytes, std::vector<uint8_t>(10, 'a'));
}

// Position symbols with Fibonacci counts give lengths 8, 8, 7, ... 1: the
// 7 and 8 escapes.  All matches have one length, so the char code is a
// single symbol and the position lengths start right after it.
TEST_F(HuffmanStageTest, PositionLengthsOfSevenAndEightUseTheOneRunEscape) {
    const uint32_t counts[9] = {1, 1, 2, 3, 5, 8, 13, 21, 34};
    std::vector<Item> items;
    for (uint32_t b = 0; b < 9; ++b) {
        const uint16_t code = static_cast<uint16_t>(b == 0 ? 0 : 1u << (b - 1));
        for (uint32_t k = 0; k < counts[b]; ++k) {
            arj::RecordMatch(Stage(), 3, code);
            items.push_back(encodetest::Match(3, code));
        }
    }
    const std::vector<uint8_t> packed = Finish();
    EXPECT_EQ(BitsOf(packed, 0, 44), Binary(88, 16) + "00000" "00000" "000000000" + Binary(256, 9));
    const std::string lengths = "01001" "11110" "11110" "1110" "110" "101" "100" "011" "010" "001";
    EXPECT_EQ(BitsOf(packed, 44, lengths.size()), lengths);

    const encodetest::ParsedStream parsed = encodetest::ParseStream(packed, 88 * 3);
    ASSERT_EQ(parsed.Error, "");
    EXPECT_EQ(parsed.Items, items);
    // The decoder takes it too (the matches copy the zeros before the start).
    const encodetest::Decoded decoded = encodetest::DecodeBytes(packed, 88 * 3);
    EXPECT_EQ(decoded.Status, 0u);
    EXPECT_EQ(decoded.Bytes, std::vector<uint8_t>(88 * 3, 0));
}

// Two literals with `gap` unused symbols between them: the zero run is sent
// with the pre-code symbols 0 (single zeros), 1 (3 to 18) and 2 (20 and
// more); 19 takes a single zero and a run of 18.
TEST_F(HuffmanStageTest, ZeroRunsOfCharLengths) {
    struct Case {
        int Gap;
        std::vector<std::pair<int, uint32_t>> Symbols;
    };
    const std::vector<Case> cases = {
        {0, {{3, 0}, {3, 0}}},
        {1, {{3, 0}, {0, 0}, {3, 0}}},
        {2, {{3, 0}, {0, 0}, {0, 0}, {3, 0}}},
        {3, {{3, 0}, {1, 0}, {3, 0}}},
        {18, {{3, 0}, {1, 15}, {3, 0}}},
        {19, {{3, 0}, {0, 0}, {1, 15}, {3, 0}}},
        {20, {{3, 0}, {2, 0}, {3, 0}}},
        {254, {{3, 0}, {2, 234}, {3, 0}}},
    };
    for (const Case& c : cases) {
        Begin();
        arj::RecordLiteral(Stage(), 0);
        arj::RecordLiteral(Stage(), static_cast<uint8_t>(c.Gap + 1));
        const std::vector<uint8_t> packed = Finish();

        const encodetest::ParsedStream parsed = encodetest::ParseStream(packed, 2);
        ASSERT_EQ(parsed.Error, "") << c.Gap;
        ASSERT_EQ(parsed.Blocks.size(), 1u);
        EXPECT_EQ(parsed.Blocks[0].PreSymbols, c.Symbols) << "gap " << c.Gap;
        EXPECT_EQ(parsed.Blocks[0].PreCode.Single, c.Gap == 0 ? 3 : -1) << "gap " << c.Gap;
        const encodetest::Decoded decoded = encodetest::DecodeBytes(packed, 2);
        EXPECT_EQ(decoded.Status, 0u) << c.Gap;
        EXPECT_EQ(decoded.Bytes, (std::vector<uint8_t>{0, static_cast<uint8_t>(c.Gap + 1)})) << c.Gap;
    }
}

// Counts growing like the Fibonacci numbers would make a tree 20 levels
// deep: the lengths are folded back to 16 and still fill the code space.
TEST_F(HuffmanStageTest, CodeLengthsStayWithinSixteenBits) {
    std::vector<uint32_t> counts = {1, 1};
    while (counts.size() < 21) counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
    std::vector<Item> items;
    // Interleaved so that the block holds every symbol throughout.
    for (size_t round = 0; items.size() < 28656; ++round) {
        for (size_t s = 0; s < counts.size(); ++s) {
            if (round < counts[s]) {
                arj::RecordLiteral(Stage(), static_cast<uint8_t>(s * 7));
                items.push_back(encodetest::Lit(static_cast<uint8_t>(s * 7)));
            }
        }
    }
    const std::vector<uint8_t> packed = Finish();
    const encodetest::ParsedStream parsed = encodetest::ParseStream(packed, items.size());
    ASSERT_EQ(parsed.Error, "");  // the parser checks the code space
    ASSERT_EQ(parsed.Blocks.size(), 1u);
    // Natural depths 20, 20, 19 ... 1; the fold leaves 13 leaves on 1 to
    // 13 and the 8 rarest on 16.
    const std::vector<uint8_t>& lengths = parsed.Blocks[0].CharCode.Lengths;
    for (size_t sym = 0; sym < counts.size(); ++sym) {
        EXPECT_EQ(lengths[sym * 7], sym <= 7 ? 16 : 21 - sym) << sym;
    }
    EXPECT_EQ(parsed.Items, items);
    const encodetest::Decoded decoded = encodetest::DecodeBytes(packed, static_cast<int32_t>(items.size()));
    EXPECT_EQ(decoded.Status, 0u);
    EXPECT_EQ(decoded.Bytes, encodetest::ApplyItems(items));
}

// Far matches whose position symbols are rare: their position code and
// low distance bits together take 24 to 29 bits (symbols 12 to 15 with
// codes of 13 to 15 bits), beside literals and common near matches, so the
// parts come after char codes that leave every number of bits pending.
// One block of them.
TEST_F(HuffmanStageTest, LongPositionPartsBesideShortOnes) {
    std::vector<Item> items;
    // Enough history for the farthest distance.
    for (int i = 0; i < 26700; ++i) items.push_back(encodetest::Lit(static_cast<uint8_t>(i * 13 + i / 256)));
    // Position symbol 15 - k is used F(k) times (1, 1, 2, 3, 5 ...).
    std::vector<uint32_t> uses = {1, 1};
    while (uses.size() < 16) uses.push_back(uses[uses.size() - 1] + uses[uses.size() - 2]);
    for (uint32_t round = 0; round < uses.back(); ++round) {
        for (uint32_t k = 0; k < uses.size(); ++k) {
            if (round >= uses[k]) continue;
            const uint32_t b = 15 - k;
            uint32_t low = b > 1 ? (round * 2654435761u >> 7) & ((1u << (b - 1)) - 1) : 0;
            if (b == 15) low %= 26623 - (1u << 14);  // within the window
            const uint32_t code = b == 0 ? 0 : ((1u << (b - 1)) | low);
            const uint32_t length = 3 + (round * 7 + k) % 254;
            items.push_back(encodetest::Match(static_cast<uint16_t>(length), static_cast<uint16_t>(code)));
            if ((round + k) % 2 == 0) items.push_back(encodetest::Lit(static_cast<uint8_t>(round + k)));
        }
    }
    size_t total = 0;
    for (const Item& item : items) {
        if (item.Length == 0) {
            arj::RecordLiteral(Stage(), item.Literal);
        } else {
            arj::RecordMatch(Stage(), item.Length, item.DistanceCode);
        }
        total += item.Length == 0 ? 1 : item.Length;
    }
    const std::vector<uint8_t> packed = Finish();
    const encodetest::ParsedStream parsed = encodetest::ParseStream(packed, total);
    ASSERT_EQ(parsed.Error, "");
    ASSERT_EQ(parsed.Blocks.size(), 1u);
    const std::vector<uint8_t>& lengths = parsed.Blocks[0].PositionCode.Lengths;
    ASSERT_GE(lengths.size(), 16u);
    EXPECT_EQ(lengths[15] + 14, 29);
    EXPECT_EQ(lengths[12] + 11, 24);
    EXPECT_EQ(parsed.Items, items);
    const encodetest::Decoded decoded = encodetest::DecodeBytes(packed, static_cast<int32_t>(total));
    EXPECT_EQ(decoded.Status, 0u);
    EXPECT_EQ(decoded.Bytes, encodetest::ApplyItems(items));
}

// Equal counts: the heap keeps a sifted entry above an equal child and takes
// the left of two equal children, which decides the shape of the tree.
TEST_F(HuffmanStageTest, EqualCountsAreBrokenTheSameWay) {
    struct Case {
        std::vector<uint8_t> Literals;
        std::vector<uint8_t> Lengths;  // of A, B, C, D
    };
    const Case cases[] = {
        {{'A', 'B', 'C', 'C', 'D', 'D'}, {3, 3, 2, 1}},
        {{'A', 'B', 'B', 'C', 'D'}, {3, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        Begin();
        for (uint8_t b : c.Literals) arj::RecordLiteral(Stage(), b);
        const std::vector<uint8_t> packed = Finish();
        const encodetest::ParsedStream parsed = encodetest::ParseStream(packed, c.Literals.size());
        ASSERT_EQ(parsed.Error, "");
        const std::vector<uint8_t>& lengths = parsed.Blocks[0].CharCode.Lengths;
        EXPECT_EQ(std::vector<uint8_t>(lengths.begin() + 'A', lengths.begin() + 'E'), c.Lengths);
    }
}

// Blocks are cut where a group of eight would start with less than 25
// bytes left: 4,549 groups of literals, fewer groups of matches; the count
// field counts items.
TEST_F(HuffmanStageTest, BlocksHoldWholeGroupsUpToTheBufferSize) {
    std::vector<Item> items;
    for (int i = 0; i < 40000; ++i) {
        items.push_back(encodetest::Lit(static_cast<uint8_t>(i * 31)));
    }
    for (int i = 0; i < 20000; ++i) items.push_back(encodetest::Match(static_cast<uint16_t>(3 + i % 200), static_cast<uint16_t>(i % 9000)));
    for (const Item& item : items) {
        if (item.Length == 0) {
            arj::RecordLiteral(Stage(), item.Literal);
        } else {
            arj::RecordMatch(Stage(), item.Length, item.DistanceCode);
        }
    }
    const std::vector<uint8_t> packed = Finish();
    size_t total = 0;
    for (const Item& item : items) total += item.Length == 0 ? 1 : item.Length;
    const encodetest::ParsedStream parsed = encodetest::ParseStream(packed, total);
    ASSERT_EQ(parsed.Error, "");
    EXPECT_EQ(parsed.Items, items);
    ASSERT_GE(parsed.Blocks.size(), 3u);
    EXPECT_EQ(parsed.Blocks[0].Count, 36392u);  // 4,549 groups of literals
    uint32_t sum = 0;
    for (size_t b = 0; b < parsed.Blocks.size(); ++b) {
        if (b + 1 < parsed.Blocks.size()) {
            EXPECT_EQ(parsed.Blocks[b].Count % 8, 0u) << b;
        }
        sum += parsed.Blocks[b].Count;
    }
    EXPECT_EQ(sum, items.size());
    // The stream ends with the byte that holds its last bit.
    EXPECT_EQ(packed.size(), (parsed.BitsUsed + 7) / 8);
}

// Unpackable is raised by the write that takes the output past
// OriginalSize; output exactly as long as the file does not raise it.
TEST(BitWriterTest, UnpackableWhenTheOutputPassesTheFileSize) {
    encodetest::ResetCoderState();
    const std::vector<uint8_t> data = encodetest::DataBytes("fixtures/originals/docs/fields.c");
    const encodetest::Encoded full = encodetest::EncodeBytes(data, 1);
    ASSERT_EQ(full.Status, 0u);
    const int32_t size = static_cast<int32_t>(full.Packed.size());
    EXPECT_EQ(full.PackedLeft, size);
    EXPECT_EQ(full.Unpackable, 0);

    const encodetest::Encoded exact = encodetest::EncodeBytes(data, 1, size);
    EXPECT_EQ(exact.Unpackable, 0);
    EXPECT_EQ(exact.Packed, full.Packed);
    const encodetest::Encoded over = encodetest::EncodeBytes(data, 1, size - 1);
    EXPECT_EQ(over.Unpackable, 1);
    EXPECT_EQ(over.Status, 0u);
    EXPECT_EQ(over.Packed, full.Packed);  // the last write still went out

    // Raised at a 16 KB write in the middle: the writes go on to the end of
    // the data, but no last block is sent.
    const std::vector<uint8_t> random = encodetest::RandomBytes(100000, 5);
    const encodetest::Encoded early = encodetest::EncodeBytes(random, 1, 40000);
    EXPECT_EQ(early.Status, 0u);
    EXPECT_EQ(early.Unpackable, 1);
    EXPECT_EQ(early.Packed.size(), 65536u);
    EXPECT_EQ(early.PackedLeft, 65536);
}

}  // namespace
