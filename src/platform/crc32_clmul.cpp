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
//
// The wide variant does the same with four 512-bit registers, each holding
// four lanes, so that every step takes 256 bytes; the registers are then
// folded into one, its four lanes into one 128-bit lane, and the rest goes
// as above.  It needs AVX-512F and VPCLMULQDQ, and an operating system that
// saves the 512-bit state.
#include "platform/crc32_clmul.h"

#if ARJ_CRC32_CLMUL
#include <cpuid.h>
#include <emmintrin.h>
#include <immintrin.h>
#include <wmmintrin.h>

// The 32-bit Windows ABI only promises a 4-byte aligned stack; vector spills
// need 16.
#define ARJ_CLMUL_TARGET __attribute__((target("sse2,pclmul")))
#if defined(__i386__)
#define ARJ_CLMUL_ENTRY __attribute__((target("sse2,pclmul"), force_align_arg_pointer))
#else
#define ARJ_CLMUL_ENTRY ARJ_CLMUL_TARGET
#endif
#define ARJ_WIDE_TARGET __attribute__((target("sse2,pclmul,avx512f,vpclmulqdq")))
#if defined(__i386__)
#define ARJ_WIDE_ENTRY __attribute__((target("sse2,pclmul,avx512f,vpclmulqdq"), force_align_arg_pointer))
#else
#define ARJ_WIDE_ENTRY ARJ_WIDE_TARGET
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

bool DetectWideClmul() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned osxsave = 1u << 27;  // ecx
    if ((ecx & osxsave) == 0 || !DetectClmul()) return false;
    // The operating system saves the SSE, AVX and AVX-512 state.
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    const unsigned avx512State = 0xE6;
    if ((xcr0Low & avx512State) != avx512State) return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned avx512f = 1u << 16;     // ebx
    const unsigned vpclmulqdq = 1u << 10;  // ecx
    return (ebx & avx512f) != 0 && (ecx & vpclmulqdq) != 0;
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

// The 128-bit remainder reduced to the 32-bit register.
ARJ_CLMUL_TARGET inline uint32_t Reduce128(__m128i x1) {
    const __m128i k3k4 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163CD6124);               // 64 -> 32 bits
    const __m128i poly = _mm_set_epi64x(0x01F7011641, 0x01DB710641);  // mu', P'
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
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

ARJ_WIDE_TARGET inline __m512i Fold512(__m512i a, __m512i k, __m512i next) {
    const __m512i lo = _mm512_clmulepi64_epi128(a, k, 0x00);
    const __m512i hi = _mm512_clmulepi64_epi128(a, k, 0x11);
    return _mm512_ternarylogic_epi64(lo, hi, next, 0x96);  // lo ^ hi ^ next
}

ARJ_WIDE_TARGET inline __m512i Load512(const uint8_t* p) { return _mm512_loadu_si512(p); }

}  // namespace

bool CpuHasClmul() {
    static const bool has = DetectClmul();
    return has;
}

ARJ_CLMUL_ENTRY
uint32_t UpdateCrc32Clmul(uint32_t crc, const uint8_t* data, size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x01C6E41596, 0x0154442BD4);  // fold by 64 bytes
    const __m128i k3k4 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);  // fold by 16 bytes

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

    return Reduce128(x1);
}

bool CpuHasWideClmul() {
    static const bool has = DetectWideClmul();
    return has;
}

ARJ_WIDE_ENTRY
uint32_t UpdateCrc32WideClmul(uint32_t crc, const uint8_t* data, size_t length) {
    // Each 128-bit lane of a register is folded by the same distance.
    const __m512i fold256 = _mm512_set_epi64(0x01322D1430, 0x011542778A, 0x01322D1430, 0x011542778A,
                                             0x01322D1430, 0x011542778A, 0x01322D1430, 0x011542778A);
    const __m512i fold64 = _mm512_set_epi64(0x01C6E41596, 0x0154442BD4, 0x01C6E41596, 0x0154442BD4,
                                            0x01C6E41596, 0x0154442BD4, 0x01C6E41596, 0x0154442BD4);
    const __m128i k3k4 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);

    const __m512i first = _mm512_set_epi64(0, 0, 0, 0, 0, 0, 0, static_cast<long long>(crc));
    __m512i x0 = _mm512_xor_si512(Load512(data), first);
    __m512i x1 = Load512(data + 64);
    __m512i x2 = Load512(data + 128);
    __m512i x3 = Load512(data + 192);
    data += 256;
    length -= 256;

    while (length >= 256) {
        x0 = Fold512(x0, fold256, Load512(data));
        x1 = Fold512(x1, fold256, Load512(data + 64));
        x2 = Fold512(x2, fold256, Load512(data + 128));
        x3 = Fold512(x3, fold256, Load512(data + 192));
        data += 256;
        length -= 256;
    }

    x0 = Fold512(x0, fold64, x1);
    x0 = Fold512(x0, fold64, x2);
    x0 = Fold512(x0, fold64, x3);
    while (length >= 64) {
        x0 = Fold512(x0, fold64, Load512(data));
        data += 64;
        length -= 64;
    }

    // The lanes go through memory: the lane extractions of this compiler's
    // headers trip its own uninitialized-value warning.
    uint8_t lanes[64];
    _mm512_storeu_si512(lanes, x0);
    __m128i a = Load(lanes);
    a = Fold(a, k3k4, Load(lanes + 16));
    a = Fold(a, k3k4, Load(lanes + 32));
    a = Fold(a, k3k4, Load(lanes + 48));
    while (length >= 16) {
        a = Fold(a, k3k4, Load(data));
        data += 16;
        length -= 16;
    }
    return Reduce128(a);
}

}  // namespace arj
#endif
