// CRC-32 by carry-less multiplication (x86 PCLMULQDQ), used by UpdateCrc32
// when the processor has it.  Internal to the CRC-32 code.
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

}  // namespace arj
#endif
