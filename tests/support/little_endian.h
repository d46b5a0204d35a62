// Little-endian fields written into a byte buffer, as ARJ headers hold them.
// Header-only, so that the fuzz targets (which do not link the test support
// library) build their archives with the same helpers as the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace arjtest {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

}  // namespace arjtest
