/*
 * Both directions go through the broken-down SYSTEMTIME form, where the null zone argument selects
 * the system's current time zone; the && chain stops at the first call that fails and returns
 * false.
 */
#include "platform/win32/zone_time_win32.h"

namespace arj {

bool LocalFromUtc(const FILETIME& utc, FILETIME* local) {
    SYSTEMTIME utcParts, localParts;
    return FileTimeToSystemTime(&utc, &utcParts) &&
           SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &localParts) &&
           SystemTimeToFileTime(&localParts, local);
}

bool UtcFromLocal(const FILETIME& local, FILETIME* utc) {
    SYSTEMTIME localParts, utcParts;
    return FileTimeToSystemTime(&local, &localParts) &&
           TzSpecificLocalTimeToSystemTime(nullptr, &localParts, &utcParts) &&
           SystemTimeToFileTime(&utcParts, utc);
}

}  // namespace arj
