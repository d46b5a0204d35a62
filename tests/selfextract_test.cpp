// The self-extracting program end to end: programs made by arjx through the
// engine (CreateExeArc with s, the add-list path with a -sfx), at every
// method, in one file and in volumes, run as the user runs them, and
// programs assembled here from the stub and an archive.  On Windows the
// test runs under Wine and so does the program it starts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "selfextract_harness.h"
#include "support/arj_builder.h"
#include "support/fixture_entries.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace arjtest {
namespace {

namespace fs = std::filesystem;

// The second part has to be relative: joining a path that has a root of its own would drop the
// first part.
std::string Join(const std::string& root, const std::string& relative) { return (fs::path(root) / relative).string(); }

// A fixed modification time on an even second, so that it survives the
// archive's two-second stamps.
const fs::file_time_type kStamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400) -
                                  std::chrono::duration_cast<fs::file_time_type::duration>(
                                      fs::file_time_type::clock::now().time_since_epoch() % std::chrono::seconds(2));

// Later tests count on this exact set: the listing must show 70000, a full run must report 4
// files, and replacing everything takes four answers. The empty file and the subfolder are there
// as edge cases of their own.
void MakeTree(const std::string& root) {
    PutFile(root, "tree/readme.txt", "A tree that unpacks itself.\n");
    PutFile(root, "tree/data.txt", WordText(70000, 3));
    PutFile(root, "tree/docs/guide.txt", WordText(9000, 4));
    PutFile(root, "tree/empty.txt", "");
    // Set after all files are written, since writing would change the time again. The stamp lies
    // about 400 days back, so an extracted file that merely kept its creation time would stand
    // out.
    for (const char* file : {"tree/readme.txt", "tree/data.txt", "tree/docs/guide.txt", "tree/empty.txt"})
        fs::last_write_time(Join(root, file), kStamp);
}

// Files and folders below root match the tree made above, times included.
void ExpectTree(const std::string& root, const std::string& original) {
    EXPECT_EQ(Tree(Join(root, "tree")), Tree(Join(original, "tree")));
    for (const char* file : {"tree/readme.txt", "tree/data.txt", "tree/docs/guide.txt", "tree/empty.txt"}) {
        // With the error code a missing file becomes a failed expectation that names it, instead
        // of an exception that ends the test.
        std::error_code error;
        const auto when = fs::last_write_time(Join(root, file), error);
        EXPECT_FALSE(error) << file;
        // The difference is cut to whole seconds, so fractions that the archive cannot hold are
        // let through while an error of one second or more fails.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(when - kStamp).count(), 0) << file;
    }
}

std::string Program(const TempDir& dir, const std::string& name) { return dir.NativeFile(name); }

// The two ways to a program, at each method.
TEST(SelfExtract, ProgramsOfBothPathsAtEveryMethodExtractByteForByteWithTimes) {
    // Each method gets a temporary folder of its own, so the fixed file names can be used again.
    for (int method = 0; method <= 4; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        TempDir dir;
        MakeTree(dir.Native());
        const std::string m = "-m" + std::to_string(method);
        ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r", m}, dir.Native()).ExitCode, 0);
        // Converts the finished archive, while the run after it packs the same tree straight into
        // a program. Both results must then pass the same checks.
        const ToolRun converted = RunTool({"s", "src.arj", "conv.exe"}, dir.Native());
        ASSERT_EQ(converted.ExitCode, 0) << converted.Err;
        const ToolRun direct = RunTool({"a", "new.exe", "tree", "-r", m, "-sfx"}, dir.Native());
        ASSERT_EQ(direct.ExitCode, 0) << direct.Err;

        for (const char* name : {"conv.exe", "new.exe"}) {
            SCOPED_TRACE(name);
            // Each program gets its own target folder; in a shared one the second would find the
            // files of the first and ask before replacing them.
            const std::string target = std::string("out-") + name;
            const ToolRun run = RunBuilt(Program(dir, name), {target}, dir.Native());
            EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
            EXPECT_TRUE(Contains(run.Out, "docs")) << run.Out;
            ExpectTree(dir.NativeFile(target), dir.Native());
        }
    }
}

TEST(SelfExtract, ExtractsIntoTheCurrentFolderAndTestsAndListsWithoutWriting) {
    TempDir dir;
    MakeTree(dir.Native());
    ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"s", "src.arj", "setup.exe"}, dir.Native()).ExitCode, 0);
    const std::string program = Program(dir, "setup.exe");
    // The program lies one level above this folder, so files that landed beside the program
    // instead of in the current folder would be noticed.
    fs::create_directory(dir.NativeFile("here"));

    const ToolRun test = RunBuilt(program, {"-t"}, dir.NativeFile("here"));
    EXPECT_EQ(test.ExitCode, 0) << test.Out << test.Err;
    EXPECT_TRUE(Contains(test.Out, "data.txt  OK")) << test.Out;
    const ToolRun list = RunBuilt(program, {"-l"}, dir.NativeFile("here"));
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_TRUE(Contains(list.Out, "70000")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "guide.txt")) << list.Out;
    // Has to come before the run without arguments, which fills the folder.
    EXPECT_TRUE(fs::is_empty(dir.NativeFile("here"))) << "testing and listing write nothing";

    // With no arguments at all the program extracts into the folder it is started in.
    const ToolRun run = RunBuilt(program, {}, dir.NativeFile("here"));
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(Contains(run.Out, "4 files")) << run.Out;
    ExpectTree(dir.NativeFile("here"), dir.Native());

    // A switch the program does not know ends with code 3 and the usage text on the error stream.
    const ToolRun wrong = RunBuilt(program, {"-z"}, dir.Native());
    EXPECT_EQ(wrong.ExitCode, 3);
    EXPECT_TRUE(Contains(wrong.Err, "Usage")) << wrong.Err;
}

TEST(SelfExtract, AsksBeforeReplacingUnlessY) {
    TempDir dir;
    MakeTree(dir.Native());
    ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"s", "src.arj", "setup.exe"}, dir.Native()).ExitCode, 0);
    const std::string program = Program(dir, "setup.exe");
    // Just one of the four files exists beforehand, so the first run asks a single question and
    // the single answer is enough.
    PutFile(dir.Native(), "out/tree/readme.txt", "mine");

    const ToolRun kept = RunBuilt(program, {"out"}, dir.Native(), "n\n");
    // Keeping a file on request is not an error, so the code is 0 and the remaining files are
    // written all the same.
    EXPECT_EQ(kept.ExitCode, 0) << kept.Err;
    EXPECT_TRUE(Contains(kept.Out, "exists. Replace it?")) << kept.Out;
    EXPECT_EQ(GetFile(dir.Native(), "out/tree/readme.txt"), "mine");
    EXPECT_EQ(GetFile(dir.Native(), "out/tree/data.txt"), GetFile(dir.Native(), "tree/data.txt"));

    // By now all four files exist. The first question is answered with q, which ends the run with
    // code 4 and leaves the existing file as it was.
    const ToolRun stopped = RunBuilt(program, {"out"}, dir.Native(), "q\n");
    EXPECT_EQ(stopped.ExitCode, 4);
    EXPECT_EQ(GetFile(dir.Native(), "out/tree/readme.txt"), "mine");

    // One y for each of the four files, since an answer counts for one question only.
    const ToolRun replaced = RunBuilt(program, {"out"}, dir.Native(), "y\ny\ny\ny\n");
    EXPECT_EQ(replaced.ExitCode, 0) << replaced.Err;
    EXPECT_EQ(GetFile(dir.Native(), "out/tree/readme.txt"), GetFile(dir.Native(), "tree/readme.txt"));

    // Changes the file again so that the run with -y has something to replace; otherwise equal
    // contents would prove nothing.
    PutFile(dir.Native(), "out/tree/readme.txt", "mine again");
    const ToolRun yes = RunBuilt(program, {"out", "-y"}, dir.Native());
    EXPECT_EQ(yes.ExitCode, 0) << yes.Err;
    EXPECT_FALSE(Contains(yes.Out, "Replace it?"));
    EXPECT_EQ(GetFile(dir.Native(), "out/tree/readme.txt"), GetFile(dir.Native(), "tree/readme.txt"));
}

TEST(SelfExtract, SplitProgramReadsItsVolumesAndAsksForAMissingOne) {
    TempDir dir;
    MakeTree(dir.Native());
    // Method 0 stores the files uncompressed, which keeps the archive near the 79,000 bytes of the
    // tree and large enough to split.
    ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r", "-m0"}, dir.Native()).ExitCode, 0);
    // Volumes a little larger than the stub (the program, its 6,967-byte
    // block and 28-byte trailing area): the engine takes no volume size that
    // leaves less than 1,024 bytes of archive in the first volume.
    const size_t volume = StubProgram().size() + 6967 + 28 + 4096;
    ASSERT_EQ(RunTool({"s", "src.arj", "parts.exe", "-v", std::to_string(volume)}, dir.Native()).ExitCode, 0);
    // The parts are parts.exe, parts.e01 and parts.e02. The volume size grows with the stub, so
    // with a much larger stub the archive might fit in two parts, and the test stops here rather
    // than at the rename below.
    ASSERT_TRUE(FileExists(dir.NativeFile("parts.e02"))) << "three volumes at least";
    const std::string program = Program(dir, "parts.exe");

    const ToolRun run = RunBuilt(program, {"out", "-y"}, dir.Native());
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    ExpectTree(dir.NativeFile("out"), dir.Native());

    // A volume elsewhere: refused when not given, found in the folder typed.
    fs::create_directory(dir.NativeFile("disk"));
    // Moves the last of the three names the test relies on, so the program finds its first volumes
    // beside it and has to ask for this one.
    fs::rename(dir.NativeFile("parts.e02"), dir.NativeFile("disk/parts.e02"));
    const ToolRun refused = RunBuilt(program, {"none", "-y"}, dir.Native(), "q\n");
    EXPECT_NE(refused.ExitCode, 0);
    EXPECT_TRUE(Contains(refused.Out, "parts.e02 is missing")) << refused.Out;
    // The target folder does not even exist, so the missing volume was noticed before extraction
    // began.
    EXPECT_FALSE(fs::exists(dir.NativeFile("none"))) << "nothing extracted";
    // The answer is the folder that holds the volume, not the path of the file. The -y switch
    // settles replacing but does not answer this question.
    const ToolRun asked = RunBuilt(program, {"again", "-y"}, dir.Native(), dir.NativeFile("disk") + "\n");
    EXPECT_EQ(asked.ExitCode, 0) << asked.Out << asked.Err;
    ExpectTree(dir.NativeFile("again"), dir.Native());
}

TEST(SelfExtract, DamagedTruncatedOrLongerFileIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    MakeTree(dir.Native());
    ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"s", "src.arj", "setup.exe"}, dir.Native()).ExitCode, 0);
    const std::vector<uint8_t> good = ReadWholeFile(dir.NativeFile("setup.exe"));
    // The stub comes first in the finished program, so its size is the offset of the block behind
    // it, and the cases below count from there.
    const size_t stub = StubProgram().size();
    const std::string usage = "Usage: PROGRAM";
    // Looks for a piece of text inside the stub to damage. Changing text rather than instructions
    // leaves the program able to run and report the damage itself.
    const size_t text = std::string(good.begin(), good.end()).find(usage);
    ASSERT_NE(text, std::string::npos);

    struct Case {
        const char* What;
        // SIZE_MAX stands for no flip, as 0 would be a valid offset.
        size_t FlipAt;  // or SIZE_MAX
        int Resize;     // bytes added (1) or dropped (-1)
        const char* Message;
    };
    // Offsets follow the layout: the stub, then 6967 bytes of block, then 28 bytes of trailing
    // area, then the archive. stub + 6967 + 9 is therefore the tenth byte of the trailing area.
    // Counting 5000 back from the end lands in the archive, which has to be longer than that.
    const Case cases[] = {
        {"a byte of the program", text + 3, 0, "integrity check failed"},
        {"a byte of the block", stub + 1000, 0, "integrity check failed"},
        {"a byte of the trailing area", stub + 6967 + 9, 0, "damaged"},
        {"a byte of the archive", good.size() - 5000, 0, "integrity check failed"},
        {"the last byte cut", SIZE_MAX, -1, "truncated"},
        {"a byte appended", SIZE_MAX, 1, "longer than its recorded length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Starts from the intact bytes every time, so each case contains one kind of damage and
        // the message can be tied to it.
        std::vector<uint8_t> bytes = good;
        // Flips a single bit. At text + 3 the g of "Usage" (0x67) becomes c (0x63).
        if (c.FlipAt != SIZE_MAX) bytes[c.FlipAt] ^= 0x04;
        if (c.Resize < 0) bytes.pop_back();
        if (c.Resize > 0) bytes.push_back(0);
        ASSERT_TRUE(WriteWholeFile(dir.NativeFile("bad.exe"), bytes));
        const ToolRun run = RunBuilt(Program(dir, "bad.exe"), {"out", "-y"}, dir.Native());
        EXPECT_EQ(run.ExitCode, 2) << run.Out << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Message)) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "nothing was extracted")) << run.Err;
        // The same target is used for all cases, so a folder created by one of them would also
        // fail those after it.
        EXPECT_FALSE(fs::exists(dir.NativeFile("out")));
    }
}

// Programs assembled here from the bare stub (no configuration block) and
// an archive: the CRC checks are the only guard, and hostile names stay
// inside the target folder.
TEST(SelfExtract, PlainStubChecksCrcAndKeepsNamesInsideTheFolder) {
    TempDir dir;
    EntrySpec good;
    // Started in box with the target inner, two steps up would reach the temporary folder itself.
    // The checks below look there and one level lower, in box.
    good.Name = "../../escape.txt";
    good.Data = {'o', 'k', '\n'};
    EntrySpec absolute;
    absolute.Name = "/etc/dir/abs.txt";
    absolute.Data = {'a', 'b', 's'};
    EntrySpec broken;
    broken.Name = "broken.txt";
    broken.Data = {'b', 'a', 'd'};
    // A CRC that does not belong to the three bytes, so the entry unpacks but fails its check.
    broken.FileCrc = 0x12345678;
    std::vector<uint8_t> program = StubProgram();
    Append(program, MakeArchive({good, absolute, broken}, "Hello from the archive comment."));
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("plain.exe"), program));
    fs::create_directory(dir.NativeFile("box"));

    const ToolRun run = RunBuilt(Program(dir, "plain.exe"), {"inner", "-y"}, dir.NativeFile("box"));
    // Code 1 means that some entries failed while the others were extracted, unlike code 2, with
    // which the program refuses the whole file.
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Hello from the archive comment.")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "CRC error")) << run.Out;
    // The leading parent steps are dropped and the rest of the name is kept. The absolute name
    // loses its first slash in the same way and ends up below inner.
    EXPECT_EQ(GetFile(dir.NativeFile("box/inner"), "escape.txt"), "ok\n");
    EXPECT_EQ(GetFile(dir.NativeFile("box/inner"), "etc/dir/abs.txt"), "abs");
    EXPECT_FALSE(FileExists(dir.NativeFile("box/inner/broken.txt"))) << "a file failing its CRC is deleted";
    EXPECT_FALSE(FileExists(dir.NativeFile("escape.txt")));
    EXPECT_FALSE(FileExists(dir.NativeFile("box/escape.txt")));

#ifndef _WIN32
    // A link planted below the target folder is not written through.
    fs::create_directory(dir.NativeFile("outside"));
    fs::create_directories(dir.NativeFile("box/linked"));
    // The entry /etc/dir/abs.txt goes to linked/etc/dir/abs.txt, so its path leads through this
    // link.
    fs::create_directory_symlink(dir.NativeFile("outside"), dir.NativeFile("box/linked/etc"));
    const ToolRun linked = RunBuilt(Program(dir, "plain.exe"), {"linked", "-y"}, dir.NativeFile("box"));
    // The broken entry alone would give code 1 as well, so the message and the empty outside
    // folder are what prove that the link was refused.
    EXPECT_EQ(linked.ExitCode, 1) << linked.Out;
    EXPECT_TRUE(Contains(linked.Out, "a link lies in its path")) << linked.Out;
    EXPECT_TRUE(fs::is_empty(dir.NativeFile("outside")));
    // Refusing one entry does not stop the run; the entry whose path has no link is still written.
    EXPECT_EQ(GetFile(dir.NativeFile("box/linked"), "escape.txt"), "ok\n");
#endif

    // No archive behind the stub at all.
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("bare.exe"), StubProgram()));
    // The stub alone is a complete program that can start, so the missing archive is reported by
    // its own message and code 2.
    const ToolRun bare = RunBuilt(Program(dir, "bare.exe"), {"x"}, dir.Native());
    EXPECT_EQ(bare.ExitCode, 2);
    EXPECT_TRUE(Contains(bare.Err, "no archive follows the program")) << bare.Err;
}

// An entry from a UNIX host stores a POSIX time: the stub gives the file
// that time to the second, an odd one too, as the engine does.
TEST(SelfExtract, UnixHostTimesComeBackToTheSecond) {
    TempDir dir;
    EntrySpec entry;
    entry.Name = "odd.txt";
    entry.HostSystem = 2;
    entry.AccessMode = 0644;
    entry.Stamp = 1689340457u;  // 2023-07-14 13:14:17 UTC
    entry.Data = {'o', 'd', 'd'};
    std::vector<uint8_t> program = StubProgram();
    Append(program, MakeArchive({entry}));
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("odd.exe"), program));
    const ToolRun run = RunBuilt(Program(dir, "odd.exe"), {"out", "-y"}, dir.Native());
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(arjtest::UnixTimeOf(dir.NativeFile("out/odd.txt")), 1689340457LL);
}

// The stub converts stamps with the zone's offset on each stamp's own date,
// as the engine does: noon in July and in January in Berlin come out at
// 10:00 and 11:00 UTC.  The zone must be the process's from its start, so
// this runs only in the ctest entry selfextract_daylight_time
// (TZ=Europe/Berlin, ARJ_TEST_DAYLIGHT_ZONE set).
TEST(SelfExtract, StampsTakeTheOffsetOfTheirOwnDate) {
    const char* zone = std::getenv("ARJ_TEST_DAYLIGHT_ZONE");
    if (zone == nullptr || zone[0] == '\0') GTEST_SKIP() << "runs as selfextract_daylight_time (TZ=Europe/Berlin)";
    const struct { const char* name; uint32_t stamp; long long utc; } days[] = {
        {"july.txt", 0x56EE6000u, 1689328800},     // 2023-07-14 12:00:00 CEST
        {"january.txt", 0x562E6000u, 1673694000},  // 2023-01-14 12:00:00 CET
    };
    TempDir dir;
    std::vector<EntrySpec> entries;
    for (const auto& day : days) {
        EntrySpec entry;
        entry.Name = day.name;
        entry.Stamp = day.stamp;
        entry.Data = {'d', 'a', 'y'};
        entries.push_back(entry);
    }
    std::vector<uint8_t> program = StubProgram();
    Append(program, MakeArchive(entries));
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("days.exe"), program));
    const ToolRun run = RunBuilt(Program(dir, "days.exe"), {"out", "-y"}, dir.Native());
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    for (const auto& day : days)
        EXPECT_EQ(arjtest::UnixTimeOf(dir.NativeFile(std::string("out/") + day.name)), day.utc) << day.name;
}

// The stub reads an entry's header with the engine's header reader and
// takes it as the engine's scan does.  A name without its zero inside the
// basic header is damage, whatever the bytes behind it: the walk stops
// there.  A basic header shorter than the fixed fields is an entry, whose
// fields are the bytes behind it; a main header shorter than 30 bytes is the
// archive's.
TEST(SelfExtract, PlainStubTakesHeadersAsTheEngineDoes) {
    TempDir dir;
    EntrySpec first;
    first.Name = "first.txt";
    first.Data = {'o', 'n', 'e'};
    EntrySpec unended;
    unended.Name = "unended.txt";
    unended.NameEnds = false;
    unended.Data = {'t', 'w', 'o'};
    EntrySpec last;
    last.Name = "last.txt";
    last.Data = {'t', 'h', 'r', 'e', 'e'};
    const Bytes damaged = MakeArchive({first, unended, last});
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("damaged.arj"), damaged));
    std::vector<uint8_t> program = StubProgram();
    Append(program, damaged);
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("damaged.exe"), program));

    const ToolRun run = RunBuilt(Program(dir, "damaged.exe"), {"out", "-y"}, dir.Native());
    EXPECT_EQ(run.ExitCode, 2) << run.Out << run.Err;
    EXPECT_TRUE(Contains(run.Err, "The archive is damaged: a header cannot be read.")) << run.Err;
    EXPECT_EQ(GetFile(dir.NativeFile("out"), "first.txt"), "one");
    EXPECT_FALSE(FileExists(dir.NativeFile("out/unended.txt")));
    EXPECT_FALSE(FileExists(dir.NativeFile("out/last.txt")));
    const ToolRun engine = RunTool({"l", "damaged.arj"}, dir.Native());
    EXPECT_TRUE(Contains(engine.Out, "first.txt")) << engine.Out;
    EXPECT_FALSE(Contains(engine.Out, "unended.txt")) << engine.Out;
    EXPECT_TRUE(Contains(engine.Err, "damaged")) << engine.Err;

    // A main header of 28 bytes (its first header size 25, the name "t"),
    // and an entry whose basic header is {1, 'x', 0, 0}: the first header
    // size, the name and the name's and the comment's zeros.  Its CRC-32
    // lends the flags, the method and the file type (26: a file), the
    // chain's end and the data the stamp (2001-02-03), the sizes (18 packed,
    // 1,234 original), the file's CRC and the mode; the 18 bytes of data
    // lead to the end marker.
    EntrySpec main;
    main.Name = "t";
    main.FileType = 2;
    main.FirstHeaderSize = 25;
    Bytes tiny = MakeHeader(main);
    ASSERT_EQ(tiny[2], 28);
    const size_t entryAt = tiny.size();
    const Bytes basic = {1, 'x', 0, 0};
    const uint32_t crc = Crc32(basic.data(), basic.size());
    Append(tiny, {0x60, 0xEA, 4, 0});
    Append(tiny, basic);
    Append(tiny, {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                  static_cast<uint8_t>(crc >> 24), 0, 0});
    Append(tiny, {0x43, 0x2A, 18, 0, 0, 0, 0xD2, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0});
    Append(tiny, {0x60, 0xEA, 0, 0});
    ASSERT_EQ(tiny[entryAt + 10], 26) << "the file type its CRC-32 gives";
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("tiny.arj"), tiny));
    program = StubProgram();
    Append(program, tiny);
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("tiny.exe"), program));

    const ToolRun list = RunBuilt(Program(dir, "tiny.exe"), {"-l"}, dir.Native());
    EXPECT_EQ(list.ExitCode, 0) << list.Out << list.Err;
    EXPECT_TRUE(Contains(list.Out, "       1234         18  2001-02-03 00:00:00  x\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "1 file, 1234 bytes")) << list.Out;
    const ToolRun listed = RunTool({"l", "tiny.arj"}, dir.Native());
    EXPECT_EQ(listed.ExitCode, 0) << listed.Out << listed.Err;
    EXPECT_TRUE(Contains(listed.Out, "1234")) << listed.Out;
    EXPECT_TRUE(Contains(listed.Out, "2001-02-03 00:00:00")) << listed.Out;
}

// A program made with a code page selected records it, and extracts and
// lists the names it holds under it (on Windows through the wide file
// calls, whatever the system's OEM page); on Linux one made with the default
// writes the stored names as the engine reads them under code page 437.
TEST(SelfExtractingCodePages, ProgramExtractsNamesInTheRecordedCodePage) {
    TempDir dir;
    fs::copy_file(FixtureArchive("cp866.arj"), dir.NativeFile("ru.arj"));
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";  // Привет.txt
    const std::string moskva = "\xD0\x9E\xD1\x82\xD1\x87\xD0\xB5\xD1\x82/"
                               "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt";  // Отчет/Москва.txt
    ASSERT_EQ(RunTool({"s", "ru.arj", "ru.exe", "--code-page", "866"}, dir.Native()).ExitCode, 0);
    const ToolRun run = RunBuilt(Program(dir, "ru.exe"), {"out"}, dir.Native());
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(GetFileNamedUtf8(dir.NativeFile("out"), privet), "Hello in Russian.\n");
    EXPECT_EQ(GetFileNamedUtf8(dir.NativeFile("out"), moskva), "Report.\n");
#ifndef _WIN32
    const ToolRun list = RunBuilt(Program(dir, "ru.exe"), {"-l"}, dir.Native());
    EXPECT_TRUE(Contains(list.Out, moskva)) << list.Out;
    ASSERT_EQ(RunTool({"s", "ru.arj", "plain.exe"}, dir.Native()).ExitCode, 0);
    const ToolRun plain = RunBuilt(Program(dir, "plain.exe"), {"plain"}, dir.Native());
    ASSERT_EQ(plain.ExitCode, 0) << plain.Out << plain.Err;
    // "Åa¿óÑG.txt", as arjx lists it without --code-page.
    EXPECT_EQ(GetFile(dir.NativeFile("plain"), "\xC3\x85" "a\xC2\xBF\xC3\xB3\xC3\x91G.txt"), "Hello in Russian.\n");
#endif
}
}  // namespace
}  // namespace arjtest
