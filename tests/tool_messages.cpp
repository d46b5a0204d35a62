// arjx's messages where they used to mislead: a read-only archive is named
// with its reason whatever the command and source, a stored entry cut short
// says that its data end early, and names beyond ASCII show as themselves
// while they are added.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace fs = std::filesystem;

namespace arjtest {
namespace {

// One archive serves all four commands in turn, so each refusal must leave it usable for the next.
// The checks in the loop are EXPECTs, which carry on after a failure, so the run still reaches the
// step that gives the write bit back.
TEST(ToolMessages, AReadOnlyArchiveIsNamedWithItsReason) {
    TempDir dir;
    PutFile(dir.Native(), "a.txt", "a\n");
    PutFile(dir.Native(), "b.txt", "b\n");
    ASSERT_EQ(RunTool({"a", "ro.arj", "a.txt"}, dir.Native()).ExitCode, 0);
    fs::permissions(dir.NativeFile("ro.arj"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Read once before the loop: the comparison after it covers all four commands together.
    const std::string before = GetFile(dir.Native(), "ro.arj");
    const std::vector<std::vector<std::string>> commands = {
        {"a", "ro.arj", dir.NativeFile("b.txt")},  // an absolute source
        {"a", "ro.arj", "b.txt"},
        {"d", "ro.arj", "a.txt"},
        {"c", "ro.arj", "-t", "a comment"},
    };
    for (const auto& args : commands) {
        const ToolRun run = RunTool(args, dir.Native());
        EXPECT_EQ(run.ExitCode, 1) << args[0];
        // The failure text prints args[2], so each command in the table needs at least three
        // elements.
        EXPECT_TRUE(Contains(run.Err, "arjx: ro.arj: cannot change the archive: it is read-only (engine status 5)"))
            << args[0] << " " << args[2] << "\n" << run.Err;
        EXPECT_FALSE(Contains(run.Err, "cannot read")) << run.Err;
    }
    EXPECT_EQ(GetFile(dir.Native(), "ro.arj"), before);
    // Windows does not delete a file marked read-only, so the owner's write bit returns before the
    // temporary folder goes out of scope.
    fs::permissions(dir.NativeFile("ro.arj"), fs::perms::owner_write, fs::perm_options::add);
}

TEST(ToolMessages, AStoredEntryCutShortSaysItsDataEndEarly) {
    TempDir dir;
    PutFile(dir.Native(), "big.dat", WordText(50000, 4));
    ASSERT_EQ(RunTool({"a", "s.arj", "big.dat", "-m0"}, dir.Native()).ExitCode, 0);
    const std::string whole = GetFile(dir.Native(), "s.arj");
    // With -m0 the archive holds the text uncompressed, so half of its roughly 50000 bytes, about
    // 25000, ends well behind the headers and inside the only entry's data.
    PutFile(dir.Native(), "cut.arj", whole.substr(0, whole.size() / 2));
    for (const std::string command : {"t", "x"}) {
        // Extraction goes to "out" because the source big.dat still lies in the working folder.
        const ToolRun run = RunTool(command == "t" ? std::vector<std::string>{"t", "cut.arj"}
                                                   : std::vector<std::string>{"x", "cut.arj", "-o", "out"},
                                    dir.Native());
        EXPECT_EQ(run.ExitCode, 1) << command;
        EXPECT_TRUE(Contains(run.Err, "cut.arj: big.dat: the data end early: the archive ends inside the entry"))
            << command << "\n" << run.Err;
        // Stored data have no Huffman codes, so an error about them would mislead.
        EXPECT_FALSE(Contains(run.Err, "Huffman")) << run.Err;
    }
}

#ifndef _WIN32
TEST(ToolMessages, NamesBeyondAsciiShowAsThemselvesWhileAdded) {
    TempDir dir;
    // \xC3\xA9 is e acute in UTF-8; the dot ends the hex escape, which would swallow a following
    // hex digit.
    PutFile(dir.Native(), "caf\xC3\xA9.txt", WordText(300000, 8));
    const ToolRun add = RunTool({"a", "u.arj", "caf\xC3\xA9.txt"}, dir.Native());
    EXPECT_EQ(add.ExitCode, 0) << add.Err;
    EXPECT_TRUE(Contains(add.Out, "Adding caf\xC3\xA9.txt\n")) << add.Out;
    // The progress bar on a terminal names it alike.
    TerminalRun bar({"a", "v.arj", "caf\xC3\xA9.txt"}, dir.Native());
    ASSERT_TRUE(bar.Started());
    // Finish reads the terminal to its end, so it must come before the checks of Screen.
    EXPECT_EQ(bar.Finish(), 0) << bar.Screen();
    EXPECT_TRUE(Contains(bar.Screen(), "% caf\xC3\xA9.txt")) << bar.Screen();
    EXPECT_FALSE(Contains(bar.Screen(), "caf?")) << bar.Screen();
}
#endif

}  // namespace
}  // namespace arjtest
