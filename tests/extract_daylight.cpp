// Stamps across daylight saving time: an MS-DOS stamp is local time, and
// the engine converts it with the offset in force on the stamp's own date,
// not with today's.  The zone must be the process's from its start (Wine
// reads it then), so these tests run only in the ctest entry
// extract_daylight_time, which starts the program with TZ=Europe/Berlin
// and ARJ_TEST_DAYLIGHT_ZONE set; elsewhere they are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#endif

#include "arjengine.h"
#include "platform/paths.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

namespace {

bool InDaylightZone() {
    const char* zone = std::getenv("ARJ_TEST_DAYLIGHT_ZONE");
    return zone != nullptr && zone[0] != '\0';
}

// Noon on a summer day and on a winter day in Berlin, as DOS stamps and as
// POSIX times: 10:00 UTC in summer (CEST, +2), 11:00 UTC in winter (CET, +1).
const struct {
    const char* Name;
    uint32_t Stamp;
    int64_t Utc;
} kDays[] = {
    {"july.txt", 0x56EE6000u /* 2023-07-14 12:00:00 */, 1689328800},
    {"january.txt", 0x562E6000u /* 2023-01-14 12:00:00 */, 1673694000},
};

bool SetUnixTime(const std::string& native, int64_t seconds) {
#ifdef _WIN32
    const HANDLE file = CreateFileA(native.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const uint64_t units = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ull;
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(units);
    written.dwHighDateTime = static_cast<DWORD>(units >> 32);
    const bool set = SetFileTime(file, nullptr, nullptr, &written) != 0;
    CloseHandle(file);
    return set;
#else
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return utimensat(AT_FDCWD, native.c_str(), times, 0) == 0;
#endif
}

// Extraction gives each file the UTC time of its stamp on its own date, and
// adding stamps each file with the local time of its own date, in summer and
// in winter alike, whatever the season the test runs in.
TEST(DaylightTime, StampsTakeTheOffsetOfTheirOwnDate) {
    if (!InDaylightZone()) GTEST_SKIP() << "runs as the ctest entry extract_daylight_time (TZ=Europe/Berlin)";
    arjtest::TempDir work, out, src;

    std::vector<arjtest::EntrySpec> entries;
    for (const auto& day : kDays) {
        arjtest::EntrySpec entry;
        entry.Name = day.Name;
        entry.Stamp = day.Stamp;
        entry.Data = {'d', 'a', 'y'};
        entries.push_back(entry);
    }
    ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("days.arj"), arjtest::MakeArchive(entries)));
    DoneArcFile();
    InitArcFile(work.EngineFile("days.arj").c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DecompExtraFeatures extract;
    std::memset(&extract, 0, sizeof extract);
    extract.PathMode = 2;
    arj::CopyString(extract.OutputDir, out.Engine().c_str(), sizeof extract.OutputDir);
    SetDecompExtraFeatures(&extract);
    FileMaskList all = {nullptr, nullptr};
    ExtractFileMaskListArc(&all);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();
    for (const auto& day : kDays) EXPECT_EQ(arjtest::UnixTimeOf(out.NativeFile(day.Name)), day.Utc) << day.Name;

    for (const auto& day : kDays) {
        ASSERT_TRUE(arjtest::WriteWholeFile(src.NativeFile(day.Name), "day", 3));
        ASSERT_TRUE(SetUnixTime(src.NativeFile(day.Name), day.Utc));
    }
    CreateArcFile(work.EngineFile("added.arj").c_str());
    CompExtraFeatures add;
    std::memset(&add, 0, sizeof add);
    add.CompressionMethod = 1;
    add.PathMode = 1;
    arj::CopyString(add.SourceBaseDir, src.Engine().c_str(), sizeof add.SourceBaseDir);
    SetCompExtraFeatures(&add);
    FileMaskList paths;
    InitFileMaskList(&paths);
    for (const auto& day : kDays) AppendFileMask(day.Name, &paths);
    ASSERT_EQ(CompressFileMaskListArc(&paths), 0u);
    DoneFileMaskList(&paths);
    DoneArcFile();
    InitArcFile(work.EngineFile("added.arj").c_str());
    ArcFileList list = {0, nullptr, nullptr};
    BuildArcFileList(&list, &all);
    ASSERT_EQ(list.Count, 2);
    const ArcFileItem* item = list.Head;
    for (const auto& day : kDays) {
        EXPECT_EQ(item->DosStamp, day.Stamp) << day.Name;
        item = item->Next;
    }
    DoneArcFileList(&list);
    DoneArcFile();
    std::memset(&add, 0, sizeof add);
    SetCompExtraFeatures(&add);
    std::memset(&extract, 0, sizeof extract);
    SetDecompExtraFeatures(&extract);
}

}  // namespace
