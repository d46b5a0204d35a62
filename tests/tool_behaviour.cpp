// arjx end to end for what users of archivers take for granted: every entry
// tried and every failure named, reasons for file failures, damage shown,
// names the archive cannot take, the archive among its inputs, symbolic
// links, compression levels, restored metadata and the small things.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <ctime>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace fs = std::filesystem;

namespace arjtest {
namespace {

// Six stored files in x.arj (stored, so that their bytes can be found and
// damaged); the data of each names it: "unique-N".
void MakeSixStored(const TempDir& dir) {
    for (int i = 1; i <= 6; ++i)
        PutFile(dir.Native(), "f" + std::to_string(i) + ".txt", "content of file " + std::to_string(i) + " unique-" + std::to_string(i) + "\n");
    // A failed ASSERT leaves only this helper, not the test that called it, which would run on
    // without a usable x.arj.
    ASSERT_EQ(RunTool({"a", "x.arj", "f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt", "f6.txt", "-m0"}, dir.Native()).ExitCode, 0);
}

// A copy of x.arj whose entries named by numbers have one byte changed.
void Damage(const TempDir& dir, const std::string& copy, const std::vector<int>& numbers) {
    std::vector<uint8_t> bytes = ReadWholeFile(dir.NativeFile("x.arj"));
    // The copy is searched as text while the change goes into bytes; offsets are the same in both.
    std::string text(bytes.begin(), bytes.end());
    for (const int n : numbers) {
        const size_t at = text.find("unique-" + std::to_string(n));
        ASSERT_NE(at, std::string::npos);
        // Turns the u of "unique" into U. The length stays the same, so every header still fits
        // and only the CRC of this entry's data is wrong.
        bytes[at] ^= 0x20;
    }
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile(copy), bytes));
}

// Entries 3 and 5 are bad, with good ones before, between and after them. A tool that stopped at
// the first failure, or lost its place behind it, would miss the counts of 2 failed and 4
// extracted.
TEST(ToolEveryEntry, ExtractAndTestGoOnPastBadEntries) {
    TempDir dir;
    MakeSixStored(dir);
    Damage(dir, "bad.arj", {3, 5});

    const ToolRun extract = RunTool({"x", "bad.arj", "-o", "out"}, dir.Native());
    // One failed entry is enough for exit code 1, even though the other files are written.
    EXPECT_EQ(extract.ExitCode, 1);
    EXPECT_TRUE(Contains(extract.Err, "bad.arj: f3.txt: CRC error")) << extract.Err;
    EXPECT_TRUE(Contains(extract.Err, "bad.arj: f5.txt: CRC error")) << extract.Err;
    EXPECT_TRUE(Contains(extract.Err, "bad.arj: 2 of 6 entries failed")) << extract.Err;
    EXPECT_TRUE(Contains(extract.Out, "Extracted 4 entries")) << extract.Out;
    for (const int n : {1, 2, 4, 6}) {
        const std::string name = "f" + std::to_string(n) + ".txt";
        EXPECT_EQ(GetFile(dir.Native(), "out/" + name), GetFile(dir.Native(), name)) << name;
    }
    EXPECT_FALSE(FileExists(dir.NativeFile("out/f3.txt")));  // a broken file is not kept
    EXPECT_FALSE(FileExists(dir.NativeFile("out/f5.txt")));

    // Taken after the extraction, so the folder out is already part of the list. List shows only
    // names directly inside the directory.
    const std::vector<std::string> before = dir.List();
    const ToolRun test = RunTool({"t", "bad.arj"}, dir.Native());
    EXPECT_EQ(test.ExitCode, 1);
    EXPECT_TRUE(Contains(test.Err, "bad.arj: f3.txt: CRC error")) << test.Err;
    EXPECT_TRUE(Contains(test.Err, "bad.arj: f5.txt: CRC error")) << test.Err;
    EXPECT_TRUE(Contains(test.Err, "2 of 6 entries failed")) << test.Err;
    // f6.txt lies behind both bad entries, so this line shows that testing went on to the end.
    EXPECT_TRUE(Contains(test.Out, "Testing f6.txt")) << test.Out;
    EXPECT_EQ(dir.List(), before);  // testing wrote nothing here

    // A garbled entry in the middle: the entries on both sides are tested.
    const ToolRun garbled = RunTool({"t", DataFile("fixtures/archives/garbled-mid.arj")}, dir.Native());
    EXPECT_EQ(garbled.ExitCode, 1);
    // Matched from the colon on, so the expectation does not depend on how the archive's path is
    // printed.
    EXPECT_TRUE(Contains(garbled.Err, ": alice29.txt: an entry is encrypted")) << garbled.Err;
    EXPECT_TRUE(Contains(garbled.Err, "1 of 3 entries failed")) << garbled.Err;
}

// Two obstacles wait in the output folder: a folder that bears a file's name, and a read-only
// file. Only the first may fail, and the entries behind it must still be extracted.
TEST(ToolEveryEntry, AFileThatCannotBeWrittenIsNamedWithItsReason) {
    TempDir dir;
    MakeSixStored(dir);
    fs::create_directories(dir.NativeFile("out/f2.txt"));  // a folder where a file goes
    PutFile(dir.Native(), "out/f4.txt", "local");
    // Write permission is removed only after the file has its content, since it could not be
    // filled in the usual way afterwards.
    fs::permissions(dir.NativeFile("out/f4.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    // -y replaces the read-only f4.txt; f2.txt cannot be written and is named.
    const ToolRun run = RunTool({"x", "x.arj", "-o", "out", "-y"}, dir.Native());
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Err, "x.arj: f2.txt: cannot write " + Shown("out/f2.txt") + ": it is a folder (engine status 5)"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, "1 of 6 entries failed")) << run.Err;
    // The file held "local" before, so equality with the input shows that it was really replaced.
    EXPECT_EQ(GetFile(dir.Native(), "out/f4.txt"), GetFile(dir.Native(), "f4.txt"));
    EXPECT_EQ(GetFile(dir.Native(), "out/f6.txt"), GetFile(dir.Native(), "f6.txt"));
}

TEST(ToolDamage, CutArchiveListsWhatIsThereAndFailsTheTest) {
    TempDir dir;
    MakeSixStored(dir);
    // Cut behind the third entry: the headers of the rest and the end marker are gone.
    std::vector<uint8_t> bytes = ReadWholeFile(dir.NativeFile("x.arj"));
    const std::string text(bytes.begin(), bytes.end());
    bytes.resize(text.find("unique-3") + 9);
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("cut.arj"), bytes));

    const ToolRun list = RunTool({"l", "cut.arj"}, dir.Native());
    EXPECT_EQ(list.ExitCode, 1);
    EXPECT_TRUE(Contains(list.Out, " f3.txt\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "3 files")) << list.Out;
    EXPECT_TRUE(Contains(list.Err, "cut.arj: the archive ends early")) << list.Err;

    const ToolRun test = RunTool({"t", "cut.arj"}, dir.Native());
    EXPECT_EQ(test.ExitCode, 1);
    EXPECT_TRUE(Contains(test.Err, "the archive ends early")) << test.Err;
    EXPECT_TRUE(Contains(test.Err, "(engine status 32772)")) << test.Err;

    // Cut and with a failing entry: both are said, and the entries behind
    // the failure are tested.
    Damage(dir, "bad.arj", {2});
    bytes = ReadWholeFile(dir.NativeFile("bad.arj"));
    bytes.resize(text.find("unique-4") + 9);
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("badcut.arj"), bytes));
    const ToolRun both = RunTool({"t", "badcut.arj"}, dir.Native());
    EXPECT_EQ(both.ExitCode, 1);
    EXPECT_TRUE(Contains(both.Err, "badcut.arj: f2.txt: CRC error")) << both.Err;
    EXPECT_TRUE(Contains(both.Err, "badcut.arj: the archive ends early")) << both.Err;
    EXPECT_TRUE(Contains(both.Err, "1 of 4 entries failed")) << both.Err;
    EXPECT_TRUE(Contains(both.Out, "Testing f4.txt")) << both.Out;
}

// A damaged header and garbage between entries: l, t and x give every whole
// entry, say once that the archive is damaged and what was skipped, and
// exit 1; with -q that is all they print.
TEST(ToolDamage, DamagedHeadersAreSkippedAndSaidOnce) {
    TempDir dir;
    MakeSixStored(dir);
    std::vector<uint8_t> bytes = ReadWholeFile(dir.NativeFile("x.arj"));
    const std::string text(bytes.begin(), bytes.end());
    // The name in f2's header, and 1,000 bytes before f5's header.
    bytes[text.find("f2.txt")] ^= 0x01;
    const size_t fifth = text.rfind("\x60\xEA", text.find("f5.txt"));
    ASSERT_NE(fifth, std::string::npos);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(fifth), 1000, 0x33);
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("dmg.arj"), bytes));
    const size_t second = text.rfind("\x60\xEA", text.find("f2.txt"));
    const size_t third = text.rfind("\x60\xEA", text.find("f3.txt"));
    const std::string firstSkip = "dmg.arj: skipped " + std::to_string(third - second) + " bytes at offset " +
                                  std::to_string(second);
    const std::string secondSkip = "dmg.arj: skipped 1000 bytes at offset " + std::to_string(fifth);

    const ToolRun list = RunTool({"l", "dmg.arj"}, dir.Native());
    EXPECT_EQ(list.ExitCode, 1);
    EXPECT_TRUE(Contains(list.Out, "5 files")) << list.Out;
    const ToolRun test = RunTool({"t", "dmg.arj"}, dir.Native());
    EXPECT_EQ(test.ExitCode, 1);
    const ToolRun extract = RunTool({"x", "dmg.arj", "-o", "out"}, dir.Native());
    EXPECT_EQ(extract.ExitCode, 1);
    EXPECT_TRUE(Contains(extract.Out, "Extracted 5 entries")) << extract.Out;
    for (const ToolRun* run : {&list, &test, &extract}) {
        EXPECT_TRUE(Contains(run->Err, "dmg.arj: the archive is damaged (engine status 32773)")) << run->Err;
        EXPECT_TRUE(Contains(run->Err, firstSkip)) << run->Err;
        EXPECT_TRUE(Contains(run->Err, secondSkip)) << run->Err;
        EXPECT_EQ(run->Err.find("damaged"), run->Err.rfind("damaged")) << run->Err;  // said once
        EXPECT_FALSE(Contains(run->Err, "entries failed")) << run->Err;
    }
    for (const int n : {1, 3, 4, 5, 6}) {
        const std::string name = "f" + std::to_string(n) + ".txt";
        EXPECT_EQ(GetFile(dir.Native(), "out/" + name), GetFile(dir.Native(), name)) << name;
    }
    EXPECT_FALSE(FileExists(dir.NativeFile("out/f2.txt")));

    const ToolRun quiet = RunTool({"x", "dmg.arj", "-o", "quiet", "-q"}, dir.Native());
    EXPECT_EQ(quiet.ExitCode, 1);
    EXPECT_EQ(quiet.Out, "");
    std::string err = quiet.Err;
    err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());
    EXPECT_EQ(err, "arjx: dmg.arj: the archive is damaged (engine status 32773): what lay in the bytes skipped "
                         "is lost; the whole entries around them were read\narjx: " + firstSkip + "\narjx: " +
                         secondSkip + "\n");
}

// The first entry's header without its id, in an archive of the
// independent archiver: the bytes from the main header to the next entry
// are skipped and reported as anywhere else, and l, t and x exit 1.
TEST(ToolDamage, FirstHeaderWithoutItsIdIsReported) {
    TempDir dir;
    std::vector<uint8_t> bytes = ReadWholeFile(DataFile("fixtures/archives/method1.arj"));
    const std::string text(bytes.begin(), bytes.end());
    const size_t first = text.find("\x60\xEA", 4);  // behind the main header's id
    const size_t second = text.find("\x60\xEA", first + 2);
    ASSERT_NE(second, std::string::npos);
    bytes[first + 1] = 0;
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("first.arj"), bytes));
    const std::string skip =
        "first.arj: skipped " + std::to_string(second - first) + " bytes at offset " + std::to_string(first);
    const ToolRun list = RunTool({"l", "first.arj"}, dir.Native());
    EXPECT_TRUE(Contains(list.Out, "9 files")) << list.Out;
    const ToolRun test = RunTool({"t", "first.arj"}, dir.Native());
    const ToolRun extract = RunTool({"x", "first.arj", "-o", "out"}, dir.Native());
    EXPECT_TRUE(Contains(extract.Out, "Extracted 9 entries")) << extract.Out;
    for (const ToolRun* run : {&list, &test, &extract}) {
        EXPECT_EQ(run->ExitCode, 1);
        EXPECT_TRUE(Contains(run->Err, "first.arj: the archive is damaged (engine status 32773)")) << run->Err;
        EXPECT_TRUE(Contains(run->Err, skip)) << run->Err;
    }
}

// x --max-output: the entry that would go past the limit is not left
// behind and x ends there with exit 1; the files before it stay.  A size
// takes K, M or G.
TEST(ToolExtract, MaxOutputEndsTheRunAtTheLimit) {
    TempDir dir;
    PutFile(dir.Native(), "a.txt", std::string(3000, 'a'));
    PutFile(dir.Native(), "b.txt", WordText(6000, 1));
    PutFile(dir.Native(), "c.txt", std::string(100, 'c'));
    ASSERT_EQ(RunTool({"a", "x.arj", "a.txt", "b.txt", "c.txt"}, dir.Native()).ExitCode, 0);
    const ToolRun capped = RunTool({"x", "x.arj", "-o", "capped", "--max-output", "8K"}, dir.Native());
    EXPECT_EQ(capped.ExitCode, 1);
    EXPECT_TRUE(Contains(capped.Err, "the output limit was reached")) << capped.Err;
    EXPECT_TRUE(Contains(capped.Err, "engine status 32780")) << capped.Err;
    EXPECT_EQ(GetFile(dir.Native(), "capped/a.txt"), std::string(3000, 'a'));
    EXPECT_FALSE(FileExists(dir.NativeFile("capped/b.txt")));
    EXPECT_FALSE(FileExists(dir.NativeFile("capped/c.txt")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.NativeFile("capped")),
                            std::filesystem::directory_iterator()),
              1);
    const ToolRun room = RunTool({"x", "x.arj", "-o", "room", "--max-output=9100"}, dir.Native());
    EXPECT_EQ(room.ExitCode, 0) << room.Err;
    EXPECT_EQ(GetFile(dir.Native(), "room/c.txt"), std::string(100, 'c'));
    for (const char* size : {"0", "5X", "", "1T"}) {
        const ToolRun bad = RunTool({"x", "x.arj", "--max-output", size}, dir.Native());
        EXPECT_EQ(bad.ExitCode, 2) << size;
        EXPECT_TRUE(Contains(bad.Err, "--max-output")) << bad.Err;
    }
}

TEST(ToolList, LabelsEmptyTotalsAndMasksThatSelectNothing) {
    TempDir dir;
    PutFile(dir.Native(), "empty.dat", "");
    ASSERT_EQ(RunTool({"a", "e.arj", "empty.dat"}, dir.Native()).ExitCode, 0);
    const ToolRun list = RunTool({"l", "e.arj"}, dir.Native());
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_TRUE(Contains(list.Out, "Meth CG Name\n")) << list.Out;
    // Both totals are 0 for an empty file, and the next column is expected to hold a dash in place
    // of a figure. The singular "1 file" is checked too.
    EXPECT_TRUE(Contains(list.Out, "         0          0     - 1 file\n")) << list.Out;

    // A mask that selects nothing counts as an error with its own message, not as an empty list
    // with exit code 0.
    const ToolRun none = RunTool({"l", "e.arj", "nothing.*"}, dir.Native());
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(Contains(none.Err, "e.arj: no entries match the masks given")) << none.Err;
}

TEST(ToolAdd, TheNewArchiveIsNeverAddedToItself) {
    TempDir dir;
    PutFile(dir.Native(), "f.txt", "a file\n");
    const ToolRun add = RunTool({"a", "q.arj", "f.txt", "q.arj"}, dir.Native());
    EXPECT_EQ(add.ExitCode, 1);
    EXPECT_TRUE(Contains(add.Err, "q.arj: the archive cannot be added to itself")) << add.Err;
    // Both lines are matched as one text, so nothing may be printed between them, and the refused
    // path must not be counted.
    EXPECT_TRUE(Contains(add.Out, "Adding f.txt\nAdded 1 path to q.arj")) << add.Out;
    const ToolRun list = RunTool({"l", "q.arj"}, dir.Native());
    EXPECT_TRUE(Contains(list.Out, " f.txt\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "1 file\n")) << list.Out;
}

TEST(ToolAdd, AddingLinesOnlyForWhatWasAddedAndQuietPrintsOnlyErrors) {
    TempDir dir;
    PutFile(dir.Native(), "here.txt", "present\n");
    // The missing file comes first, so finding here.txt added shows that the tool went on after
    // the failure.
    const ToolRun add = RunTool({"a", "m.arj", "gone.txt", "here.txt"}, dir.Native());
    EXPECT_EQ(add.ExitCode, 1);
    EXPECT_FALSE(Contains(add.Out, "gone.txt")) << add.Out;
    EXPECT_TRUE(Contains(add.Out, "Adding here.txt\n")) << add.Out;

    const ToolRun quiet = RunTool({"a", "m.arj", "here.txt", "-q"}, dir.Native());
    EXPECT_EQ(quiet.ExitCode, 0) << quiet.Err;
    EXPECT_EQ(quiet.Out, "");
    // -q silences only the normal output: the error text and the exit code must still tell of the
    // failure.
    const ToolRun quietFault = RunTool({"x", "m.arj", "-q", "nothing.*"}, dir.Native());
    EXPECT_EQ(quietFault.ExitCode, 1);
    EXPECT_EQ(quietFault.Out, "");
    EXPECT_TRUE(Contains(quietFault.Err, "no entries match")) << quietFault.Err;
}

// The default level is -m1: the same entries byte for byte.  -m1 makes the
// smallest archive of the levels, as the help says (no level need be
// strictly smaller than another: an encoder may get better at any of them).
TEST(ToolAdd, LevelOneIsTheMostThoroughAndTheDefault) {
    TempDir dir;
    PutFile(dir.Native(), "text.txt", WordText(300000, 9));
    for (const char* level : {"-m1", "-m2", "-m3", "-m4"})
        ASSERT_EQ(RunTool({"a", std::string(level + 1) + ".arj", "text.txt", level}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"a", "df.arj", "text.txt"}, dir.Native()).ExitCode, 0);
    // Behind the main header, whose stamps tell the time of writing.
    const auto entries = [&](const std::string& name) {
        const std::vector<uint8_t> bytes = ReadWholeFile(dir.NativeFile(name));
        const size_t mainEnd = 4 + (bytes.at(2) | bytes.at(3) << 8) + 4 + 2;
        return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(mainEnd), bytes.end());
    };
    EXPECT_TRUE(entries("df.arj") == entries("m1.arj"));
    const size_t thorough = ReadWholeFile(dir.NativeFile("m1.arj")).size();
    for (const char* other : {"m2.arj", "m3.arj", "m4.arj"}) EXPECT_LE(thorough, ReadWholeFile(dir.NativeFile(other)).size()) << other;
    const ToolRun help = RunTool({"--help"}, dir.Native());
    EXPECT_TRUE(Contains(help.Out, "-m1 the most thorough")) << help.Out;
    EXPECT_TRUE(Contains(help.Out, "-m4 the fastest")) << help.Out;
}

// Computes the CRC one bit at a time, starting from all ones and inverting at the end, so no bytes
// give 0. The unnamed namespace keeps it apart from the archive builder's function of the same
// name and parameters.
uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Changes the local header of the entry stored as name: value written at
// offset (from the header's first-size byte) with size bytes, and the
// header's check value renewed.
void PatchHeader(std::vector<uint8_t>* bytes, const std::string& name, size_t offset, uint32_t value, int size) {
    const std::string text(bytes->begin(), bytes->end());
    // The terminating zero is part of the search, so "tree/sub" does not match inside
    // "tree/sub/a.txt". The first match is taken.
    const size_t at = text.find(name + std::string(1, '\0'));
    ASSERT_NE(at, std::string::npos);
    // The name follows the fixed fields of its own header, so the nearest id before it is that
    // header's, provided the bytes 60 EA do not occur in between.
    const size_t header = text.rfind("\x60\xEA", at);
    ASSERT_NE(header, std::string::npos);
    const size_t basic = (*bytes)[header + 2] | ((*bytes)[header + 3] << 8);
    // Values are stored lowest byte first. The offset plus size must stay within the basic header,
    // or the write would run into the CRC or beyond.
    for (int k = 0; k < size; ++k) (*bytes)[header + 4 + offset + k] = static_cast<uint8_t>(value >> (8 * k));
    // The CRC covers the basic header only, without the id and size in front. It has to be
    // computed after the change, or a reader that checks it would reject the header.
    const uint32_t crc = Crc32(&(*bytes)[header + 4], basic);
    for (int k = 0; k < 4; ++k) (*bytes)[header + 4 + basic + k] = static_cast<uint8_t>(crc >> (8 * k));
}

TEST(ToolExtract, FolderTimesAreRestoredAfterTheirContents) {
    TempDir dir;
    PutFile(dir.Native(), "tree/sub/a.txt", "inside\n");
    ASSERT_EQ(RunTool({"a", "t.arj", "tree", "-r", "-m0"}, dir.Native()).ExitCode, 0);
    // tree/sub/ comes before its file, which changes the folder's time when
    // it is written; the folder's stamp is made 2001-02-03 04:05:06.
    std::vector<uint8_t> bytes = ReadWholeFile(dir.NativeFile("t.arj"));
    // A DOS stamp holds the years since 1980 from bit 25, the month from bit 21, the day from bit
    // 16, the hour from bit 11 and the minute from bit 5. Seconds are kept in units of two, so 3
    // stands for 6 seconds and an odd second could not be expressed.
    PatchHeader(&bytes, "tree/sub", 8, ((2001u - 1980) << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u, 4);
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("t.arj"), bytes));
    ASSERT_EQ(RunTool({"x", "t.arj", "-o", "out"}, dir.Native()).ExitCode, 0);
    std::tm stored{};  // local time
    // tm counts years from 1900 and months from 0, so February is 1.
    stored.tm_year = 2001 - 1900;
    stored.tm_mon = 1;
    stored.tm_mday = 3;
    stored.tm_hour = 4;
    stored.tm_min = 5;
    stored.tm_sec = 6;
    // -1 lets mktime decide whether daylight saving time applied on that date in the machine's own
    // time zone.
    stored.tm_isdst = -1;
    struct stat info {};
    ASSERT_EQ(stat(dir.NativeFile("out/tree/sub").c_str(), &info), 0);
    EXPECT_EQ(static_cast<int64_t>(info.st_mtime), static_cast<int64_t>(std::mktime(&stored)));
}

#ifndef _WIN32

// The UNIX-host reference archive with docs/fields.c made executable (mode
// 0755 in its header's access-mode word).
void MakeExecutableEntryArchive(const TempDir& dir) {
    std::vector<uint8_t> bytes = ReadWholeFile(DataFile("fixtures/archives/dirs-unix.arj"));
    // 0x81ED is octal 100755: the regular-file bit and mode 0755. If the patch fails, the wrapper
    // leaves this helper at once, so no unpatched exec.arj is written.
    ASSERT_NO_FATAL_FAILURE(PatchHeader(&bytes, "docs/fields.c", 26, 0x81ED, 2));
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("exec.arj"), bytes));
}

// The modes of the archive, 0755 and 0644, go through the umask: masks that
// take group and other bits away (022 would change none of them).
TEST(ToolExtract, UnixPermissionBitsAreRestoredUnderTheUmask) {
    TempDir dir;
    MakeExecutableEntryArchive(dir);
    for (const mode_t mask : {022, 027, 077, 0}) {
        SCOPED_TRACE(mask);
        const std::string out = "out" + std::to_string(mask);
        const mode_t old = umask(mask);
        const ToolRun run = RunTool({"x", "exec.arj", "-o", out}, dir.Native());
        umask(old);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        struct stat info {};
        ASSERT_EQ(stat(dir.NativeFile(out + "/docs/fields.c").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u & ~mask);
        ASSERT_EQ(stat(dir.NativeFile(out + "/docs/sub/xargs.1").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u & ~mask);
        ASSERT_EQ(stat(dir.NativeFile(out + "/docs/sub").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u & ~mask);
    }
}

// One good name stands among four that must be refused, each for its own reason. Windows does not
// allow ? or a backslash inside a file name, so these files can be made only on other systems.
TEST(ToolAdd, NamesTheArchiveCannotTakeAreReportedByName) {
    TempDir dir;
    PutFile(dir.Native(), "tree/ok.txt", "fine\n");
    // E9 is a whole letter in Latin-1, but in UTF-8 it opens a three-byte sequence; the dot that
    // follows makes the name invalid.
    PutFile(dir.Native(), "tree/caf\xE9.txt", "latin-1 name\n");
    PutFile(dir.Native(), "tree/\xC4\x81.txt", "a macron\n");  // U+0101: not in Windows-1252
    PutFile(dir.Native(), "tree/why?.txt", "question\n");
    PutFile(dir.Native(), "tree/back\\slash.txt", "backslash\n");
    const ToolRun add = RunTool({"a", "n.arj", "tree", "-r"}, dir.Native());
    EXPECT_EQ(add.ExitCode, 1);
    EXPECT_TRUE(Contains(add.Err, "caf?.txt: the name is not valid UTF-8")) << add.Err;
    EXPECT_TRUE(Contains(add.Err, "U+0101, which the archive's code page (Windows-1252) lacks")) << add.Err;
    EXPECT_TRUE(Contains(add.Err, "why?.txt: the name holds '?', a wildcard")) << add.Err;
    EXPECT_TRUE(Contains(add.Err, "back\\slash.txt: the name holds a backslash")) << add.Err;
    // The files do exist, so a message that they are missing would mislead the user.
    EXPECT_FALSE(Contains(add.Err, "not found")) << add.Err;
    EXPECT_TRUE(Contains(add.Err, "4 paths were not added")) << add.Err;
    const ToolRun list = RunTool({"l", "n.arj"}, dir.Native());
    // What remains is ok.txt and the folder tree itself.
    EXPECT_TRUE(Contains(list.Out, "1 file, 1 folder")) << list.Out;
}

TEST(ToolAdd, FolderLinksAreFollowedOnceAndCyclesEnd) {
    TempDir dir;
    PutFile(dir.Native(), "data/inner/file.txt", "through a link\n");
    PutFile(dir.Native(), "tree/own.txt", "own\n");
    ASSERT_EQ(symlink("../data", dir.NativeFile("tree/linked").c_str()), 0);
    ASSERT_EQ(symlink(".", dir.NativeFile("tree/loop").c_str()), 0);  // tree itself: a cycle
    const ToolRun add = RunTool({"a", "s.arj", "tree", "-r"}, dir.Native());
    EXPECT_EQ(add.ExitCode, 0) << add.Err;
    EXPECT_TRUE(Contains(add.Err, "tree/loop: a link to a folder that is added already")) << add.Err;
    ASSERT_EQ(RunTool({"x", "s.arj", "-o", "out"}, dir.Native()).ExitCode, 0);
    EXPECT_EQ(GetFile(dir.Native(), "out/tree/linked/inner/file.txt"), "through a link\n");
    EXPECT_FALSE(FileExists(dir.NativeFile("out/tree/loop")));
}

TEST(ToolAdd, ARealFolderIsStoredUnderItsOwnNameWhateverLinkComesFirst) {
    TempDir dir;
    PutFile(dir.Native(), "t/real/sub/f.txt", "real\n");
    PutFile(dir.Native(), "outside/o.txt", "outside\n");
    ASSERT_EQ(symlink("real", dir.NativeFile("t/alias").c_str()), 0);  // sorts before real
    ASSERT_EQ(symlink("../outside", dir.NativeFile("t/away").c_str()), 0);
    for (const std::vector<std::string>& operands :
         {std::vector<std::string>{"t"}, std::vector<std::string>{"t/alias", "t/real", "t/away"}}) {
        SCOPED_TRACE(operands.front());
        TempDir out;
        std::vector<std::string> args = {"a", out.NativeFile("l.arj"), "-r", "-q"};
        args.insert(args.end(), operands.begin(), operands.end());
        const ToolRun add = RunTool(args, dir.Native());
        EXPECT_EQ(add.ExitCode, 0) << add.Err;
        EXPECT_EQ(add.Out + add.Err, "");  // quiet: the link left out is no error
        const std::string list = RunTool({"l", out.NativeFile("l.arj")}, dir.Native()).Out;
        EXPECT_TRUE(Contains(list, " t/real/sub/f.txt\n")) << list;
        EXPECT_FALSE(Contains(list, "t/alias")) << list;
        EXPECT_TRUE(Contains(list, " t/away/o.txt\n")) << list;  // the only way to that folder
    }
    const ToolRun loud = RunTool({"a", "m.arj", "-r", "t"}, dir.Native());
    EXPECT_TRUE(Contains(loud.Err, "t/alias: a link to a folder that is added already; not entered again")) << loud.Err;
}
#endif

}  // namespace
}  // namespace arjtest
