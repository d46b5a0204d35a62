/*
 * Converts between packed DOS stamps, which hold local time, and UTC file times, passing through
 * local file time both ways.
 */
#include "platform/file_time.h"

#include <windows.h>

namespace arj {

bool DosStampToFileTime(uint32_t stamp, FindDataTime* time) {
    FILETIME local, utc;
    // The high word is the date, the low word the time: 0x00410000 splits into 0x0041, 1 February
    // 1980, and midnight.
    if (!DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp), &local)) return false;
    if (!LocalFileTimeToFileTime(&local, &utc)) return false;
    // Written only once both conversions succeed, so a false return leaves the caller's value
    // untouched.
    time->Low = utc.dwLowDateTime;
    time->High = utc.dwHighDateTime;
    return true;
}

uint32_t DosStampFromFileTime(const FindDataTime& time) {
    const FILETIME utc = {time.Low, time.High};
    FILETIME local;
    SYSTEMTIME civil;
    WORD date = 0, clock = 0;
    // The year is tested in local time, as the stamp stores it; its seven year bits reach only
    // from 1980 to 2107.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &civil) || civil.wYear < 1980 ||
        civil.wYear > 2107 || !FileTimeToDosDateTime(&local, &date, &clock))
        return 0x00410000u;
    return static_cast<uint32_t>(date) << 16 | clock;
}

}  // namespace arj
