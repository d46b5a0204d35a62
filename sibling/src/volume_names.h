// Names of the volumes ResizeFile writes: the first keeps the destination's
// name, the following ones replace its extension (SETUP.EXE, SETUP.E01 ...
// SETUP.E99, SETUP.100 ...; SETUP, SETUP.001 ...).  Pure.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Writes the name of volume number (1 = the first, the destination itself)
// into out (size bytes).  False when number is 0 or the name does not fit.
bool VolumeName(const char* destination, uint32_t number, char* out, size_t size);

}  // namespace arj
