// The quick way and the mktime way of local_time.h.  Why the quick answer
// is mktime's: when localtime_r(t) gives back exactly the civil time asked
// for, t is a solution; another solution t' would need an offset differing
// from t's by |t - t'|, so a change of offset within that distance of t.
// The zones' offsets lie within UTC-12 and UTC+14, so no two differ by
// more than 26 hours: the same offset at t and 26 hours either side leaves
// t the only solution, which mktime finds too.  A zone that changed offset
// twice within those 52 hours, back to the same offset, would hide from the
// check; none has.
#include "platform/posix/local_time.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace arj {
namespace {

constexpr int64_t QuietSpan = 26 * 3600;

// Guards what follows: the conversions may come from any thread, and
// mktime's own state is one for the process.
std::mutex Lock;
// The last conversion answered without mktime, which has not seen it yet.
bool Pending = false;
CivilTime PendingCivil;
// Whether the zone is read again before the next conversion (at the first
// one, after each settling, and always for a TZ setting too long to keep),
// and the TZ setting it was last read for.
bool ZoneToRead = true;
bool ZoneSet = false;
char ZoneSetting[256];

int64_t CivilSeconds(const CivilTime& c) {
    return DaysFromCivil(c.Year, c.Month, c.Day) * 86400 + c.Hour * 3600 + c.Minute * 60 + c.Second;
}

bool SameCivil(const CivilTime& a, const CivilTime& b) {
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
           a.Minute == b.Minute && a.Second == b.Second;
}

time_t ByMktime(const CivilTime& civil) {
    struct tm local;
    std::memset(&local, 0, sizeof(local));
    local.tm_year = civil.Year - 1900;
    local.tm_mon = civil.Month - 1;
    local.tm_mday = civil.Day;
    local.tm_hour = civil.Hour;
    local.tm_min = civil.Minute;
    local.tm_sec = civil.Second;
    local.tm_isdst = -1;
    return mktime(&local);
}

// The local civil time at t and the zone's offset there (local minus UTC).
bool LocalAt(int64_t t, CivilTime* civil, int64_t* offset) {
    const time_t value = static_cast<time_t>(t);
    struct tm local;
    if (static_cast<int64_t>(value) != t || localtime_r(&value, &local) == nullptr) return false;
    *civil = CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
    *offset = CivilSeconds(*civil) - t;
    return true;
}

// mktime reads the zone on every call, localtime_r only once per setting
// of TZ: the zone is read again here when it is due or TZ has changed.
void FollowZoneSetting() {
    const char* zone = std::getenv("TZ");
    if (!ZoneToRead && (zone != nullptr) == ZoneSet && (zone == nullptr || std::strcmp(ZoneSetting, zone) == 0))
        return;
    tzset();
    ZoneSet = zone != nullptr;
    const size_t length = ZoneSet ? std::strlen(zone) : 0;
    ZoneToRead = length >= sizeof ZoneSetting;
    if (ZoneSet && !ZoneToRead) std::memcpy(ZoneSetting, zone, length + 1);
}

bool QuickUnixTime(const CivilTime& civil, time_t* when) {
    const int64_t asUtc = CivilSeconds(civil);
    CivilTime seen;
    int64_t offset;
    if (!LocalAt(asUtc, &seen, &offset)) return false;
    // The offset at asUtc is the first guess; when the instant it gives has
    // another offset, that one is tried once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int64_t t = asUtc - offset;
        int64_t found;
        if (!LocalAt(t, &seen, &found)) return false;
        if (found != offset) {
            offset = found;
            continue;
        }
        if (!SameCivil(seen, civil)) return false;
        int64_t before, after;
        CivilTime unused;
        if (!LocalAt(t - QuietSpan, &unused, &before) || !LocalAt(t + QuietSpan, &unused, &after) ||
            before != offset || after != offset)
            return false;
        *when = static_cast<time_t>(t);
        return true;
    }
    return false;
}

// Called with Lock held.
void ReplayPending() {
    if (!Pending) return;
    Pending = false;
    ByMktime(PendingCivil);
}

}  // namespace

bool UnixTimeOfLocalCivil(const CivilTime& civil, time_t* when) {
    std::lock_guard<std::mutex> hold(Lock);
    FollowZoneSetting();
    if (QuickUnixTime(civil, when)) {
        Pending = true;
        PendingCivil = civil;
        return true;
    }
    ReplayPending();
    *when = ByMktime(civil);
    return *when != static_cast<time_t>(-1);
}

bool GuessUnixTimeOfLocalCivil(const CivilTime& civil, time_t* when) { return QuickUnixTime(civil, when); }

void SettleLocalTimeConversions() {
    std::lock_guard<std::mutex> hold(Lock);
    ReplayPending();
    ZoneToRead = true;
}

}  // namespace arj
