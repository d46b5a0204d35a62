// MS-DOS stamps and the proleptic Gregorian calendar, without the system.
// The day counts follow the era-based method: 400-year eras of 146,097 days
// with March as the first month, so leap days fall at the end of a year.
#include "platform/dos_time.h"

namespace arj {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table directly, so it must already be 1..12; FieldsValid tests it before
// calling here.
int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool FieldsValid(const CivilTime& c) {
    return c.Month >= 1 && c.Month <= 12 && c.Day >= 1 && c.Day <= DaysInMonth(c.Year, c.Month) &&
           c.Hour >= 0 && c.Hour <= 23 && c.Minute >= 0 && c.Minute <= 59 && c.Second >= 0 &&
           c.Second <= 61;
}

}  // namespace

bool CivilToDosStamp(const CivilTime& civil, uint32_t* stamp) {
    if (civil.Year < 1980 || civil.Year > 2107 || !FieldsValid(civil)) return false;
    // A leap second has no DOS form; it keeps the last even second.
    int second = civil.Second > 59 ? 59 : civil.Second;
    // 1980-01-01 packs to 0 | 32 | 1 = 33, and 2107 gives 127 in the year field, the most its
    // seven bits hold.
    uint32_t date = static_cast<uint32_t>(((civil.Year - 1980) << 9) | (civil.Month << 5) | civil.Day);
    uint32_t time = static_cast<uint32_t>((civil.Hour << 11) | (civil.Minute << 5) | (second / 2));
    *stamp = (date << 16) | time;
    return true;
}

bool DosStampToCivil(uint32_t stamp, CivilTime* civil) {
    CivilTime c;
    c.Year = 1980 + static_cast<int>(stamp >> 25);
    c.Month = static_cast<int>((stamp >> 21) & 0x0F);
    c.Day = static_cast<int>((stamp >> 16) & 0x1F);
    c.Hour = static_cast<int>((stamp >> 11) & 0x1F);
    c.Minute = static_cast<int>((stamp >> 5) & 0x3F);
    c.Second = static_cast<int>(stamp & 0x1F) * 2;
    // The five-bit seconds field can decode to 60 or 62. FieldsValid admits 60, hence the extra
    // test. An all-zero stamp fails on month 0, and on failure *civil stays untouched.
    if (!FieldsValid(c) || c.Second > 59) return false;
    *civil = c;
    return true;
}

int64_t DaysFromCivil(int year, int month, int day) {
    int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first to round down: y = -1
    // gives era -1 and yearOfEra 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yearOfEra = y - era * 400;                                    // 0..399
    // Months count from March = 0, and the fraction yields the days before each: April gives (153
    // + 2) / 5 = 31.
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;  // 0..365
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count from 0000-03-01 to 1970-01-01, making the latter day 0.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int* year, int* month, int* day) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;                                           // 0..146096
    // Leap days are taken out before dividing by 365. The era's last day, 146096, becomes 145999
    // and gives year 399, where plain division would give 400.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // 0..365
    int64_t mp = (5 * dayOfYear + 2) / 153;                                           // 0..11, March first
    int d = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yearOfEra + era * 400 + (m <= 2 ? 1 : 0));
    *month = m;
    *day = d;
}

}  // namespace arj
