// CRC-32 by carry-less multiplication (x86 PCLMULQDQ on 128-bit lanes, and
// VPCLMULQDQ on 512-bit registers), used by UpdateCrc32 when the processor
// has it.  Internal to the CRC-32 code (and its tests, which run each path).
#pragma once
#include <cstddef>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ARJ_CRC32_CLMUL 1
#else
#define ARJ_CRC32_CLMUL 0
#endif

#if ARJ_CRC32_CLMUL
namespace arj {

// The folding takes whole 16-byte blocks, at least four of them.
constexpr size_t Crc32ClmulMinimum = 64;

// True when the processor has SSE2 and PCLMULQDQ (checked once).
bool CpuHasClmul();

// UpdateCrc32 over length bytes; length is a multiple of 16 and at least
// Crc32ClmulMinimum.
uint32_t UpdateCrc32Clmul(uint32_t crc, const uint8_t* data, size_t length);

// The wide folding takes whole 16-byte blocks, at least four registers of
// 64 bytes; below a few hundred bytes the 128-bit folding is as fast.
constexpr size_t Crc32WideMinimum = 512;

// True when the processor and the operating system support AVX-512F and
// VPCLMULQDQ (checked once).
bool CpuHasWideClmul();

// UpdateCrc32 over length bytes with 512-bit registers; length is a
// multiple of 16 and at least Crc32WideMinimum.
uint32_t UpdateCrc32WideClmul(uint32_t crc, const uint8_t* data, size_t length);

}  // namespace arj
#endif
