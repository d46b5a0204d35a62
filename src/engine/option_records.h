// The host's option records: what the engine copies out of them.
#pragma once
#include <cstdint>

namespace arj {

// The size in bytes that a volume-size preset (1..13) stands for; any other
// value is already a size in bytes and is returned unchanged.
uint32_t TranslateVolumePreset(uint32_t volumeSize);

}  // namespace arj
