// The DOS attribute bits, which are also Win32's: what the engine keeps for
// every file and folder, and what an archive's headers store.  Constants
// only, for every program that reads headers.
#pragma once
#include <cstdint>

namespace arj {

constexpr uint32_t AttrReadOnly = 0x01;
constexpr uint32_t AttrHidden = 0x02;
constexpr uint32_t AttrSystem = 0x04;
constexpr uint32_t AttrDirectory = 0x10;
constexpr uint32_t AttrArchive = 0x20;

}  // namespace arj
