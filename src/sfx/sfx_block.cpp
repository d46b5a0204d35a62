// The configuration block's shared definitions: values, integrity function,
// scrambler and reader (see sfx_block.h for the layout).
#include "sfx/sfx_block.h"

#include "platform/crc32.h"

namespace arj {
namespace {

// Seeds of the two tables; any change breaks every stub built before it.
constexpr uint32_t KeySeed = 0x7A3C91E5u;
constexpr uint32_t TurnSeed = 0x2F6B0D47u;

// A state of zero would stay zero for good, so a seed must be nonzero. The seed itself is never
// handed out, since the state advances before it is returned.
uint32_t NextXorShift(uint32_t* state) {
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

uint8_t RotateLeft(uint8_t value, unsigned bits) {
    // value is widened to int before the shift, so the bits pushed past bit 7 are dropped only by
    // the cast: 0x81 turned by 1 gives 0x102 | 0x01, stored as 0x03.
    return static_cast<uint8_t>((value << bits) | (value >> (8 - bits)));
}

uint8_t RotateRight(uint8_t value, unsigned bits) {
    return static_cast<uint8_t>((value >> bits) | (value << (8 - bits)));
}

}  // namespace

uint32_t ReadSfxValue(const uint8_t* piece, uint32_t offset) {
    // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted by 24
    // as an int would reach the sign bit.
    return static_cast<uint32_t>(piece[offset]) | static_cast<uint32_t>(piece[offset + 1]) << 8 |
           static_cast<uint32_t>(piece[offset + 2]) << 16 |
           static_cast<uint32_t>(piece[offset + 3]) << 24;
}

void StoreSfxValue(uint8_t* piece, uint32_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) piece[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t UpdateSfxIntegrity(uint32_t state, const void* data, size_t length) {
    return length == 0 ? state : UpdateCrc32(state, data, length);
}

uint32_t UpdateSfxIntegrityOverPieces(uint32_t state, const uint8_t* first, const uint8_t* second,
                                      const uint8_t* third) {
    state = UpdateSfxIntegrity(state, first, SfxPieceLength[0]);
    // The value cannot cover itself, so the second piece goes in as bytes 0 to 39, the four
    // placeholder bytes, then the 1,555 bytes from offset 44.
    state = UpdateSfxIntegrity(state, second, SfxIntegrityOffset);
    state = UpdateSfxIntegrity(state, SfxIntegrityPlaceholder, 4);
    state = UpdateSfxIntegrity(state, second + SfxIntegrityOffset + 4,
                               SfxPieceLength[1] - SfxIntegrityOffset - 4);
    return UpdateSfxIntegrity(state, third, SfxPieceLength[2]);
}

void DeriveSfxScrambleTables(SfxScrambleTables* tables) {
    uint32_t key = KeySeed;
    uint32_t turn = TurnSeed;
    for (int i = 0; i < 32; ++i) {
        tables->Key[i] = static_cast<uint8_t>(NextXorShift(&key) >> 24);
        // The remainder is 0 to 6, so the turn stays within 1 to 7 and no byte is left unrotated.
        tables->Turn[i] = static_cast<uint8_t>(1 + NextXorShift(&turn) % 7);
    }
}

void ScrambleSfxPiece(const SfxScrambleTables& tables, const uint8_t* in, uint8_t* out,
                      size_t length) {
    uint8_t chain = 0;
    for (size_t i = 0; i < length; ++i) {
        // The tables repeat every 32 bytes and i >> 5 tells the repeats apart: byte 70 uses entry
        // 6 and run number 2. The longest piece ends in run 111, so the number fits a byte.
        uint8_t mixed = static_cast<uint8_t>(in[i] ^ tables.Key[i & 31] ^ chain ^ (i >> 5));
        out[i] = RotateLeft(mixed, tables.Turn[i & 31]);
        chain = out[i];
    }
}

void UnscrambleSfxPiece(const SfxScrambleTables& tables, const uint8_t* in, uint8_t* out,
                        size_t length) {
    uint8_t chain = 0;
    for (size_t i = 0; i < length; ++i) {
        uint8_t mixed = RotateRight(in[i], tables.Turn[i & 31]);
        out[i] = static_cast<uint8_t>(mixed ^ tables.Key[i & 31] ^ chain ^ (i >> 5));
        // The chain is the scrambled byte, read after out[i] is written; if out were in, it would
        // already hold the plain byte and spoil the next one.
        chain = in[i];
    }
}

SfxBlockCheck CheckSfxBlock(const uint8_t* file, size_t fileLength, size_t stubEnd,
                            SfxBlockValues* values) {
    if (stubEnd < SfxBlockLength || stubEnd > fileLength ||
        fileLength - stubEnd < SfxTrailingLength)
        return SfxBlockOutsideFile;
    const size_t blockStart = stubEnd - SfxBlockLength;
    uint8_t block[SfxBlockLength];
    SfxScrambleTables tables;
    DeriveSfxScrambleTables(&tables);
    const uint8_t* pieces[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        UnscrambleSfxPiece(tables, file + blockStart + at, block + at, SfxPieceLength[i]);
        pieces[i] = block + at;
        at += SfxPieceLength[i];
    }
    values->EntryCount = ReadSfxValue(pieces[1], SfxEntryCountOffset);
    values->RecordedLength = ReadSfxValue(pieces[1], SfxRecordedLengthOffset);
    values->Integrity = ReadSfxValue(pieces[1], SfxIntegrityOffset);
    values->CodePage = ReadSfxValue(pieces[1], SfxCodePageOffset);
    if (values->RecordedLength != fileLength - SfxTrailingLength) return SfxBlockWrongLength;
    uint32_t state = UpdateSfxIntegrityOverPieces(SfxIntegrityStart, pieces[0], pieces[1], pieces[2]);
    state = UpdateSfxIntegrity(state, file, blockStart);
    const size_t stubStop = stubEnd + SfxTrailingLength;
    state = UpdateSfxIntegrity(state, file + stubStop, fileLength - stubStop);
    return FinishSfxIntegrity(state) == values->Integrity ? SfxBlockGood : SfxBlockWrongIntegrity;
}

}  // namespace arj
