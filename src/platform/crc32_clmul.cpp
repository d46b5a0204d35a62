// CRC-32 folding with carry-less multiplication.
//
// The register is XORed into the first block; four 128-bit lanes then each
// absorb a new block every 64 bytes by multiplying their two halves with
// x^(512+32) and x^512 modulo P (bit-reflected) and adding the next data.
// The lanes are folded into one with the 128-bit constants, remaining blocks
// are folded one at a time, and the 128-bit remainder is reduced to 64 bits
// and then to the 32-bit register by Barrett reduction.  The constants are
// the ones for the reflected polynomial 0xEDB88320 (P' = 0x1DB710641,
// mu' = 0x1F7011641).  Only SSE2 and PCLMULQDQ are needed; the function is
// compiled for them alone and called only after the processor check.
#include "platform/crc32_clmul.h"

#if ARJ_CRC32_CLMUL
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>

// The 32-bit Windows ABI only promises a 4-byte aligned stack; vector spills
// need 16.
#define ARJ_CLMUL_TARGET __attribute__((target("sse2,pclmul")))
#if defined(__i386__)
#define ARJ_CLMUL_ENTRY __attribute__((target("sse2,pclmul"), force_align_arg_pointer))
#else
#define ARJ_CLMUL_ENTRY ARJ_CLMUL_TARGET
#endif

namespace arj {
namespace {

bool DetectClmul() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned sse2 = 1u << 26;   // edx
    const unsigned pclmul = 1u << 1;  // ecx
    return (edx & sse2) != 0 && (ecx & pclmul) != 0;
}

ARJ_CLMUL_TARGET inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Carries the lane a forward: its low half times k.low plus its high half
// times k.high, plus the data block that lies that far ahead.
ARJ_CLMUL_TARGET inline __m128i Fold(__m128i a, __m128i k, __m128i next) {
    __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
    __m128i hi = _mm_clmulepi64_si128(a, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

}  // namespace

bool CpuHasClmul() {
    static const bool has = DetectClmul();
    return has;
}

ARJ_CLMUL_ENTRY
uint32_t UpdateCrc32Clmul(uint32_t crc, const uint8_t* data, size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x01C6E41596, 0x0154442BD4);  // fold by 64 bytes
    const __m128i k3k4 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);  // fold by 16 bytes
    const __m128i k5 = _mm_set_epi64x(0, 0x0163CD6124);                // 64 -> 32 bits
    const __m128i poly = _mm_set_epi64x(0x01F7011641, 0x01DB710641);   // mu', P'
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(data + 16);
    __m128i x3 = Load(data + 32);
    __m128i x4 = Load(data + 48);
    data += 64;
    length -= 64;

    while (length >= 64) {
        x1 = Fold(x1, k1k2, Load(data));
        x2 = Fold(x2, k1k2, Load(data + 16));
        x3 = Fold(x3, k1k2, Load(data + 32));
        x4 = Fold(x4, k1k2, Load(data + 48));
        data += 64;
        length -= 64;
    }

    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (length >= 16) {
        x1 = Fold(x1, k3k4, Load(data));
        data += 16;
        length -= 16;
    }

    // 128 -> 64 bits.
    __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
    // 64 -> 32 bits (+ 32 bits of the product still to reduce).
    t = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), t);
    // Barrett reduction to the register.
    t = _mm_and_si128(x1, low32);
    t = _mm_clmulepi64_si128(t, poly, 0x10);
    t = _mm_and_si128(t, low32);
    t = _mm_clmulepi64_si128(t, poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

}  // namespace arj
#endif
