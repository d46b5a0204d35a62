// File metadata and the other system services: attributes, MS-DOS stamps
// (pure conversions, file times, local time), find data, modules, the
// temporary directory and the two code pages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/local_time.h"
#endif

#include "core/engine_state.h"
#include "platform/code_page.h"
#include "platform/dos_time.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/test_files.h"

namespace {

using arjtest::TempDir;

// The clamp stamps, whose civil times the first test pins.
using arj::LastStamp2107;
using arj::StampBefore1980;

// ---- Pure stamp conversions ---------------------------------------------------

TEST(DosTime, CivilAndStampConvertBothWays) {
    struct Case {
        arj::CivilTime civil;
        uint32_t stamp;
    } cases[] = {
        {{2001, 2, 3, 4, 5, 6}, 0x2A4320A3u},
        {{1980, 1, 1, 0, 0, 0}, 0x00210000u},
        {{1980, 2, 1, 0, 0, 0}, StampBefore1980},
        {{2107, 12, 31, 23, 59, 58}, LastStamp2107},
        {{2000, 2, 29, 12, 30, 0}, 0x285D63C0u},
    };
    for (const Case& c : cases) {
        uint32_t stamp = 0;
        ASSERT_TRUE(arj::CivilToDosStamp(c.civil, &stamp)) << c.civil.Year;
        EXPECT_EQ(stamp, c.stamp) << c.civil.Year;
        arj::CivilTime back;
        ASSERT_TRUE(arj::DosStampToCivil(c.stamp, &back));
        EXPECT_EQ(back.Year, c.civil.Year);
        EXPECT_EQ(back.Month, c.civil.Month);
        EXPECT_EQ(back.Day, c.civil.Day);
        EXPECT_EQ(back.Hour, c.civil.Hour);
        EXPECT_EQ(back.Minute, c.civil.Minute);
        EXPECT_EQ(back.Second, c.civil.Second);
    }
    // Odd seconds are kept as the even second below.
    uint32_t stamp = 0;
    ASSERT_TRUE(arj::CivilToDosStamp({2001, 2, 3, 4, 5, 7}, &stamp));
    EXPECT_EQ(stamp, 0x2A4320A3u);
}

TEST(DosTime, OutOfRangeFieldsAreRefused) {
    uint32_t stamp = 0;
    for (const arj::CivilTime& civil : {arj::CivilTime{1979, 12, 31, 23, 59, 58}, arj::CivilTime{2108, 1, 1, 0, 0, 0},
                                        arj::CivilTime{2001, 2, 29, 0, 0, 0}, arj::CivilTime{2001, 13, 1, 0, 0, 0},
                                        arj::CivilTime{2001, 1, 0, 0, 0, 0}, arj::CivilTime{2001, 1, 1, 24, 0, 0},
                                        arj::CivilTime{2001, 1, 1, 0, 60, 0}})
        EXPECT_FALSE(arj::CivilToDosStamp(civil, &stamp)) << civil.Year << "-" << civil.Month << "-" << civil.Day;
    arj::CivilTime civil;
    for (uint32_t bad : {0x00000000u, 0x00200000u /* day 0 */, 0x01A10000u /* month 13 */,
                         0x0021C000u /* hour 24 */, 0x00210780u /* minute 60 */, 0x0021001Eu /* second 60 */,
                         0x005E0000u /* 30 February 1980 */})
        EXPECT_FALSE(arj::DosStampToCivil(bad, &civil)) << std::hex << bad;
}

TEST(DosTime, DaysFromCivilAndBack) {
    EXPECT_EQ(arj::DaysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(arj::DaysFromCivil(1969, 12, 31), -1);
    EXPECT_EQ(arj::DaysFromCivil(2000, 3, 1), 11017);
    EXPECT_EQ(arj::DaysFromCivil(1601, 1, 1), -134774);
    EXPECT_EQ(arj::DaysFromCivil(2108, 1, 1), 50403);
    // Every day from 1600 to 2400 comes back as itself, one after another.
    int64_t first = arj::DaysFromCivil(1600, 1, 1);
    int64_t last = arj::DaysFromCivil(2400, 12, 31);
    int expectedYear = 1600, expectedMonth = 1, expectedDay = 1;
    for (int64_t days = first; days <= last; ++days) {
        int year, month, day;
        arj::CivilFromDays(days, &year, &month, &day);
        ASSERT_EQ(year, expectedYear);
        ASSERT_EQ(month, expectedMonth);
        ASSERT_EQ(day, expectedDay);
        ASSERT_EQ(arj::DaysFromCivil(year, month, day), days);
        // The calendar by hand: the next day.
        static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        int length = month == 2 && leap ? 29 : kDays[month - 1];
        if (++expectedDay > length) {
            expectedDay = 1;
            if (++expectedMonth > 12) {
                expectedMonth = 1;
                ++expectedYear;
            }
        }
    }
}

// ---- Local time ---------------------------------------------------------------------

int64_t UnixOf(int year, int month, int day, int hour, int minute, int second) {
    return arj::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

#ifndef _WIN32
// Runs the test body in a given time zone and puts the old one back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

TEST(LocalStamps, UnixTimesBecomeLocalStamps) {
    // The archives' UNIX times: 2001-02-03 04:05:06, 1999-12-31 23:59:58 and
    // 2010-06-15 12:30:00 UTC; the last second before 1980 in UTC; the first
    // day after 2107.
    struct Case {
        int64_t unix;
        uint32_t utc;
        uint32_t berlin;  // UTC+1, summer UTC+2
    } cases[] = {
        {UnixOf(2001, 2, 3, 4, 5, 6), 0x2A4320A3u, 0x2A4328A3u},
        {UnixOf(1999, 12, 31, 23, 59, 58), 0x279FBF7Du, 0x2821077Du},
        {UnixOf(2010, 6, 15, 12, 30, 0), 0x3CCF63C0u, 0x3CCF73C0u},
        {UnixOf(1979, 12, 31, 23, 59, 59), StampBefore1980, 0x0021077Du},
        {0, StampBefore1980, StampBefore1980},
        {-86400LL * 365 * 400, StampBefore1980, StampBefore1980},
        {UnixOf(2108, 1, 1, 0, 0, 0) + 7200, LastStamp2107, LastStamp2107},
        {UnixOf(3000, 1, 1, 0, 0, 0), LastStamp2107, LastStamp2107},
    };
    {
        ZoneScope zone("UTC0");
        for (const Case& c : cases) EXPECT_EQ(arj::DosStampFromUnixTime(c.unix), c.utc) << c.unix;
    }
    {
        ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
        for (const Case& c : cases) EXPECT_EQ(arj::DosStampFromUnixTime(c.unix), c.berlin) << c.unix;
    }
}

// ---- Local civil times to UNIX times: the answers mktime gives ------------------

struct tm TmOf(const arj::CivilTime& c, int isDst) {
    struct tm local;
    std::memset(&local, 0, sizeof local);
    local.tm_year = c.Year - 1900;
    local.tm_mon = c.Month - 1;
    local.tm_mday = c.Day;
    local.tm_hour = c.Hour;
    local.tm_min = c.Minute;
    local.tm_sec = c.Second;
    local.tm_isdst = isDst;
    return local;
}

time_t ByMktime(const arj::CivilTime& c) {
    struct tm local = TmOf(c, -1);
    return mktime(&local);
}

arj::CivilTime UtcCivilAt(int64_t t) {
    const time_t when = static_cast<time_t>(t);
    struct tm utc;
    gmtime_r(&when, &utc);
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
}

long OffsetAt(int64_t t) {
    const time_t when = static_cast<time_t>(t);
    struct tm local;
    localtime_r(&when, &local);
    return local.tm_gmtoff;
}

// Civil times of the current zone worth converting: every quarter of an hour
// within three hours of each change of offset in the given years, read with
// the offsets before and after it (so the gaps, the overlaps and their
// edges), and ordinary times between.
std::vector<arj::CivilTime> CivilTimesAroundChanges(const std::vector<int>& years) {
    std::vector<arj::CivilTime> times;
    for (int year : years) {
        const int64_t start = UnixOf(year, 1, 1, 0, 0, 0) - 86400;
        const int64_t end = UnixOf(year + 1, 1, 1, 0, 0, 0) + 86400;
        long previous = OffsetAt(start);
        for (int64_t t = start; t < end; t += 3600) {
            const long offset = OffsetAt(t);
            if (offset != previous) {
                for (int64_t near = t - 3 * 3600; near <= t + 3 * 3600; near += 900) {
                    times.push_back(UtcCivilAt(near + previous));
                    times.push_back(UtcCivilAt(near + offset + 17));
                }
            }
            if ((t - start) % (86400 * 9 + 3600 * 7) == 0) times.push_back(UtcCivilAt(t + offset + 1234));
            previous = offset;
        }
    }
    return times;
}

// A civil time that names no instant or two: mktime's answer then depends on
// the offset of its previous one.
bool IsAmbiguous(const arj::CivilTime& c) {
    int solutions = 0;
    time_t found = 0;
    for (int isDst : {0, 1}) {
        struct tm local = TmOf(c, isDst);
        const time_t t = mktime(&local);
        struct tm back;
        if (t == static_cast<time_t>(-1) || localtime_r(&t, &back) == nullptr) continue;
        const struct tm asked = TmOf(c, isDst);
        if (back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon || back.tm_mday != asked.tm_mday ||
            back.tm_hour != asked.tm_hour || back.tm_min != asked.tm_min || back.tm_sec != asked.tm_sec)
            continue;
        if (solutions == 0 || t != found) ++solutions;
        found = t;
    }
    return solutions != 1;
}

// Every zone the conversions must follow: fixed offsets, daylight saving
// in both hemispheres and of half an hour, and, where the system has them,
// zone files whose rules changed over the years (Sao Paulo ended daylight
// saving in 2019, Apia skipped 30 December 2011).
std::vector<std::string> ZonesToCompare() {
    std::vector<std::string> zones = {"UTC0", "<-03>3", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                                      "<-04>4<-03>,M9.1.6/24,M4.1.6/24", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"};
    for (const char* file : {"Europe/Berlin", "America/Sao_Paulo", "Pacific/Apia", "Australia/Lord_Howe"}) {
        struct stat info;
        if (stat((std::string("/usr/share/zoneinfo/") + file).c_str(), &info) == 0) zones.push_back(file);
    }
    // A setting longer than the conversions keep: the zone is read at every
    // conversion then.
    std::string longPath = "/usr/share/zoneinfo";
    while (longPath.size() < 300) longPath += "/.";
    struct stat info;
    if (stat((longPath + "/America/New_York").c_str(), &info) == 0) zones.push_back(longPath + "/America/New_York");
    return zones;
}

TEST(LocalTimes, CivilTimesConvertAsMktimeConvertsThem) {
    const std::vector<int> years = {1980, 1996, 2011, 2019, 2024, 2038, 2107};
    ZoneScope restore("UTC0");
    size_t ambiguous = 0;
    std::string previousZone = "UTC0";
    for (const std::string& zone : ZonesToCompare()) {
        setenv("TZ", zone.c_str(), 1);
        tzset();
        std::vector<arj::CivilTime> times = CivilTimesAroundChanges(years);
        // The conversions start in the previous zone, and the zone changes
        // without tzset: mktime reads TZ on every call, so they must notice
        // the change as well.
        setenv("TZ", previousZone.c_str(), 1);
        tzset();
        setenv("TZ", zone.c_str(), 1);
        previousZone = zone;
        // Shuffled, so that the times of gaps and overlaps follow times of
        // either offset.
        uint32_t seed = 12345;
        for (size_t i = times.size(); i > 1; --i) {
            seed = seed * 1103515245u + 12345u;
            std::swap(times[i - 1], times[(seed >> 8) % i]);
        }
        // The conversions, then mktime on every time: both start from the
        // same state.  They end with a winter time, a time of the autumn
        // overlap in Central Europe (taken in winter time after it) and a
        // summer time answered without mktime: a caller of mktime must then
        // see the overlap in summer time, once the conversions are settled.
        const arj::CivilTime overlap = {2001, 10, 28, 2, 30, 0};
        times.insert(times.begin(), arj::CivilTime{2001, 1, 15, 12, 0, 0});
        times.push_back(arj::CivilTime{2001, 1, 15, 12, 0, 0});
        times.push_back(overlap);
        times.push_back(arj::CivilTime{2001, 7, 15, 12, 0, 0});

        std::vector<time_t> got(times.size(), 0);
        std::vector<bool> known(times.size());
        for (size_t i = 0; i < times.size(); ++i) known[i] = arj::UnixTimeOfLocalCivil(times[i], &got[i]);
        arj::SettleLocalTimeConversions();
        const time_t after = ByMktime(overlap);

        for (size_t i = 0; i < times.size(); ++i) {
            const arj::CivilTime& c = times[i];
            const time_t expected = ByMktime(c);
            EXPECT_EQ(known[i], expected != static_cast<time_t>(-1));
            if (known[i]) {
                EXPECT_EQ(got[i], expected) << zone << ": " << c.Year << "-" << c.Month << "-" << c.Day << " "
                                            << c.Hour << ":" << c.Minute << ":" << c.Second << " (#" << i << ")";
            }
        }
        EXPECT_EQ(after, ByMktime(overlap)) << zone;

        for (const arj::CivilTime& civil : times) ambiguous += IsAmbiguous(civil) ? 1 : 0;
    }
    // The comparison met gaps and overlaps.
    EXPECT_GT(ambiguous, 500u);
}
#else
// Windows makes a file time local with the zone's current bias, whatever the
// date: the expected stamps are the UTC civil time minus that bias.
TEST(LocalStamps, UnixTimesBecomeLocalStamps) {
    TIME_ZONE_INFORMATION zone;
    DWORD which = GetTimeZoneInformation(&zone);
    LONG bias = zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
    for (int64_t unix : {UnixOf(2001, 2, 3, 4, 5, 6), UnixOf(1999, 12, 31, 23, 59, 58), UnixOf(2010, 6, 15, 12, 30, 0)}) {
        int64_t local = unix - static_cast<int64_t>(bias) * 60;
        int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
        int64_t seconds = local - days * 86400;
        arj::CivilTime civil;
        arj::CivilFromDays(days, &civil.Year, &civil.Month, &civil.Day);
        civil.Hour = static_cast<int>(seconds / 3600);
        civil.Minute = static_cast<int>(seconds / 60 % 60);
        civil.Second = static_cast<int>(seconds % 60);
        uint32_t expected = 0;
        ASSERT_TRUE(arj::CivilToDosStamp(civil, &expected));
        EXPECT_EQ(arj::DosStampFromUnixTime(unix), expected) << unix;
    }
    EXPECT_EQ(arj::DosStampFromUnixTime(0), StampBefore1980);
    EXPECT_EQ(arj::DosStampFromUnixTime(-86400LL * 365 * 400), StampBefore1980);
    EXPECT_EQ(arj::DosStampFromUnixTime(UnixOf(3000, 1, 1, 0, 0, 0)), LastStamp2107);
}
#endif

TEST(LocalStamps, CurrentStampIsNow) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        uint32_t before = arj::DosStampFromUnixTime(static_cast<int64_t>(std::time(nullptr)));
        uint32_t now = arj::CurrentDosStamp();
        uint32_t after = arj::DosStampFromUnixTime(static_cast<int64_t>(std::time(nullptr)));
        if (before == after) {
            EXPECT_EQ(now, before);
            return;
        }
    }
    ADD_FAILURE() << "the clock never held still for a stamp";
}

// ---- File stamps and attributes --------------------------------------------------------

class FileMetadataTest : public ::testing::Test {
protected:
    std::string Engine(const std::string& name) const { return dir_.EngineFile(name); }
    std::string Native(const std::string& name) const { return dir_.NativeFile(name); }
    std::string Make(const std::string& name, const std::string& content = "data") {
        EXPECT_TRUE(arjtest::WriteWholeFile(Native(name), content.data(), content.size()));
        return Engine(name);
    }
    TempDir dir_;
};

TEST_F(FileMetadataTest, StampsRoundTrip) {
    std::string path = Make("f.txt");
    for (uint32_t stamp : {0x2A4320A3u, 0x00210000u, 0x3CCF63C0u, 0x285D63C0u, LastStamp2107}) {
        arj::FileHandle out = arj::OpenFile(path.c_str(), "v");
        ASSERT_NE(out, arj::InvalidHandle);
        EXPECT_EQ(arj::SetFileDosStamp(out, stamp), 0) << std::hex << stamp;
        EXPECT_EQ(arj::CloseFile(out), 1);

        arj::FileHandle in = arj::OpenFile(path.c_str(), "rb");
        ASSERT_NE(in, arj::InvalidHandle);
        uint32_t back = 0;
        EXPECT_EQ(arj::GetFileDosStamp(in, &back), 0);
        EXPECT_EQ(back, stamp) << std::hex << stamp;
        EXPECT_EQ(arj::CloseFile(in), 1);
    }
}

TEST_F(FileMetadataTest, InvalidStampsAndHandlesFail) {
    std::string path = Make("f.txt");
    arj::FileHandle out = arj::OpenFile(path.c_str(), "v");
    ASSERT_NE(out, arj::InvalidHandle);
    EXPECT_EQ(arj::SetFileDosStamp(out, 0x01A10000u), -1);  // month 13
    EXPECT_EQ(arj::SetFileDosStamp(out, 0), -1);            // day 0
    EXPECT_EQ(arj::CloseFile(out), 1);
    uint32_t stamp = 0x12345678u;
    EXPECT_EQ(arj::GetFileDosStamp(arj::InvalidHandle, &stamp), -1);
    EXPECT_EQ(stamp, 0x12345678u);
    EXPECT_EQ(arj::SetFileDosStamp(arj::InvalidHandle, 0x2A4320A3u), -1);
}

// A file stamped where an MS-DOS stamp cannot go, before 1980 or after 2107,
// gives 1 February 1980 at both ends (never the last stamp of 2107), from
// both readers of a source's stamp; 2107 itself is read as it is.
TEST_F(FileMetadataTest, StampsOutsideTheDosRangeGiveTheFirstFebruary1980) {
    std::string path = Make("f.txt");
    const struct { int year; uint32_t stamp; } cases[] = {
        {1970, StampBefore1980}, {2200, StampBefore1980}, {2107, 0}};  // 0: 1 June 2107 itself
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        arj::FileHandle out = arj::OpenFile(path.c_str(), "v");
        ASSERT_NE(out, arj::InvalidHandle);
        // Noon UTC on 1 June: the same day in every zone.
        ASSERT_EQ(arj::SetFileUnixTime(out, arj::DaysFromCivil(c.year, 6, 1) * 86400 + 12 * 3600), 0);
        EXPECT_EQ(arj::CloseFile(out), 1);
        arj::FileHandle in = arj::OpenFile(path.c_str(), "rb");
        ASSERT_NE(in, arj::InvalidHandle);
        uint32_t stamp = 0, withLength = 0;
        int32_t length = -1;
        EXPECT_EQ(arj::GetFileDosStamp(in, &stamp), 0);
        EXPECT_EQ(arj::GetFileStampAndLength(in, &withLength, &length), 0);
        EXPECT_EQ(arj::CloseFile(in), 1);
        EXPECT_EQ(length, 4);
        EXPECT_EQ(withLength, stamp);
        if (c.stamp != 0) {
            EXPECT_EQ(stamp, c.stamp) << std::hex << stamp;
        } else {
            EXPECT_EQ(stamp >> 16, static_cast<uint32_t>(((c.year - 1980) << 9) | (6 << 5) | 1)) << std::hex << stamp;
        }
    }
}

TEST_F(FileMetadataTest, AttributesFollowWhatTheyCanSay) {
    std::string file = Make("f.txt");
    EXPECT_EQ(arj::GetAttributes(file.c_str()), arj::AttrArchive);
    EXPECT_EQ(arj::GetAttributes(dir_.Engine().c_str()) & ~arj::AttrReadOnly, arj::AttrDirectory);
    EXPECT_EQ(arj::GetAttributes(Engine("missing").c_str()), arj::InvalidAttributes);
    EXPECT_NE(arj::SetAttributes(Engine("missing").c_str(), arj::AttrArchive), 0u);

    // Wine reports the archive bit on every file, so only the read-only bit
    // is compared here.
    EXPECT_EQ(arj::SetAttributes(file.c_str(), arj::AttrReadOnly), 0u);
    EXPECT_EQ(arj::GetAttributes(file.c_str()) & ~arj::AttrArchive, arj::AttrReadOnly);
    EXPECT_EQ(arj::OpenFile(file.c_str(), "v"), arj::InvalidHandle);
    EXPECT_EQ(arj::SetAttributes(file.c_str(), arj::AttrArchive), 0u);
    EXPECT_EQ(arj::GetAttributes(file.c_str()), arj::AttrArchive);

    // A read-only file comes back as a plain archive file; directories and
    // missing paths are left alone.
    EXPECT_EQ(arj::SetAttributes(file.c_str(), arj::AttrReadOnly | arj::AttrArchive), 0u);
    arj::ResetToArchiveAttribute(file.c_str());
    EXPECT_EQ(arj::GetAttributes(file.c_str()), arj::AttrArchive);
    uint32_t dirBefore = arj::GetAttributes(dir_.Engine().c_str());
    arj::ResetToArchiveAttribute(dir_.Engine().c_str());
    EXPECT_EQ(arj::GetAttributes(dir_.Engine().c_str()), dirBefore);
    arj::ResetToArchiveAttribute(Engine("missing").c_str());
    EXPECT_EQ(arj::GetAttributes(Engine("missing").c_str()), arj::InvalidAttributes);
}

#ifndef _WIN32
mode_t ModeOf(const std::string& native) {
    struct stat info;
    EXPECT_EQ(stat(native.c_str(), &info), 0) << native;
    return info.st_mode & 07777;
}

TEST_F(FileMetadataTest, PosixAttributesFromModes) {
    std::string file = Make("f.txt");
    struct Case {
        mode_t mode;
        uint32_t attributes;
    } cases[] = {{0644, arj::AttrArchive}, {0600, arj::AttrArchive}, {0200, arj::AttrArchive},
                 {0444, arj::AttrReadOnly}, {0466, arj::AttrReadOnly}, {0000, arj::AttrReadOnly}};
    for (const Case& c : cases) {
        ASSERT_EQ(chmod(Native("f.txt").c_str(), c.mode), 0);
        EXPECT_EQ(arj::GetAttributes(file.c_str()), c.attributes) << std::oct << c.mode;
    }
    ASSERT_EQ(mkdir(Native("d").c_str(), 0755), 0);
    EXPECT_EQ(arj::GetAttributes(Engine("d").c_str()), arj::AttrDirectory);
    ASSERT_EQ(chmod(Native("d").c_str(), 0555), 0);
    EXPECT_EQ(arj::GetAttributes(Engine("d").c_str()), arj::AttrDirectory | arj::AttrReadOnly);
    ASSERT_EQ(chmod(Native("d").c_str(), 0755), 0);
}

TEST_F(FileMetadataTest, PosixAttributesToModes) {
    std::string file = Make("f.txt");
    struct Case {
        mode_t before;
        uint32_t attributes;
        mode_t after;
    } cases[] = {
        {0666, arj::AttrReadOnly, 0444},
        {0775, arj::AttrReadOnly | arj::AttrArchive, 0555},
        {0444, arj::AttrArchive, 0644},
        {0444, 0, 0644},
        {0440, arj::AttrHidden | arj::AttrSystem, 0640},  // bits without a POSIX form are ignored
        {0664, arj::AttrArchive, 0664},                    // group write stays
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chmod(Native("f.txt").c_str(), c.before), 0);
        EXPECT_EQ(arj::SetAttributes(file.c_str(), c.attributes), 0u);
        EXPECT_EQ(ModeOf(Native("f.txt")), c.after) << std::oct << c.before << " " << std::hex << c.attributes;
    }
}

TEST_F(FileMetadataTest, SettingTheStampKeepsTheAccessTime) {
    std::string path = Make("f.txt");
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Native("f.txt").c_str(), times, 0), 0);
    arj::FileHandle out = arj::OpenFile(path.c_str(), "v");
    ASSERT_NE(out, arj::InvalidHandle);
    EXPECT_EQ(arj::SetFileDosStamp(out, 0x2A4320A3u), 0);
    EXPECT_EQ(arj::CloseFile(out), 1);
    struct stat info;
    ASSERT_EQ(stat(Native("f.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
    EXPECT_NE(info.st_mtim.tv_sec, 1000000000);
}
#endif

TEST_F(FileMetadataTest, FindDataDescribesOnePath) {
    std::string file = Make("f.txt", "12345");
    int64_t before = static_cast<int64_t>(std::time(nullptr));
    FindDataRecord record;
    std::memset(&record, 0x5A, sizeof(record));
    ASSERT_EQ(arj::FindFileData(file.c_str(), &record), 1);
    EXPECT_EQ(record.FileAttributes, arj::AttrArchive);
    EXPECT_EQ(record.FileSizeHigh, 0u);
    EXPECT_EQ(record.FileSizeLow, 5u);
    EXPECT_STREQ(record.FileName, "f.txt");
    EXPECT_EQ(record.AlternateFileName[0], 0);
    EXPECT_EQ(record.Reserved0, 0u);
    // FILETIME: 100 ns units since 1601 UTC.
    uint64_t ticks = (static_cast<uint64_t>(record.LastWriteTime.High) << 32) | record.LastWriteTime.Low;
    int64_t written = static_cast<int64_t>(ticks / 10000000u) - 11644473600LL;
    EXPECT_NEAR(static_cast<double>(written), static_cast<double>(before), 120.0);

    ASSERT_EQ(arj::CreateDirectoryTree(Engine("sub").c_str()), 1);
    ASSERT_EQ(arj::FindFileData(Engine("sub").c_str(), &record), 1);
    EXPECT_EQ(record.FileAttributes & arj::AttrDirectory, arj::AttrDirectory);
    EXPECT_STREQ(record.FileName, "sub");

    // Missing paths, a trailing separator and patterns find nothing.
    EXPECT_EQ(arj::FindFileData(Engine("missing").c_str(), &record), 0);
    EXPECT_EQ(arj::FindFileData((Engine("sub") + "\\").c_str(), &record), 0);
    EXPECT_EQ(arj::FindFileData(Engine("*").c_str(), &record), 0);
    EXPECT_EQ(arj::FindFileData(Engine("f.tx?").c_str(), &record), 0);
    EXPECT_EQ(arj::FindFileData("", &record), 0);
}

// ---- Modules and the temporary directory ---------------------------------------------

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

TEST(Modules, ModulePathNamesAnExistingFile) {
    char path[arj::PathBufferSize];
    int32_t length = arj::GetModulePath(arj::Engine.ModuleHandle, path, sizeof(path));
    ASSERT_GT(length, 0);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(path));
    EXPECT_EQ(arj::IsExistingFile(path), 1) << path;
    EXPECT_EQ(std::string(path).find('/'), std::string::npos);
    // A buffer too small for the path gives no path rather than a cut one.
    char small[4] = "abc";
    EXPECT_EQ(arj::GetModulePath(arj::Engine.ModuleHandle, small, sizeof(small)), 0);
    EXPECT_STREQ(small, "");
}

TEST(Modules, LoadsALibraryAndFindsItsFunctions) {
    char self[arj::PathBufferSize];
    ASSERT_GT(arj::GetModulePath(arj::Engine.ModuleHandle, self, sizeof(self)), 0);
    // The engine library is built beside the test programs.
    std::string library = DirectoryOf(self) + ARJ_ENGINE_LIBRARY;
    void* module = arj::LoadModule(library.c_str());
    ASSERT_NE(module, nullptr) << library;
    EXPECT_NE(arj::FindModuleFunction(module, "GetArchiveStatus"), nullptr);
    EXPECT_EQ(arj::FindModuleFunction(module, "NoSuchFunction"), nullptr);
    arj::UnloadModule(module);

    EXPECT_EQ(arj::LoadModule((DirectoryOf(self) + "missing-library.vkl").c_str()), nullptr);
    EXPECT_EQ(arj::LoadModule(""), nullptr);
    EXPECT_EQ(arj::FindModuleFunction(nullptr, "GetArchiveStatus"), nullptr);
    arj::UnloadModule(nullptr);
}

TEST(TempDirectory, IsAnExistingDirectoryWithATrailingBackslash) {
    char buffer[arj::PathBufferSize];
    int32_t length = arj::GetTempDirectory(buffer, sizeof(buffer));
    ASSERT_GT(length, 0);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer));
    EXPECT_EQ(buffer[length - 1], '\\');
    EXPECT_EQ(arj::EnsureDirectory(buffer), 1);
    EXPECT_EQ(arj::IsExistingDirectory(buffer), 1);
    char small[2];
    EXPECT_EQ(arj::GetTempDirectory(small, sizeof(small)), 0);
    EXPECT_STREQ(small, "");
}

#ifndef _WIN32
TEST(TempDirectory, PosixFollowsTmpdir) {
    const char* old = std::getenv("TMPDIR");
    std::string saved = old != nullptr ? old : "";
    struct Case {
        const char* tmpdir;
        const char* engine;
    } cases[] = {{"/var/tmp", "\\var\\tmp\\"}, {"/x/y/", "\\x\\y\\"}, {"relative", "\\tmp\\"}, {"", "\\tmp\\"}};
    for (const Case& c : cases) {
        setenv("TMPDIR", c.tmpdir, 1);
        char buffer[arj::PathBufferSize];
        EXPECT_EQ(arj::GetTempDirectory(buffer, sizeof(buffer)), static_cast<int32_t>(std::strlen(c.engine)));
        EXPECT_STREQ(buffer, c.engine) << c.tmpdir;
    }
    unsetenv("TMPDIR");
    char buffer[arj::PathBufferSize];
    arj::GetTempDirectory(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "\\tmp\\");
    if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1);
}
#endif

// ---- Code pages ---------------------------------------------------------------------------

// The engine's code pages: 437 and 1252 by tables on Linux, the system's on
// Windows, where only a system set up that way can be compared.
bool CodePagesAre437And1252() {
#ifdef _WIN32
    return GetOEMCP() == 437 && GetACP() == 1252;
#else
    return true;
#endif
}

TEST(CodePages, LettersConvertBothWays) {
    if (!CodePagesAre437And1252()) GTEST_SKIP() << "the system's code pages are not 437 and 1252";
    char text[] = "caf\x82";
    arj::ToAnsiCodePage(text, text);
    EXPECT_STREQ(text, "caf\xE9");
    arj::ToOemCodePage(text, text);
    EXPECT_STREQ(text, "caf\x82");

    // OEM, ANSI: letters and signs both code pages have.
    const unsigned char pairs[][2] = {
        {0x80, 0xC7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x84, 0xE4}, {0x8E, 0xC4}, {0x90, 0xC9}, {0x94, 0xF6},
        {0x99, 0xD6}, {0x9A, 0xDC}, {0xA4, 0xF1}, {0xA5, 0xD1}, {0xE1, 0xDF}, {0x9C, 0xA3}, {0xF8, 0xB0},
        {0xF1, 0xB1}, {0xAB, 0xBD}, {0xFF, 0xA0}, {0x9F, 0x83},
    };
    for (const auto& pair : pairs) {
        char oem[2] = {static_cast<char>(pair[0]), 0};
        char ansi[2] = {static_cast<char>(pair[1]), 0};
        char out[2];
        arj::ToAnsiCodePage(oem, out);
        EXPECT_EQ(static_cast<unsigned char>(out[0]), pair[1]) << std::hex << int(pair[0]);
        arj::ToOemCodePage(ansi, out);
        EXPECT_EQ(static_cast<unsigned char>(out[0]), pair[0]) << std::hex << int(pair[1]);
    }

    // The counted forms carry zeros through.
    const char oem[] = {'a', 0, '\x82', '\x84', 0, 'z'};
    char ansi[sizeof(oem)];
    arj::ToAnsiCodePageBuffer(oem, ansi, sizeof(oem));
    EXPECT_EQ(std::string(ansi, sizeof(ansi)), std::string("a\0\xE9\xE4\0z", 6));
    char back[sizeof(oem)];
    arj::ToOemCodePageBuffer(ansi, back, sizeof(ansi));
    EXPECT_EQ(std::string(back, sizeof(back)), std::string(oem, sizeof(oem)));
}

TEST(CodePages, UpperCaseAnsi) {
    if (!CodePagesAre437And1252()) GTEST_SKIP() << "the system's code pages are not 437 and 1252";
    const char* in = "abz AZ09\xE0\xE9\xFE\xF7\xDF\x9A\x9C\x9E\xFF\xC0";
    const char* expected = "ABZ AZ09\xC0\xC9\xDE\xF7\xDF\x8A\x8C\x8E\x9F\xC0";
    char out[64];
    arj::UpperCaseAnsi(in, out);
    EXPECT_STREQ(out, expected);
    char inPlace[64];
    std::strcpy(inPlace, in);
    arj::UpperCaseAnsi(inPlace, inPlace);
    EXPECT_STREQ(inPlace, expected);
}

// The selected pairs, on both backends: the character both pages hold goes
// each way, upper-casing follows the ANSI page, nothing converts into a
// control character or a character Windows refuses in names, and what the
// OEM page lacks is stored as '_'.
TEST(CodePages, EverySelectablePairConvertsSafely) {
    struct Pair {
        int32_t oem, ansi;
        unsigned char oemCapital, ansiCapital, ansiSmall;  // one letter both pages hold
    };
    const Pair pairs[] = {
        {437, 1252, 0xA5, 0xD1, 0xF1}, {850, 1252, 0x9D, 0xD8, 0xF8}, {852, 1250, 0x9D, 0xA3, 0xB3},
        {866, 1251, 0x86, 0xC6, 0xE6}, {737, 1253, 0x97, 0xD9, 0xF9}, {857, 1254, 0x9E, 0xDE, 0xFE},
        {862, 1255, 0x80, 0xE0, 0xE0}, {775, 1257, 0xA0, 0xC2, 0xE2},
    };
    struct Restore {
        ~Restore() { arj::SelectCodePages(0, 0); }
    } restore;
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.oem);
        ASSERT_TRUE(arj::SelectCodePages(pair.oem, pair.ansi));
        int32_t oem = 0, ansi = 0;
        arj::SelectedCodePages(&oem, &ansi);
        EXPECT_EQ(oem, pair.oem);
        EXPECT_EQ(ansi, pair.ansi);
        char letter[2] = {static_cast<char>(pair.oemCapital), 0};
        arj::ToAnsiCodePage(letter, letter);
        EXPECT_EQ(static_cast<unsigned char>(letter[0]), pair.ansiCapital);
        arj::ToOemCodePage(letter, letter);
        EXPECT_EQ(static_cast<unsigned char>(letter[0]), pair.oemCapital);
        char small[3] = {static_cast<char>(pair.ansiSmall), 'q', 0};
        arj::UpperCaseAnsi(small, small);
        EXPECT_EQ(static_cast<unsigned char>(small[0]), pair.ansiCapital);
        EXPECT_EQ(small[1], 'Q');
        for (int b = 0x80; b < 0x100; ++b) {
            char in[2] = {static_cast<char>(b), 0}, toAnsi[2], toOem[2], back[2];
            arj::ToAnsiCodePage(in, toAnsi);
            arj::ToOemCodePage(in, toOem);
            const unsigned char read = static_cast<unsigned char>(toAnsi[0]);
            EXPECT_TRUE(read >= 0x20 && read != 0x7F && std::strchr("<>:\"/\\|?*", toAnsi[0]) == nullptr)
                << std::hex << b << " reads as " << int(read);
            // Storing takes the same character or '_', never a look-alike.
            const unsigned char stored = static_cast<unsigned char>(toOem[0]);
            EXPECT_TRUE(stored == '_' || stored >= 0x80) << std::hex << b << " stores as " << int(stored);
            if (stored >= 0x80) {
                arj::ToAnsiCodePage(toOem, back);
                EXPECT_EQ(back[0], in[0]) << std::hex << b;
            }
        }
    }
    // A pair no backend converts changes nothing.
    ASSERT_TRUE(arj::SelectCodePages(866, 1251));
    for (const auto& bad : {std::make_pair(866, 1252), std::make_pair(1251, 866), std::make_pair(0, 1251),
                            std::make_pair(-1, -1)}) {
        EXPECT_FALSE(arj::SelectCodePages(bad.first, bad.second)) << bad.first << "/" << bad.second;
        int32_t oem = 0, ansi = 0;
        arj::SelectedCodePages(&oem, &ansi);
        EXPECT_EQ(oem, 866);
        EXPECT_EQ(ansi, 1251);
    }
    // 0/0 goes back to the default.
    ASSERT_TRUE(arj::SelectCodePages(0, 0));
    if (CodePagesAre437And1252()) {
        char text[] = "caf\x82";
        arj::ToAnsiCodePage(text, text);
        EXPECT_STREQ(text, "caf\xE9");
    }
}

#ifndef _WIN32
TEST(CodePages, PosixTablesAreCompleteAndSafeForNames) {
    // ASCII is left alone, and nothing maps to a control character or to a
    // character Windows refuses in names, so a converted name stays a name.
    for (int b = 1; b < 256; ++b) {
        char in[2] = {static_cast<char>(b), 0};
        char oemToAnsi[2], ansiToOem[2];
        arj::ToAnsiCodePage(in, oemToAnsi);
        arj::ToOemCodePage(in, ansiToOem);
        if (b < 0x80) {
            EXPECT_EQ(oemToAnsi[0], in[0]);
            EXPECT_EQ(ansiToOem[0], in[0]);
            continue;
        }
        for (char c : {oemToAnsi[0], ansiToOem[0]}) {
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << std::hex << b;
            EXPECT_EQ(std::strchr("<>:\"/\\|?*", c), nullptr) << std::hex << b;
        }
    }
    // Every ANSI character that code page 437 has comes back unchanged.
    int exact = 0;
    for (int b = 0x80; b < 256; ++b) {
        char oem[2] = {static_cast<char>(b), 0}, ansi[2], back[2];
        arj::ToAnsiCodePage(oem, ansi);
        arj::ToOemCodePage(ansi, back);
        if (back[0] == oem[0]) ++exact;
    }
    // 437 shares 54 characters above 0x7F with 1252.
    EXPECT_EQ(exact, 54);
    // Best fits towards ANSI, for reading: box drawing, Greek.
    char fit[] = "\xC4\xCD\xDA\xB3\xE0\xB0";
    arj::ToAnsiCodePage(fit, fit);
    EXPECT_STREQ(fit, "-=+\xA6" "a#");
    // None towards OEM, for storing: what 437 lacks becomes '_'.
    char accents[] = "\xC0\xC8\xD5\x80\x93\x81";
    arj::ToOemCodePage(accents, accents);
    EXPECT_STREQ(accents, "______");
}
#endif

}  // namespace
