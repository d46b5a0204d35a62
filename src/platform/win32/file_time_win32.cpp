#include "platform/file_time.h"

#include <windows.h>

namespace arj {

bool DosStampToFileTime(uint32_t stamp, FindDataTime* time) {
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp), &local)) return false;
    if (!LocalFileTimeToFileTime(&local, &utc)) return false;
    time->Low = utc.dwLowDateTime;
    time->High = utc.dwHighDateTime;
    return true;
}

}  // namespace arj
