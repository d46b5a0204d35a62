// Self-extracting programs: the configuration block's shared definitions
// (this file), the build through the sibling library (sfx_build.cpp) and its
// fault sweep (sfx_faults.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "sfx/sfx_block.h"

namespace {

using namespace arj;

// A finished file in memory: stub bytes with an unscrambled block ending at
// stubEnd and the trailing area, then archive bytes.
struct FakeFile {
    std::vector<uint8_t> bytes;
    size_t stubEnd;
};

FakeFile MakeFakeFile(size_t before, size_t after, uint32_t seed) {
    std::mt19937 random(seed);
    FakeFile file;
    file.bytes.resize(before + SfxBlockLength + SfxTrailingLength + after);
    for (uint8_t& byte : file.bytes) byte = static_cast<uint8_t>(random());
    file.stubEnd = before + SfxBlockLength;
    return file;
}

// Completes the block the way the engine does, from the shared primitives.
void CompleteBlock(FakeFile* file, uint32_t count) {
    uint8_t* block = file->bytes.data() + file->stubEnd - SfxBlockLength;
    uint8_t* pieces[3] = {block, block + SfxPieceLength[0],
                          block + SfxPieceLength[0] + SfxPieceLength[1]};
    StoreSfxValue(pieces[1], SfxEntryCountOffset, count);
    StoreSfxValue(pieces[1], SfxRecordedLengthOffset,
                  static_cast<uint32_t>(file->bytes.size() - SfxTrailingLength));
    uint32_t state = UpdateSfxIntegrityOverPieces(SfxIntegrityStart, pieces[0], pieces[1], pieces[2]);
    state = UpdateSfxIntegrity(state, file->bytes.data(), file->stubEnd - SfxBlockLength);
    const size_t stubStop = file->stubEnd + SfxTrailingLength;
    state = UpdateSfxIntegrity(state, file->bytes.data() + stubStop, file->bytes.size() - stubStop);
    StoreSfxValue(pieces[1], SfxIntegrityOffset, FinishSfxIntegrity(state));
    SfxScrambleTables tables;
    DeriveSfxScrambleTables(&tables);
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> plain(pieces[i], pieces[i] + SfxPieceLength[i]);
        ScrambleSfxPiece(tables, plain.data(), pieces[i], SfxPieceLength[i]);
    }
}

TEST(SfxBlock, ScrambleIsUndoneAndHidesThePlainBytes) {
    SfxScrambleTables tables;
    DeriveSfxScrambleTables(&tables);
    for (uint32_t length : SfxPieceLength) {
        std::vector<uint8_t> plain(length, 0), scrambled(length), back(length);
        for (uint32_t i = 0; i < length; i += 7) plain[i] = static_cast<uint8_t>(i);
        ScrambleSfxPiece(tables, plain.data(), scrambled.data(), length);
        UnscrambleSfxPiece(tables, scrambled.data(), back.data(), length);
        EXPECT_EQ(back, plain) << length;
        // A run of zeros must not come out as a repeating pattern.
        size_t same = 0;
        for (uint32_t i = 32; i < length; ++i) same += scrambled[i] == scrambled[i - 32];
        EXPECT_LT(same, length / 16) << length;
    }
    // Tables are derived afresh, always alike; every rotation turns.
    SfxScrambleTables again;
    DeriveSfxScrambleTables(&again);
    EXPECT_EQ(std::memcmp(&tables, &again, sizeof tables), 0);
    for (uint8_t turn : tables.Turn) EXPECT_TRUE(turn >= 1 && turn <= 7);
}

TEST(SfxBlock, ValuesAreLittleEndianAtTheirPositions) {
    std::vector<uint8_t> piece(SfxPieceLength[1], 0);
    StoreSfxValue(piece.data(), SfxRecordedLengthOffset, 0x11223344u);
    EXPECT_EQ(piece[SfxRecordedLengthOffset], 0x44);
    EXPECT_EQ(piece[SfxRecordedLengthOffset + 3], 0x11);
    EXPECT_EQ(ReadSfxValue(piece.data(), SfxRecordedLengthOffset), 0x11223344u);
    EXPECT_EQ(ReadSfxValue(piece.data(), SfxEntryCountOffset), 0u);
}

TEST(SfxBlock, StubKindAndVariantDecideTheBlock) {
    EXPECT_TRUE(SfxStubHasBlock(2, 3));
    EXPECT_TRUE(SfxStubHasBlock(5, -1));
    EXPECT_FALSE(SfxStubHasBlock(2, 1));
    EXPECT_FALSE(SfxStubHasBlock(2, 0));
    EXPECT_FALSE(SfxStubHasBlock(1, 3));
}

TEST(SfxBlock, ReaderChecksLengthAndIntegrity) {
    FakeFile file = MakeFakeFile(5000, 3000, 1);
    CompleteBlock(&file, 17);
    SfxBlockValues values{};
    ASSERT_EQ(CheckSfxBlock(file.bytes.data(), file.bytes.size(), file.stubEnd, &values), SfxBlockGood);
    EXPECT_EQ(values.EntryCount, 17u);
    EXPECT_EQ(values.RecordedLength, file.bytes.size() - SfxTrailingLength);

    // A byte changed anywhere the integrity value covers is found; the
    // trailing area is not covered.
    struct Case {
        size_t at;
        SfxBlockCheck expected;
    } cases[] = {
        {0, SfxBlockWrongIntegrity},
        {4999, SfxBlockWrongIntegrity},
        {file.stubEnd - SfxBlockLength + 10, SfxBlockWrongIntegrity},
        {file.stubEnd - 1, SfxBlockWrongIntegrity},
        {file.stubEnd, SfxBlockGood},
        {file.stubEnd + SfxTrailingLength, SfxBlockWrongIntegrity},
        {file.bytes.size() - 1, SfxBlockWrongIntegrity},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> changed = file.bytes;
        changed[c.at] ^= 0x20;
        EXPECT_EQ(CheckSfxBlock(changed.data(), changed.size(), file.stubEnd, &values), c.expected)
            << c.at;
    }

    // A file cut or grown no longer matches its recorded length.
    std::vector<uint8_t> longer = file.bytes;
    longer.push_back(0);
    EXPECT_EQ(CheckSfxBlock(longer.data(), longer.size(), file.stubEnd, &values), SfxBlockWrongLength);
    EXPECT_EQ(CheckSfxBlock(file.bytes.data(), file.stubEnd + 27, file.stubEnd, &values),
              SfxBlockOutsideFile);
    EXPECT_EQ(CheckSfxBlock(file.bytes.data(), file.bytes.size(), SfxBlockLength - 1, &values),
              SfxBlockOutsideFile);
}

TEST(SfxBlock, BlockAtTheVeryStartOfTheFile) {
    FakeFile file = MakeFakeFile(0, 0, 2);
    CompleteBlock(&file, 0);
    SfxBlockValues values{};
    EXPECT_EQ(CheckSfxBlock(file.bytes.data(), file.bytes.size(), file.stubEnd, &values), SfxBlockGood);
}

}  // namespace
