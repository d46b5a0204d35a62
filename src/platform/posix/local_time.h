// Local civil times to UNIX times on POSIX, with the answers mktime gives
// but without the look at the zone file that glibc's mktime makes on every
// call (one stat per extracted file).
//
// A time the zone names exactly once, with no change of offset within a
// day either side, is found from the calendar arithmetic and localtime_r,
// which reads the zone once per setting of TZ.  Every other time (a gap, an
// overlap, a change of offset nearby) goes to mktime, whose answer there
// depends on the offset of its previous answer: the last quick answer is
// replayed through mktime first, so that mktime sees the same sequence of
// times as if it had converted every one.
#pragma once
#include <ctime>

#include "platform/dos_time.h"

namespace arj {

// The instant civil names in local time, as mktime with tm_isdst -1 gives
// it; false when mktime fails.
bool UnixTimeOfLocalCivil(const CivilTime& civil, time_t* when);

// The quick answer for civil, if it has one, without noting it as the last
// one (any thread; nothing of the conversions in order changes).
bool GuessUnixTimeOfLocalCivil(const CivilTime& civil, time_t* when);

// Replays the last quick answer through mktime, so that the C library's
// local-time state is what converting every time through mktime would have
// left, and has the zone read again at the next conversion.  Costs nothing
// when no conversion came since the last call.
void SettleLocalTimeConversions();

}  // namespace arj
