// MS-DOS time stamps: 32 bits, local time, time in the low half (seconds / 2
// in bits 0-4, minutes 5-10, hours 11-15), date in the high half (day 0-4,
// month 5-8, years since 1980 in 9-15).  Pure conversions.
#pragma once
#include <cstdint>

namespace arj {

// The stamps given to times a stamp cannot hold: 1 February 1980 to those
// before 1980 (and to any the system cannot convert), the last even second
// of 2107 to those after it.
constexpr uint32_t StampBefore1980 = 0x00410000u;  // 1 February 1980, 00:00:00
constexpr uint32_t LastStamp2107 = 0xFF9FBF7Du;    // 31 December 2107, 23:59:58

struct CivilTime {
    int Year, Month, Day, Hour, Minute, Second;
};

// The stamp of a civil time; false when the year is outside 1980..2107 or a
// field is out of range (a leap second 60 is kept as second 58).
bool CivilToDosStamp(const CivilTime& civil, uint32_t* stamp);
// The civil time a stamp names; false when a field is out of range.
bool DosStampToCivil(uint32_t stamp, CivilTime* civil);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int* year, int* month, int* day);

}  // namespace arj
