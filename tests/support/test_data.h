// Small helpers the test programs share: looking into text, data that does
// not compress, little-endian fields, and the volumes of a set joined again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace arjtest {

// Whether text holds part anywhere.
bool Contains(const std::string& text, const std::string& part);

// size bytes of a fixed pseudo-random sequence (std::mt19937 from seed):
// data that does not compress, the same on every run and platform.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);

// The name of volume n of a set whose first volume is destination (n = 1:
// destination itself), by the volume naming rule: NAME.EXT, NAME.E01, ...
// NAME.E99, then NAME.100, ...; without an extension NAME.001, ...
std::string VolumeName(const std::string& destination, int n);
// Every volume of the set that starts at destination (a native path), joined
// in order while they exist; count receives how many there were.
std::vector<uint8_t> JoinVolumes(const std::string& destination, int* count);

}  // namespace arjtest
