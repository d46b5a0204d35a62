// arjx on volume sets and chapter archives: the reference set read whole
// from its first volume, a volume alone, the rewrites that refuse a set, a
// split file that fails among the others, and the chapters of a chapter
// archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/arj_builder.h"
#include "support/fixture_entries.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string Original(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadWholeFile(DataFile("fixtures/originals/" + name));
    return std::string(bytes.begin(), bytes.end());
}

// The tree the originals of names make, as Tree lists it.
Files Originals(const std::vector<std::string>& names) {
    TempDir dir;
    for (const std::string& name : names) PutFile(dir.Native(), name, Original(name));
    return Tree(dir.Native());
}

void CopyFixtures(const TempDir& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        ASSERT_TRUE(WriteWholeFile(dir.NativeFile(name), ReadWholeFile(FixtureArchive(name)))) << name;
}

const std::vector<std::string> kSetFiles = {"alice29.txt", "sum.bin", "random40k.bin", "docs/fields.c"};

TEST(ToolVolumes, TheWholeSetIsListedTestedAndExtractedFromItsFirstVolume) {
    TempDir dir;
    const ToolRun list = RunTool({"l", FixtureArchive("vol.arj")}, dir.Native());
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_TRUE(Contains(list.Out, "Volume set: 3 volumes read, from volume 1 (" + FixtureArchive("vol.arj") + ")\n"))
        << list.Out;
    // Each file once, its size summed over its pieces, with its volumes.
    EXPECT_TRUE(Contains(list.Out, "    152089      56624   37% 2001-02-03 04:05:06 ----A    1    alice29.txt  [vol 1-2]\n"))
        << list.Out;
    EXPECT_TRUE(Contains(list.Out, " sum.bin  [vol 2]\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, " random40k.bin  [vol 2-3]\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, Shown("docs/fields.c") + "  [vol 3]\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "    241479     112700   46% 4 files\n")) << list.Out;
    EXPECT_FALSE(Contains(list.Out, "not whole")) << list.Out;
    EXPECT_TRUE(list.Err.empty()) << list.Err;

    const ToolRun test = RunTool({"t", FixtureArchive("vol.arj")}, dir.Native());
    EXPECT_EQ(test.ExitCode, 0) << test.Err;
    EXPECT_TRUE(Contains(test.Out, "Tested 4 entries")) << test.Out;

    const ToolRun extract = RunTool({"x", FixtureArchive("vol.arj"), "-o", "out"}, dir.Native());
    EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
    EXPECT_TRUE(Contains(extract.Out, "Extracted 4 entries")) << extract.Out;
    EXPECT_EQ(Tree(dir.NativeFile("out")), Originals(kSetFiles));
}

// A volume without the others: its whole files come out, the pieces of the
// files split with the missing volumes are listed as such, and the run fails
// naming the volume it looked for, or saying that the set begins earlier.
// Volumes are numbered in the set, as the question for a missing one has them.
TEST(ToolVolumes, AVolumeAloneDoesItsWholeFilesAndSaysWhatIsMissing) {
    const struct {
        const char* volume;
        std::vector<std::string> whole;
        std::vector<std::string> marks;  // in the listing
        const char* why;
        int partial;
    } cases[] = {
        {"vol.a01", {"sum.bin"},
         {"Volume set: 1 volume read, from volume 2 (vol.a01)\n",
          "alice29.txt  [vol 2, not whole: begins in an earlier volume]\n", "sum.bin  [vol 2]\n",
          "random40k.bin  [vol 2, not whole: goes on in a missing volume]\n"},
         "a volume of the set is missing: vol.a02 (engine status 32776)", 2},
        {"vol.a02", {"docs/fields.c"},
         {"random40k.bin  [vol 3, not whole: begins in an earlier volume]\n", Shown("docs/fields.c") + "  [vol 3]\n"},
         "the archive holds a piece of a file that begins in an earlier volume", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        TempDir dir;
        CopyFixtures(dir, {c.volume});

        const ToolRun list = RunTool({"l", c.volume}, dir.Native());
        EXPECT_EQ(list.ExitCode, 1);
        for (const std::string& mark : c.marks) EXPECT_TRUE(Contains(list.Out, mark)) << mark << list.Out;
        EXPECT_TRUE(Contains(list.Out, c.partial == 1 ? "1 file is not whole in the volumes read"
                                                      : "2 files are not whole in the volumes read"))
            << list.Out;
        EXPECT_TRUE(Contains(list.Err, std::string(c.volume) + ": " + c.why)) << list.Err;

        const ToolRun test = RunTool({"t", c.volume}, dir.Native());
        EXPECT_EQ(test.ExitCode, 1);
        EXPECT_TRUE(Contains(test.Out, "Tested 1 entry of " + std::string(c.volume) +
                                           ": no errors in the files whole in the volumes read\n"))
            << test.Out;
        EXPECT_TRUE(Contains(test.Err, c.why)) << test.Err;
        EXPECT_TRUE(Contains(test.Err, std::to_string(c.partial) + (c.partial == 1 ? " file was" : " files were") +
                                           " not tested: not whole in the volumes read"))
            << test.Err;

        const ToolRun extract = RunTool({"x", c.volume, "-o", "out"}, dir.Native());
        EXPECT_EQ(extract.ExitCode, 1);
        EXPECT_TRUE(Contains(extract.Err, c.why)) << extract.Err;
        EXPECT_EQ(Tree(dir.NativeFile("out")), Originals(c.whole));
    }
}

TEST(ToolVolumes, RewritesRefuseAVolumeOfASetAndLeaveItAsItWas) {
    TempDir dir;
    CopyFixtures(dir, {"vol.arj", "vol.a01", "vol.a02"});
    PutFile(dir.Native(), "new.txt", "a file to add\n");
    const std::vector<std::string> before = dir.List();
    const std::vector<std::vector<std::string>> commands = {
        {"d", "vol.arj", "sum.bin"},         {"c", "vol.arj", "-t", "a comment"},
        {"c", "vol.a01", "-t", "a comment", "sum.bin"}, {"a", "vol.arj", "new.txt"},
        {"s", "vol.arj", "vol.exe"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolRun run = RunTool(args, dir.Native());
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(Contains(run.Err, "arjx: " + args[1] + ": the archive is a volume of a set")) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "(engine status 32777)")) << run.Err;
    }
    EXPECT_EQ(dir.List(), before);  // no program, no temporary file
    for (const char* volume : {"vol.arj", "vol.a01", "vol.a02"})
        EXPECT_EQ(ReadWholeFile(dir.NativeFile(volume)), ReadWholeFile(FixtureArchive(volume))) << volume;
}

// The entries behind a failing one are tried again by name: a split file
// is one entry, known by the volume and position of its first piece.
TEST(ToolVolumes, ASplitFileThatFailsIsNamedAndTheFilesBehindItFollow) {
    TempDir dir;
    CopyFixtures(dir, {"vol.arj", "vol.a01", "vol.a02"});
    // random40k.bin is stored: one byte of its piece in the third volume.
    std::vector<uint8_t> third = ReadWholeFile(dir.NativeFile("vol.a02"));
    const std::string text(third.begin(), third.end());
    const size_t at = text.find(Original("random40k.bin").substr(20000, 32));
    ASSERT_NE(at, std::string::npos);
    third[at] ^= 0x01;
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("vol.a02"), third));

    const ToolRun extract = RunTool({"x", "vol.arj", "-o", "out"}, dir.Native());
    EXPECT_EQ(extract.ExitCode, 1);
    EXPECT_TRUE(Contains(extract.Err, "vol.arj: random40k.bin: CRC error")) << extract.Err;
    EXPECT_TRUE(Contains(extract.Err, "vol.arj: 1 of 4 entries failed")) << extract.Err;
    EXPECT_EQ(Tree(dir.NativeFile("out")), Originals({"alice29.txt", "sum.bin", "docs/fields.c"}));

    const ToolRun test = RunTool({"t", "vol.arj"}, dir.Native());
    EXPECT_EQ(test.ExitCode, 1);
    EXPECT_TRUE(Contains(test.Err, "vol.arj: random40k.bin: CRC error")) << test.Err;
    EXPECT_TRUE(Contains(test.Out, "Testing " + Shown("docs/fields.c"))) << test.Out;
    EXPECT_TRUE(Contains(test.Err, "1 of 4 entries failed")) << test.Err;
}

#ifndef _WIN32
// The permission bits of a UNIX host are read from the header of the
// file's first piece, in the volume it lies in.
TEST(ToolVolumes, PermissionBitsComeFromTheVolumeOfTheFirstPiece) {
    TempDir dir;
    CopyFixtures(dir, {"vol.arj", "vol.a01", "vol.a02"});
    std::vector<uint8_t> second = ReadWholeFile(dir.NativeFile("vol.a01"));
    const std::string text(second.begin(), second.end());
    const size_t name = text.find(std::string("sum.bin", 8));
    ASSERT_NE(name, std::string::npos);
    const size_t header = name - 4 - 46;  // the id, the basic size, a first header of 46 bytes
    ASSERT_EQ(second[header], 0x60);
    ASSERT_EQ(second[header + 1], 0xEA);
    second[header + 30] = 0xED;  // 0x81ED: rwxr-xr-x
    second[header + 31] = 0x81;
    const size_t size = second[header + 2] | second[header + 3] << 8;
    const uint32_t crc = Crc32(&second[header + 4], size);
    for (size_t i = 0; i < 4; ++i) second[header + 4 + size + i] = static_cast<uint8_t>(crc >> (8 * i));
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("vol.a01"), second));

    const ToolRun extract = RunTool({"x", "vol.arj", "-o", "out"}, dir.Native());
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(dir.NativeFile("out/sum.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u & ~mask);
    ASSERT_EQ(stat(dir.NativeFile("out/random40k.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u & ~mask);
}
#endif

TEST(ToolChapters, TheCurrentChapterUnlessAnotherIsGivenAndLabelsAreNoFiles) {
    const struct {
        std::vector<std::string> chapter;  // the option, if any
        std::vector<std::string> files;
        const char* listed;
        std::vector<std::string> marks;
    } cases[] = {
        {{}, {"alice29.txt", "run300.dat"}, "listed: chapter 2", {"--- end of chapter 2 ---\n"}},
        {{"--chapter", "1"}, {"alice29.txt", "one.dat"}, "listed: chapter 1", {"--- end of chapter 1 ---\n"}},
        {{"--chapter=all"},
         {"alice29.txt", "one.dat", "run300.dat"},
         "listed: every chapter",
         {"one.dat  [ch 1]\n--- end of chapter 1 ---\n", "run300.dat  [ch 2]\n--- end of chapter 2 ---\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        TempDir dir;
        const auto with = [&](std::vector<std::string> args) {
            args.insert(args.end(), c.chapter.begin(), c.chapter.end());
            return args;
        };
        const ToolRun list = RunTool(with({"l", FixtureArchive("chapters.arj")}), dir.Native());
        EXPECT_EQ(list.ExitCode, 0) << list.Err;
        EXPECT_TRUE(Contains(list.Out, std::string("Chapters: the current chapter is 2; ") + c.listed)) << list.Out;
        EXPECT_TRUE(Contains(list.Out, " alice29.txt  [ch 1-2]\n")) << list.Out;
        for (const std::string& mark : c.marks) EXPECT_TRUE(Contains(list.Out, mark)) << mark << list.Out;
        EXPECT_TRUE(Contains(list.Out, " " + std::to_string(c.files.size()) + " files\n")) << list.Out;
        EXPECT_FALSE(Contains(list.Out, "<<<")) << list.Out;

        const ToolRun test = RunTool(with({"t", FixtureArchive("chapters.arj")}), dir.Native());
        EXPECT_EQ(test.ExitCode, 0) << test.Err;
        EXPECT_TRUE(Contains(test.Out, "Tested " + std::to_string(c.files.size()) + " entries")) << test.Out;

        const ToolRun extract = RunTool(with({"x", FixtureArchive("chapters.arj"), "-o", "out"}), dir.Native());
        EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
        EXPECT_EQ(Tree(dir.NativeFile("out")), Originals(c.files));  // no label comes out as a file
    }

    // A chapter the archive does not have selects nothing.
    TempDir dir;
    const ToolRun none = RunTool({"x", FixtureArchive("chapters.arj"), "--chapter", "9", "-o", "out"}, dir.Native());
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(Contains(none.Err, "the chapter given holds no entries")) << none.Err;
    EXPECT_TRUE(dir.List().empty());
}

}  // namespace
}  // namespace arjtest
