/*
 * Makes predictable test inputs and handles the volume sets an archive run leaves behind.
 * JoinVolumes asks VolumeName for each name in turn and reads the files through the helpers of
 * test_files.
 */
#include "support/test_data.h"

#include <cstdio>
#include <random>

#include "support/test_files.h"

namespace arjtest {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

std::string VolumeName(const std::string& destination, int n) {
    if (n == 1) return destination;
    const size_t slash = destination.find_last_of("/\\");
    const size_t dot = destination.find_last_of('.');
    // The dot must come after the last separator, so a dotted folder is not taken for an
    // extension, and something must follow it. With out.d/x.arj, n = 3 gives out.d/x.a02 and n =
    // 101 gives out.d/x.100.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                        dot + 1 < destination.size();
    const std::string stem = hasExt ? destination.substr(0, dot) : destination;
    char suffix[32];
    if (n - 1 < 100 && hasExt)
        std::snprintf(suffix, sizeof suffix, ".%c%02d", destination[dot + 1], n - 1);
    else
        std::snprintf(suffix, sizeof suffix, ".%03d", n - 1);
    return stem + suffix;
}

std::vector<uint8_t> JoinVolumes(const std::string& destination, int* count) {
    std::vector<uint8_t> joined;
    int n = 1;
    // The first missing name ends the set, so volumes behind a gap are not joined; without a first
    // volume, count is 0.
    for (; FileExists(VolumeName(destination, n)); ++n) {
        const std::vector<uint8_t> volume = ReadWholeFile(VolumeName(destination, n));
        joined.insert(joined.end(), volume.begin(), volume.end());
    }
    *count = n - 1;
    return joined;
}

}  // namespace arjtest
