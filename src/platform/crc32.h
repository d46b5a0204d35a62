// CRC-32 of the reflected polynomial 0xEDB88320, the checksum of the ARJ
// format (and of zlib).
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Updates the register without inversion: callers start with 0xFFFFFFFF and
// store the complement of the result.  Null data gives 0; length 0 gives crc.
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length);

// The finished CRC-32 of a buffer (start all ones, complement at the end).
inline uint32_t Crc32Of(const void* data, size_t length) {
    return ~UpdateCrc32(0xFFFFFFFFu, data, length);
}

}  // namespace arj
