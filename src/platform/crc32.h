// CRC-32 of the reflected polynomial 0xEDB88320, the checksum of the ARJ
// format (and of zlib).
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Updates the register without inversion: callers start with 0xFFFFFFFF and
// store the complement of the result.  Null data gives 0; length 0 gives crc.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length);

// The same by table steps alone, on every processor: the portable way, and
// the one UpdateCrc32 takes for short lengths and tails.  data must not be
// null.
uint32_t UpdateCrc32Tables(uint32_t crc, const uint8_t* data, size_t length);

// The register after crc has taken in a run of length bytes whose own
// register, started from 0, is runCrc: the same as UpdateCrc32(crc, run,
// length), without the run's bytes.  So pieces of a buffer can be summed on
// different threads and joined in order.
uint32_t CombineCrc32(uint32_t crc, uint32_t runCrc, uint64_t length);

// The finished CRC-32 of a buffer (start all ones, complement at the end).
inline uint32_t Crc32Of(const void* data, size_t length) {
    return ~UpdateCrc32(0xFFFFFFFFu, data, length);
}

}  // namespace arj
