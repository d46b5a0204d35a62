// File times of the find-data record (100 ns units since 1601-01-01 UTC).
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// The UTC file time of a local-time MS-DOS stamp.  False when the stamp names
// no valid time.
bool DosStampToFileTime(uint32_t stamp, FindDataTime* time);

// The local-time MS-DOS stamp of a UTC file time; a time outside the DOS
// range gives date 0x41 and time 0, as the file stamps do.
uint32_t DosStampFromFileTime(const FindDataTime& time);

}  // namespace arj
