/*
 * Converts local-time MS-DOS stamps to 64-bit counts of 100 ns ticks since 1601 UTC and back, with
 * seconds since 1970 as the middle step in both directions.
 */
#include "platform/file_time.h"

#include <ctime>

#include "platform/dos_time.h"
#include "platform/file_system.h"

namespace arj {

namespace {
constexpr int64_t SecondsFrom1601To1970 = 11644473600LL;
}

bool DosStampToFileTime(uint32_t stamp, FindDataTime* time) {
    CivilTime civil;
    if (!DosStampToCivil(stamp, &civil)) return false;
    std::tm local = {};
    local.tm_year = civil.Year - 1900;
    local.tm_mon = civil.Month - 1;
    local.tm_mday = civil.Day;
    local.tm_hour = civil.Hour;
    local.tm_min = civil.Minute;
    local.tm_sec = civil.Second;
    // A negative flag lets mktime work out daylight saving for that date; the zero from the
    // initialiser would mean standard time.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    const uint64_t ticks = static_cast<uint64_t>(static_cast<int64_t>(seconds) + SecondsFrom1601To1970) * 10000000ull;
    time->Low = static_cast<uint32_t>(ticks);
    time->High = static_cast<uint32_t>(ticks >> 32);
    return true;
}

uint32_t DosStampFromFileTime(const FindDataTime& time) {
    const uint64_t ticks = static_cast<uint64_t>(time.High) << 32 | time.Low;
    // The division drops any fraction of a second; a zero time becomes -11644473600.
    return DosStampFromUnixTime(static_cast<int64_t>(ticks / 10000000ull) - SecondsFrom1601To1970);
}

}  // namespace arj
