// arjx and self-extracting programs: s makes one from an archive, a -sfx
// makes one directly, both optionally in volumes; the results are read back
// with the tool itself.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <cstdlib>

#include <string>
#include <vector>

#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

// Three files in two folders, tree and tree/docs: the tests count on these numbers in "3 files, 2
// folders" and "Added 5 paths". The word text keeps the archive big enough to spill out of a first
// volume that has 4096 bytes left for it.
void MakeSmallTree(const std::string& root) {
    PutFile(root, "tree/readme.txt", "A tree to make self-extracting.\n");
    PutFile(root, "tree/data.txt", WordText(30000, 7));
    PutFile(root, "tree/docs/guide.txt", WordText(5000, 8));
}

// The volumes of a split program, joined in order, as text.
std::string JoinedVolumes(const TempDir& dir, const std::string& program, int* count) {
    const std::vector<uint8_t> joined = JoinVolumes(dir.NativeFile(program), count);
    return std::string(joined.begin(), joined.end());
}

TEST(ToolSelfExtracting, ProgramFromAnArchiveCarriesItByteForByte) {
    TempDir dir;
    MakeSmallTree(dir.Native());
    ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r"}, dir.Native()).ExitCode, 0);
    const std::string archive = GetFile(dir.Native(), "src.arj");

    const ToolRun make = RunTool({"s", "src.arj", "setup.exe"}, dir.Native());
    ASSERT_EQ(make.ExitCode, 0) << make.Err;
    EXPECT_TRUE(Contains(make.Out, "Made setup.exe")) << make.Out;
    const std::string program = GetFile(dir.Native(), "setup.exe");
    ASSERT_GT(program.size(), archive.size());
    EXPECT_EQ(program.substr(program.size() - archive.size()), archive) << "the archive follows the stub";
    EXPECT_EQ(GetFile(dir.Native(), "src.arj"), archive) << "the archive is left as it was";

    const ToolRun list = RunTool({"l", "setup.exe"}, dir.Native());
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    EXPECT_TRUE(Contains(list.Out, "3 files, 2 folders")) << list.Out;
    EXPECT_EQ(RunTool({"t", "setup.exe"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"x", "setup.exe", "-o", "back"}, dir.Native()).ExitCode, 0);
    EXPECT_EQ(Tree(dir.NativeFile("back/tree")), Tree(dir.NativeFile("tree")));

    // In volumes: joined again they are the same program.  The first volume
    // must hold the whole stub (what precedes the archive) and 1024 bytes more.
    const size_t stub = program.size() - archive.size();
    const ToolRun tooSmall = RunTool({"s", "src.arj", "parts.exe", "-v", std::to_string(stub + 1023)}, dir.Native());
    EXPECT_EQ(tooSmall.ExitCode, 1);
    EXPECT_TRUE(Contains(tooSmall.Err, "the volume size is too small")) << tooSmall.Err;
    EXPECT_FALSE(FileExists(dir.NativeFile("parts.exe")));
    const size_t volume = stub + 4096;
    const ToolRun split = RunTool({"s", "src.arj", "parts.exe", "-v", std::to_string(volume)}, dir.Native());
    ASSERT_EQ(split.ExitCode, 0) << split.Err;
    EXPECT_TRUE(Contains(split.Out, "in volumes of at most " + std::to_string(volume) + " bytes")) << split.Out;
    int volumes = 0;
    EXPECT_EQ(JoinedVolumes(dir, "parts.exe", &volumes), program);
    EXPECT_EQ(static_cast<size_t>(volumes), (program.size() + volume - 1) / volume);
    EXPECT_GT(volumes, 1);
    EXPECT_EQ(GetFile(dir.Native(), "parts.exe").size(), volume);
}

TEST(ToolSelfExtracting, ExistingProgramOrVolumeIsReplacedOnlyWithY) {
    TempDir dir;
    MakeSmallTree(dir.Native());
    ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r"}, dir.Native()).ExitCode, 0);
    // The old file is no program at all, so the refusal depends on the name being taken, not on
    // the content.
    PutFile(dir.Native(), "old.exe", "an older program");
    const ToolRun refused = RunTool({"s", "src.arj", "old.exe"}, dir.Native());
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(Contains(refused.Err, "exists; give -y")) << refused.Err;
    EXPECT_EQ(GetFile(dir.Native(), "old.exe"), "an older program");
    ASSERT_EQ(RunTool({"s", "src.arj", "old.exe", "-y"}, dir.Native()).ExitCode, 0);
    // The exit code of s alone would not show that the old text is gone; t succeeds only if an
    // archive can now be read from the file.
    EXPECT_EQ(RunTool({"t", "old.exe"}, dir.Native()).ExitCode, 0);

    // A volume left from an older split is kept without -y, and the run ends.
    const std::string volume =
        std::to_string(GetFile(dir.Native(), "old.exe").size() - GetFile(dir.Native(), "src.arj").size() + 4096);
    // Only the second volume's name is taken. The clash therefore lies beyond the first file to be
    // made, and the size, stub + 4096, is large enough not to be refused for itself.
    PutFile(dir.Native(), "vol.e01", "an older volume");
    const ToolRun kept = RunTool({"s", "src.arj", "vol.exe", "-v", volume}, dir.Native());
    EXPECT_EQ(kept.ExitCode, 1);
    EXPECT_TRUE(Contains(kept.Err, "vol.e01: exists; not replaced")) << kept.Err;
    EXPECT_EQ(GetFile(dir.Native(), "vol.e01"), "an older volume");
    // A clash on a later volume must not leave the first one behind as half a program.
    EXPECT_FALSE(FileExists(dir.NativeFile("vol.exe")));
    ASSERT_EQ(RunTool({"s", "src.arj", "vol.exe", "-v", volume, "-y"}, dir.Native()).ExitCode, 0);
    // Shows that -y covers the later volumes as well as the .exe.
    EXPECT_NE(GetFile(dir.Native(), "vol.e01"), "an older volume");
}

TEST(ToolSelfExtracting, AddWithSfxMakesANewProgramInOneFileOrVolumes) {
    TempDir dir;
    MakeSmallTree(dir.Native());
    const ToolRun add = RunTool({"a", "new.exe", "tree", "-r", "-sfx"}, dir.Native());
    ASSERT_EQ(add.ExitCode, 0) << add.Err;
    EXPECT_TRUE(Contains(add.Out, "Added 5 paths to new.exe")) << add.Out;
    EXPECT_TRUE(Contains(add.Out, "Made new.exe")) << add.Out;
    ASSERT_EQ(RunTool({"x", "new.exe", "-o", "back"}, dir.Native()).ExitCode, 0);
    EXPECT_EQ(Tree(dir.NativeFile("back/tree")), Tree(dir.NativeFile("tree")));

    // The stub's size, from a program made of a small archive: the first
    // volume must hold it and 1024 bytes more.
    ASSERT_EQ(RunTool({"a", "probe.arj", "tree/readme.txt"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"s", "probe.arj", "probe.exe"}, dir.Native()).ExitCode, 0);
    const size_t stub = GetFile(dir.Native(), "probe.exe").size() - GetFile(dir.Native(), "probe.arj").size();
    const ToolRun tooSmall =
        RunTool({"a", "cut.exe", "tree", "-r", "-sfx", "-v", std::to_string(stub + 1023), "-m4"}, dir.Native());
    EXPECT_EQ(tooSmall.ExitCode, 1);
    EXPECT_TRUE(Contains(tooSmall.Err, "the volume size is too small")) << tooSmall.Err;
    EXPECT_TRUE(Contains(tooSmall.Err, "give -v " + std::to_string(stub + 1024) + " or more (bytes)")) << tooSmall.Err;
    EXPECT_FALSE(FileExists(dir.NativeFile("cut.exe")));
    const size_t volume = stub + 4096;
    const ToolRun split =
        RunTool({"a", "cut.exe", "tree", "-r", "-sfx", "-v", std::to_string(volume), "-m4"}, dir.Native());
    ASSERT_EQ(split.ExitCode, 0) << split.Err;
    int volumes = 0;
    const std::string joined = JoinedVolumes(dir, "cut.exe", &volumes);
    EXPECT_GT(volumes, 1);
    EXPECT_EQ(GetFile(dir.Native(), "cut.exe").size(), volume);
    // The first volume alone is not a damaged archive: the rest belongs to it.
    const ToolRun first = RunTool({"l", "cut.exe"}, dir.Native());
    EXPECT_EQ(first.ExitCode, 1);
    EXPECT_TRUE(Contains(first.Err, "cut.exe: this is the first volume of a split self-extracting program: more "
                                    "volumes belong to it (cut.e01, ...)"))
        << first.Err;
    PutFile(dir.Native(), "joined.exe", joined);
    EXPECT_EQ(RunTool({"t", "joined.exe"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"x", "joined.exe", "-o", "back2"}, dir.Native()).ExitCode, 0);
    EXPECT_EQ(Tree(dir.NativeFile("back2/tree")), Tree(dir.NativeFile("tree")));

    // -sfx makes new programs only: an existing archive is refused unchanged.
    const std::string before = GetFile(dir.Native(), "new.exe");
    const ToolRun again = RunTool({"a", "new.exe", "tree/readme.txt", "-sfx"}, dir.Native());
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_TRUE(Contains(again.Err, "-sfx makes a new")) << again.Err;
    EXPECT_EQ(GetFile(dir.Native(), "new.exe"), before);
}

// -v takes bytes from 1024 on, or KiB and MiB with K or M (either case)
// after the number: the first volume is exactly that long.  1024 itself is
// a size the command line takes (the engine then finds it too small for the
// stub); 1023 is a wrong command line.
TEST(ToolSelfExtracting, VolumeSizesInBytesKAndMFrom1024) {
    TempDir dir;
    PutFile(dir.Native(), "small.txt", "small\n");
    ASSERT_EQ(RunTool({"a", "probe.arj", "small.txt"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"s", "probe.arj", "probe.exe"}, dir.Native()).ExitCode, 0);
    const size_t stub = GetFile(dir.Native(), "probe.exe").size() - GetFile(dir.Native(), "probe.arj").size();
    // Stored, so that the program is a little over 1 MiB plus the stub.
    PutFile(dir.Native(), "big.txt", WordText((1u << 20) + 100000, 3));
    ASSERT_EQ(RunTool({"a", "big.arj", "big.txt", "-m0"}, dir.Native()).ExitCode, 0);
    const size_t kib = (stub + 4096) / 1024 + 1;
    const struct { std::string size; int exitCode; size_t firstVolume; } cases[] = {
        {std::to_string(kib) + "K", 0, kib * 1024}, {std::to_string(kib) + "k", 0, kib * 1024},
        {"1M", 0, 1u << 20},  {"1m", 0, 1u << 20},
        {std::to_string(kib * 1024 + 1), 0, kib * 1024 + 1},
        {"1024", 1, 0},       {"1023", 2, 0},  {"1K", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("-v " + c.size);
        TempDir out;
        const ToolRun run = RunTool({"s", dir.NativeFile("big.arj"), "big.exe", "-v", c.size}, out.Native());
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Err;
        if (c.exitCode == 1) {
            EXPECT_TRUE(Contains(run.Err, "the volume size is too small")) << run.Err;
        }
        if (c.exitCode != 0) {
            EXPECT_TRUE(out.List().empty());
            continue;
        }
        EXPECT_EQ(GetFile(out.Native(), "big.exe").size(), c.firstVolume);
        EXPECT_TRUE(FileExists(out.NativeFile("big.e01")));
    }
}

#ifndef _WIN32
// The permission bits of a file, or -1 when it is missing.
int ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// On Linux the program is written executable and each further volume as
// data, both under the umask (an existing program replaced with -y too), so
// the program runs as it is and unpacks its archive.
TEST(ToolSelfExtracting, ProgramIsExecutableAndVolumesAreData) {
    const mode_t mask = umask(022);
    umask(mask);
    const int program = static_cast<int>(0777 & ~mask), data = static_cast<int>(0666 & ~mask);
    TempDir dir;
    MakeSmallTree(dir.Native());
    ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r"}, dir.Native()).ExitCode, 0);
    PutFile(dir.Native(), "old.exe", "an older program");
    ASSERT_EQ(chmod(dir.NativeFile("old.exe").c_str(), 0600), 0);
    ASSERT_EQ(RunTool({"s", "src.arj", "setup.exe"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"s", "src.arj", "old.exe", "-y"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"a", "new.exe", "tree", "-r", "-sfx"}, dir.Native()).ExitCode, 0);
    const size_t stub = GetFile(dir.Native(), "setup.exe").size() - GetFile(dir.Native(), "src.arj").size();
    ASSERT_EQ(RunTool({"s", "src.arj", "parts.exe", "-v", std::to_string(stub + 4096)}, dir.Native()).ExitCode, 0);
    ASSERT_TRUE(FileExists(dir.NativeFile("parts.e01")));
    for (const char* name : {"setup.exe", "old.exe", "new.exe", "parts.exe"})
        EXPECT_EQ(ModeOf(dir.NativeFile(name)), program) << name;
    EXPECT_EQ(ModeOf(dir.NativeFile("parts.e01")), data);
    EXPECT_EQ(ModeOf(dir.NativeFile("src.arj")), data) << "the archive stays as it was";
    ASSERT_EQ(mkdir(dir.NativeFile("run").c_str(), 0777), 0);
    const int exit = std::system(("cd '" + dir.NativeFile("run") + "' && ../setup.exe </dev/null >/dev/null 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << exit;
    EXPECT_EQ(GetFile(dir.Native(), "run/tree/readme.txt"), "A tree to make self-extracting.\n");
}
#endif

// Exit code 2 is for command lines that are wrong in themselves, unlike the 1 that the other tests
// expect when a well-formed command is refused.
TEST(ToolSelfExtracting, BadCommandLinesExitWithTwo) {
    TempDir dir;
    // In turn: no output name, one name too many, volume sizes that are refused (1000, 12x, 4G) or
    // missing, an option s does not take, and -v with a but without -sfx. None of the named files
    // exists, so a tool that opened them before checking its arguments could fail differently.
    const std::vector<std::vector<std::string>> cases = {
        {"s", "a.arj"},
        {"s", "a.arj", "o.exe", "p.exe"},
        {"s", "a.arj", "o.exe", "-v", "1000"},
        {"s", "a.arj", "o.exe", "-v", "12x"},
        {"s", "a.arj", "o.exe", "-v", "4G"},
        {"s", "a.arj", "o.exe", "-v"},
        {"s", "a.arj", "o.exe", "-r"},
        {"a", "a.exe", "f.txt", "-v", "4096"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& arg : args) shown += arg + " ";
        // Adds the command line to a failure message, as the expectations are the same for each
        // case.
        SCOPED_TRACE(shown);
        const ToolRun run = RunTool(args, dir.Native());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(Contains(run.Err, "arjx --help")) << run.Err;
    }
    // Checked once after the loop: no case may have created a file, not even an empty output.
    EXPECT_TRUE(dir.List().empty());
    EXPECT_TRUE(Contains(RunTool({"--help"}, dir.Native()).Out, "arjx s "));
}

}  // namespace
}  // namespace arjtest
