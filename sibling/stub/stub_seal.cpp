// The end of the program image and the check of the configuration block.
#include "stub_seal.h"

#include <cstring>

#include "sfx/sfx_block.h"
#include "stub_stream.h"
#include "vkvod40.h"

namespace arj {
namespace {

constexpr int32_t HeaderReadSize = 4096;
constexpr int32_t ChunkSize = 32768;

uint8_t Chunk[ChunkSize];

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return ReadSfxValue(p, 0); }

void Widen(uint64_t* end, uint64_t offset, uint64_t size) {
    if (offset + size > *end) *end = offset + size;
}

#ifdef _WIN32

// A PE image ends where its last section's raw data ends (the headers
// before that).
bool ProgramEnd(const uint8_t* h, int32_t length, uint64_t* end) {
    if (length < 0x40 || h[0] != 'M' || h[1] != 'Z') return false;
    const uint32_t pe = Le32(h + 0x3C);
    if (pe > static_cast<uint32_t>(length) - 24 || std::memcmp(h + pe, "PE\0\0", 4) != 0) return false;
    const uint32_t sections = Le16(h + pe + 6);
    const uint32_t optional = Le16(h + pe + 20);
    const uint32_t table = pe + 24 + optional;
    if (optional < 64 || table + sections * 40 > static_cast<uint32_t>(length)) return false;
    *end = Le32(h + pe + 24 + 60);  // SizeOfHeaders
    for (uint32_t i = 0; i < sections; ++i) {
        const uint8_t* s = h + table + i * 40;
        if (Le32(s + 16) != 0) Widen(end, Le32(s + 20), Le32(s + 16));
    }
    return true;
}

#else

uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// An ELF file ends with the furthest of its program headers' file contents,
// its sections' contents and its section header table.
bool ProgramEnd(const uint8_t* h, int32_t length, uint64_t* end) {
    if (length < 64 || std::memcmp(h, "\177ELF", 4) != 0) return false;
    const bool wide = h[4] == 2;
    const uint64_t phoff = wide ? Le64(h + 32) : Le32(h + 28);
    const uint64_t shoff = wide ? Le64(h + 40) : Le32(h + 32);
    const uint32_t phentsize = Le16(h + (wide ? 54 : 42));
    const uint32_t phnum = Le16(h + (wide ? 56 : 44));
    const uint32_t shentsize = Le16(h + (wide ? 58 : 46));
    const uint32_t shnum = Le16(h + (wide ? 60 : 48));
    *end = 0;
    Widen(end, phoff, static_cast<uint64_t>(phentsize) * phnum);
    Widen(end, shoff, static_cast<uint64_t>(shentsize) * shnum);
    if (phoff + static_cast<uint64_t>(phentsize) * phnum > static_cast<uint64_t>(length)) return false;
    for (uint32_t i = 0; i < phnum; ++i) {
        const uint8_t* p = h + phoff + i * phentsize;
        Widen(end, wide ? Le64(p + 8) : Le32(p + 4), wide ? Le64(p + 32) : Le32(p + 16));
    }
    // The section headers lie at the end of the file, beyond the first read.
    for (uint32_t i = 0; i < shnum; ++i) {
        uint8_t s[64];
        if (shentsize > sizeof s || !StreamReadAt(static_cast<uint32_t>(shoff + i * shentsize), s,
                                                  static_cast<int32_t>(shentsize)))
            return false;
        const uint32_t type = Le32(s + 4);
        if (type != 8)  // SHT_NOBITS takes no room in the file
            Widen(end, wide ? Le64(s + 24) : Le32(s + 16), wide ? Le64(s + 32) : Le32(s + 20));
    }
    return true;
}

#endif

// Feeds the stream's bytes from from to to the integrity function.  False
// when the stream ends (or fails) first.
bool FeedIntegrity(uint32_t* state, uint32_t from, uint32_t to) {
    StreamSeek(from);
    while (from < to) {
        const int32_t wanted = to - from < static_cast<uint32_t>(ChunkSize) ? static_cast<int32_t>(to - from) : ChunkSize;
        const int32_t got = StreamRead(Chunk, wanted);
        if (got <= 0) return false;
        *state = UpdateSfxIntegrity(*state, Chunk, static_cast<size_t>(got));
        from += static_cast<uint32_t>(got);
    }
    return true;
}

}  // namespace

SealCheck CheckSeal(uint32_t* archiveStart, uint32_t* codePage) {
    *codePage = 0;
    uint8_t headers[HeaderReadSize];
    StreamSeek(0);
    const int32_t got = StreamRead(headers, sizeof headers);
    uint64_t end = 0;
    if (got <= 0 || !ProgramEnd(headers, got, &end) || end > 0x7FFFFFFF) return SealNoProgram;
    const uint32_t programEnd = static_cast<uint32_t>(end);
    *archiveStart = programEnd;

    // The trailing area: its signature, or both of its sizes, mark a sealed
    // stub; a trailing area with one of them wrong is a damaged one.
    const uint32_t blockEnd = programEnd + SfxBlockLength;
    uint8_t trailer[VKVOD40_TRAILER_SIZE];
    if (!StreamReadAt(blockEnd, trailer, sizeof trailer)) return StreamStopped() ? SealStopped : SealAbsent;
    const bool signature = std::memcmp(trailer, VKVOD40_TRAILER_SIGNATURE, 8) == 0;
    const bool sizes = Le32(trailer + 8) == programEnd && Le32(trailer + 12) == SfxBlockLength;
    if (!signature && !sizes) return SealAbsent;
    if (!signature || !sizes) return SealDamaged;
    *archiveStart = blockEnd + SfxTrailingLength;

    static uint8_t block[SfxBlockLength];
    if (!StreamReadAt(programEnd, Chunk, SfxBlockLength)) return StreamStopped() ? SealStopped : SealTruncated;
    SfxScrambleTables tables;
    DeriveSfxScrambleTables(&tables);
    const uint8_t* pieces[3];
    uint32_t at = 0;
    for (int i = 0; i < 3; ++i) {
        UnscrambleSfxPiece(tables, Chunk + at, block + at, SfxPieceLength[i]);
        pieces[i] = block + at;
        at += SfxPieceLength[i];
    }
    const uint32_t recorded = ReadSfxValue(pieces[1], SfxRecordedLengthOffset);
    const uint32_t integrity = ReadSfxValue(pieces[1], SfxIntegrityOffset);
    *codePage = ReadSfxValue(pieces[1], SfxCodePageOffset);
    if (recorded < blockEnd || recorded > 0x7FFFFFFF - SfxTrailingLength) return SealDamaged;
    const uint32_t length = recorded + SfxTrailingLength;
    // From here on a missing volume is asked for: the file must go on.
    SetStreamLength(length);

    uint32_t state = UpdateSfxIntegrityOverPieces(SfxIntegrityStart, pieces[0], pieces[1], pieces[2]);
    if (!FeedIntegrity(&state, 0, programEnd)) return StreamStopped() ? SealStopped : SealTruncated;
    if (!FeedIntegrity(&state, *archiveStart, length)) return StreamStopped() ? SealStopped : SealTruncated;
    // Nothing may follow in the last volume (a longer file is not this one).
    if (StreamLeftInVolume() > 0) return SealWrongLength;
    if (FinishSfxIntegrity(state) != integrity) return SealWrongIntegrity;
    return SealGood;
}

}  // namespace arj
