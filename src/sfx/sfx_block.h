// The configuration block of a self-extracting stub: the definitions the
// engine (which completes the block) and the stub (which reads it back) share.
//
// A stub that carries the block holds it, unscrambled, as 6,967 bytes ending
// SfxTrailingLength bytes before the stub's end, in three pieces of 3,556,
// 1,599 and 1,812 bytes.  The engine writes three 32-bit little-endian values
// into the second piece (the entry count, the recorded length = size of the
// finished file minus the trailing area, and the integrity value), then
// scrambles each piece on its own.  The integrity value is the CRC-32 of the
// file layer, started at all ones and complemented at the end, run over the
// three unscrambled pieces (with the integrity value's bytes set to
// SfxIntegrityPlaceholder), then over the finished file from its first byte to
// the block's start, then from the end of the stub to the end of the file; the
// trailing area is not covered.
//
// Pure functions over buffers, with no file I/O and no engine state, so the
// stub program and the tests compile this file as it is (with
// platform/crc32.cpp and platform/crc32_clmul.cpp for the CRC-32).
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

constexpr uint32_t SfxPieceLength[3] = {3556, 1599, 1812};
constexpr uint32_t SfxBlockLength = 6967;
static_assert(SfxPieceLength[0] + SfxPieceLength[1] + SfxPieceLength[2] == SfxBlockLength,
              "the three pieces make up the block");
// Bytes of the stub behind its block, copied and never interpreted.
constexpr uint32_t SfxTrailingLength = 28;

// Positions of the engine's three values inside the second piece.
constexpr uint32_t SfxEntryCountOffset = 32;
constexpr uint32_t SfxRecordedLengthOffset = 36;
constexpr uint32_t SfxIntegrityOffset = 40;
// The DOS code page the entries' names are stored in, as the engine had it
// selected when it made the program; 0 (a program made before the page was
// recorded) stands for 437.
constexpr uint32_t SfxCodePageOffset = 44;
static_assert(SfxCodePageOffset + 4 <= SfxPieceLength[1], "the values fit the second piece");

// The integrity value's four bytes while the value is computed.
constexpr uint8_t SfxIntegrityPlaceholder[4] = {0x53, 0x46, 0x58, 0x21};
constexpr uint32_t SfxIntegrityStart = 0xFFFFFFFFu;

// Whether a stub of this kind and variant carries the block the engine
// completes: kind 2 or more with a variant other than 0 and 1.
constexpr bool SfxStubHasBlock(int32_t stubKind, int32_t stubVariant) {
    return stubKind >= 2 && stubVariant != 0 && stubVariant != 1;
}

// Little-endian 32-bit values inside a piece.
uint32_t ReadSfxValue(const uint8_t* piece, uint32_t offset);
void StoreSfxValue(uint8_t* piece, uint32_t offset, uint32_t value);

// The integrity function: start with SfxIntegrityStart, update over each
// stretch in order, finish once.
uint32_t UpdateSfxIntegrity(uint32_t state, const void* data, size_t length);
inline uint32_t FinishSfxIntegrity(uint32_t state) { return ~state; }

// Feeds the three unscrambled pieces to the integrity function, the second
// with SfxIntegrityPlaceholder in place of its integrity value; the pieces
// themselves are not changed.
uint32_t UpdateSfxIntegrityOverPieces(uint32_t state, const uint8_t* first, const uint8_t* second,
                                      const uint8_t* third);

// The two working tables of the scrambler, derived from built-in constants:
// a key byte and a rotation (1 to 7 bits) for each position modulo 32.
struct SfxScrambleTables {
    uint8_t Key[32];
    uint8_t Turn[32];
};
void DeriveSfxScrambleTables(SfxScrambleTables* tables);

// Scrambles length bytes of in into out (each piece separately, from its
// first byte): every byte is XORed with its key byte, the previous scrambled
// byte and its position's run number, then rotated left.  Unscramble is the
// inverse.  in and out must not overlap.
void ScrambleSfxPiece(const SfxScrambleTables& tables, const uint8_t* in, uint8_t* out,
                      size_t length);
void UnscrambleSfxPiece(const SfxScrambleTables& tables, const uint8_t* in, uint8_t* out,
                        size_t length);

// What the reader found in a completed block.
struct SfxBlockValues {
    uint32_t EntryCount;
    uint32_t RecordedLength;
    uint32_t Integrity;
    uint32_t CodePage;
};
enum SfxBlockCheck {
    SfxBlockGood = 0,
    SfxBlockOutsideFile,     // the block and trailing area do not fit the file at stubEnd
    SfxBlockWrongLength,     // the recorded length is not the file's size minus the trailing area
    SfxBlockWrongIntegrity,  // the recorded integrity value is not the computed one
};

// Reads the completed (scrambled) block of a finished self-extracting file
// held in memory, the block ending at stubEnd (the stub ends
// SfxTrailingLength bytes later): unscrambles it, fills values (when it could
// be read) and checks the recorded length and the integrity value.  The entry
// count is the caller's to compare.
SfxBlockCheck CheckSfxBlock(const uint8_t* file, size_t fileLength, size_t stubEnd,
                            SfxBlockValues* values);

}  // namespace arj
