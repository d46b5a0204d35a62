// File times of the find-data record (100 ns units since 1601-01-01 UTC).
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// The UTC file time of a local-time MS-DOS stamp.  False when the stamp names
// no valid time.
bool DosStampToFileTime(uint32_t stamp, FindDataTime* time);

}  // namespace arj
