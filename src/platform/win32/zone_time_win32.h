// UTC file times as local time and back with the zone's offset on the
// time's own date (daylight saving time or not): MS-DOS stamps are local
// time, and FileTimeToLocalFileTime and its inverse would apply today's
// offset to every date, an hour off for half the year.  Kernel32 alone, so
// the self-extracting program, which has no C runtime, compiles this file
// too.
#pragma once
#include <windows.h>

namespace arj {

// False for a time the system cannot convert.
bool LocalFromUtc(const FILETIME& utc, FILETIME* local);
bool UtcFromLocal(const FILETIME& local, FILETIME* utc);

}  // namespace arj
