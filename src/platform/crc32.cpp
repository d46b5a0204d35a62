// CRC-32 (reflected polynomial 0xEDB88320), updated without inversion.
//
// Three ways through a buffer, all giving exactly the byte-wise result:
//  - on x86 processors with AVX-512 and VPCLMULQDQ, runs of 16-byte blocks
//    are folded sixteen lanes at a time in four 512-bit registers, about
//    three times the speed of the 128-bit folding (crc32_clmul.cpp);
//  - on x86 processors with carry-less multiplication, runs of 16-byte blocks
//    are folded four lanes at a time (crc32_clmul.cpp), about ten times the
//    speed of any table method;
//  - everywhere else, and for the tail, slicing-by-16: sixteen tables derived
//    from the standard one let each step consume 16 bytes with 16 independent
//    lookups, so the loop is bound by loads rather than by the dependency on
//    the register.  The tables are built by the compiler.
// A program that must stay small (the self-extracting stub) builds this file
// with ARJ_CRC32_SLICES=4: four tables, 4 bytes a step, 12 KB less.
#include "platform/crc32.h"

#include <cstring>

#include "platform/crc32_clmul.h"

namespace arj {
namespace {

constexpr uint32_t Polynomial = 0xEDB88320u;
#ifndef ARJ_CRC32_SLICES
#define ARJ_CRC32_SLICES 16
#endif
constexpr int Slices = ARJ_CRC32_SLICES;
static_assert(Slices == 16 || Slices == 4, "slicing by 16 or by 4");

struct Crc32Tables {
    uint32_t Entry[Slices][256];
};

constexpr Crc32Tables BuildTables() {
    Crc32Tables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? Polynomial : 0u);
        tables.Entry[0][i] = crc;
    }
    // Entry[k][i] advances the register over byte i followed by k zero bytes.
    for (int k = 1; k < Slices; ++k)
        for (int i = 0; i < 256; ++i) {
            uint32_t prev = tables.Entry[k - 1][i];
            tables.Entry[k][i] = (prev >> 8) ^ tables.Entry[0][prev & 0xFFu];
        }
    return tables;
}

constexpr Crc32Tables Tables = BuildTables();
static_assert(Tables.Entry[0][1] == 0x77073096u, "standard CRC-32 table");
static_assert(Tables.Entry[0][255] == 0x2D02EF8Du, "standard CRC-32 table");

// A little-endian 32-bit word from any address.
inline uint32_t LoadLe32(const uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
#else
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
#endif
}

inline uint32_t Lookup4(int slice, uint32_t word) {
    return Tables.Entry[slice][word & 0xFFu] ^ Tables.Entry[slice - 1][(word >> 8) & 0xFFu] ^
           Tables.Entry[slice - 2][(word >> 16) & 0xFFu] ^ Tables.Entry[slice - 3][word >> 24];
}

// The register is a polynomial over GF(2) with x^0 in bit 31 (the reflected
// order), reduced modulo the generator.  Taking in a byte of zeros
// multiplies it by x^8, so a run of n bytes moves the register before it by
// x^(8n); the run's own bytes add their register from 0 (the update is
// linear).

// a * b modulo the generator.
constexpr uint32_t MultiplyModGenerator(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t bit = 0x80000000u; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1u) ? (b >> 1) ^ Polynomial : b >> 1;  // b * x
    }
    return product;
}

// PowerOfX[k] = x^(2^k) modulo the generator.
struct PowersOfX {
    uint32_t Entry[64];
};

constexpr PowersOfX BuildPowersOfX() {
    PowersOfX powers{};
    powers.Entry[0] = 0x40000000u;  // x
    for (int k = 1; k < 64; ++k) powers.Entry[k] = MultiplyModGenerator(powers.Entry[k - 1], powers.Entry[k - 1]);
    return powers;
}

constexpr PowersOfX PowerOfX = BuildPowersOfX();
static_assert(PowerOfX.Entry[3] == 0x00800000u, "x^8");

}  // namespace

uint32_t CombineCrc32(uint32_t crc, uint32_t runCrc, uint64_t length) {
    // x^(8 length) from the binary digits of length, each a power x^(2^(k+3)).
    uint32_t shift = 0x80000000u;  // 1
    for (int k = 3; length != 0 && k < 64; ++k, length >>= 1)
        if (length & 1u) shift = MultiplyModGenerator(PowerOfX.Entry[k], shift);
    return MultiplyModGenerator(shift, crc) ^ runCrc;
}

uint32_t UpdateCrc32Tables(uint32_t crc, const uint8_t* p, size_t length) {
    if constexpr (Slices == 16) {
        while (length >= 16) {
            uint32_t w0 = LoadLe32(p) ^ crc;
            uint32_t w1 = LoadLe32(p + 4);
            uint32_t w2 = LoadLe32(p + 8);
            uint32_t w3 = LoadLe32(p + 12);
            crc = Lookup4(15, w0) ^ Lookup4(11, w1) ^ Lookup4(7, w2) ^ Lookup4(3, w3);
            p += 16;
            length -= 16;
        }
    } else {
        while (length >= 4) {
            crc = Lookup4(3, LoadLe32(p) ^ crc);
            p += 4;
            length -= 4;
        }
    }
    while (length-- != 0) crc = (crc >> 8) ^ Tables.Entry[0][(crc ^ *p++) & 0xFFu];
    return crc;
}

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length) {
    if (data == nullptr) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
#if ARJ_CRC32_CLMUL
    // Below a few blocks the folding's set-up and final reduction cost more
    // than the table steps they replace.
    if (length >= Crc32ClmulMinimum && CpuHasClmul()) {
        const size_t blocks = length & ~size_t(15);
        crc = blocks >= Crc32WideMinimum && CpuHasWideClmul() ? UpdateCrc32WideClmul(crc, p, blocks)
                                                               : UpdateCrc32Clmul(crc, p, blocks);
        p += blocks;
        length -= blocks;
    }
#endif
    return UpdateCrc32Tables(crc, p, length);
}

}  // namespace arj
