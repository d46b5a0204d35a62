// arjx on a terminal: the overwrite question, the progress bar, Ctrl-C.
// Pseudo-terminals are a Linux facility: on Windows these tests are skipped.
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

#ifdef _WIN32
#define SKIP_WITHOUT_PSEUDO_TERMINAL() \
    GTEST_SKIP() << "needs a pseudo-terminal (forkpty), which Windows programs do not have"
#else
#define SKIP_WITHOUT_PSEUDO_TERMINAL() (void)0
#endif

#ifndef _WIN32
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

const char kQuestion[] = "[y]es, [n]o, [a]ll, [q]uit: ";

// An archive of four small files, and a folder out/ where all four exist
// already with other contents.
void PrepareReplacements(const TempDir& dir) {
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) PutFile(dir.Native(), name, std::string("new ") + name);
    ASSERT_EQ(RunTool({"a", "r.arj", "1.txt", "2.txt", "3.txt", "4.txt"}, dir.Native()).ExitCode, 0);
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"})
        PutFile(dir.Native(), std::string("out/") + name, std::string("old ") + name);
}

// A file of many progress reports, so that a run stopped at its first one
// has more to come.
const size_t kSlowFileBytes = 2u << 20;

// Waits until the process has its own SIGINT handler (Linux lists the caught
// signals in /proc), so that Ctrl-C cannot end it before it can cancel.
bool WaitForInterruptHandler(int pid) {
    for (int i = 0; i < 2000; ++i) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, 7, "SigCgt:") == 0 && (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0)
                return true;
        }
        usleep(10000);
    }
    return false;
}

// Waits until the process is in a write to the terminal (its standard
// output or error), as Linux shows the system call a process is in.  With
// the terminal's output stopped (Ctrl-S) that write blocks, so the process
// is held at its first output, however fast it works.
bool WaitForTerminalWrite(int pid) {
    for (int i = 0; i < 2000; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
        long number = -1;
        std::string fd;
        if (in >> number >> fd && number == SYS_write && (fd == "0x1" || fd == "0x2")) return true;
        usleep(10000);
    }
    return false;
}

// Ctrl-C while the tool is held at its first output, which an add writes
// from inside the engine's call (the progress bar: nothing is printed
// before); Ctrl-Q lets it go on to the next progress report, which cancels.
// Nothing depends on how long the work takes.
void InterruptAtTheFirstProgressReport(TerminalRun& run) {
    run.Type("\x13");
    ASSERT_TRUE(WaitForTerminalWrite(run.Pid())) << run.Screen();
    run.Type("\x03");
    run.Type("\x11");
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool NoTemporaryFiles(const TempDir& dir) {
    for (const std::string& name : dir.List())
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".$TQ") == 0) return false;
    return true;
}
#endif

TEST(ToolTerminal, OverwriteQuestionYesNoAll) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    TempDir dir;
    PrepareReplacements(dir);
    TerminalRun run({"x", "r.arj", "-o", "out"}, dir.Native());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor(kQuestion)) << run.Screen();
    EXPECT_TRUE(Contains(run.Screen(), "Replace the existing file out/1.txt?")) << run.Screen();
    run.Type("y\n");
    ASSERT_TRUE(run.WaitFor(kQuestion)) << run.Screen();
    run.Type("no\n");
    ASSERT_TRUE(run.WaitFor(kQuestion)) << run.Screen();
    run.Type("maybe\n");  // not an answer: asked again
    ASSERT_TRUE(run.WaitFor(kQuestion)) << run.Screen();
    run.Type("ynxa\n");  // nor is this, though it begins with y
    ASSERT_TRUE(run.WaitFor(kQuestion)) << run.Screen();
    run.Type("All\n");
    EXPECT_EQ(run.Finish(), 0) << run.Screen();
    EXPECT_EQ(Count(run.Screen(), kQuestion), 5) << run.Screen();  // 4.txt was not asked about
    EXPECT_EQ(GetFile(dir.Native(), "out/1.txt"), "new 1.txt");
    EXPECT_EQ(GetFile(dir.Native(), "out/2.txt"), "old 2.txt");
    EXPECT_EQ(GetFile(dir.Native(), "out/3.txt"), "new 3.txt");
    EXPECT_EQ(GetFile(dir.Native(), "out/4.txt"), "new 4.txt");
#endif
}

TEST(ToolTerminal, QuitOrCtrlCAtTheQuestionCancels) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    // quit is an answer (exit code 1); Ctrl-C is an interrupt (130).
    for (const char* answer : {"q\n", "\x03"}) {
        const bool quit = answer[0] == 'q';
        SCOPED_TRACE(quit ? "q" : "Ctrl-C");
        TempDir dir;
        PrepareReplacements(dir);
        TerminalRun run({"x", "r.arj", "-o", "out"}, dir.Native());
        ASSERT_TRUE(run.WaitFor(kQuestion)) << run.Screen();
        run.Type(answer);
        EXPECT_EQ(run.Finish(), quit ? 1 : 130) << run.Screen();
        EXPECT_TRUE(Contains(run.Screen(), "operation cancelled (engine status 2926)")) << run.Screen();
        for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"})
            EXPECT_EQ(GetFile(dir.Native(), std::string("out/") + name), std::string("old ") + name);
    }
#endif
}

// A missing volume of a set is asked for: Enter looks again (the volume put
// in place meanwhile), q gives up on it, and the run ends as without a terminal.
TEST(ToolTerminal, AMissingVolumeIsAskedForUntilItIsThereOrGivenUp) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    const char kVolumeQuestion[] = "press Enter to look again, or q and Enter to stop: ";
    for (const bool putInPlace : {true, false}) {
        SCOPED_TRACE(putInPlace ? "put in place" : "given up");
        TempDir dir;
        for (const char* volume : {"vol.arj", "vol.a01"})
            ASSERT_TRUE(WriteWholeFile(dir.NativeFile(volume), ReadWholeFile(DataFile(std::string("fixtures/archives/") + volume))));
        TerminalRun run({"x", "vol.arj", "-o", "out"}, dir.Native());
        ASSERT_TRUE(run.WaitFor(kVolumeQuestion)) << run.Screen();
        EXPECT_TRUE(Contains(run.Screen(), "Volume 3 of the set is missing: vol.a02")) << run.Screen();
        run.Type("\n");  // not there yet: asked again
        ASSERT_TRUE(run.WaitFor(kVolumeQuestion)) << run.Screen();
        if (putInPlace) {
            ASSERT_TRUE(WriteWholeFile(dir.NativeFile("vol.a02"), ReadWholeFile(DataFile("fixtures/archives/vol.a02"))));
        }
        run.Type(putInPlace ? "\n" : "q\n");
        EXPECT_EQ(run.Finish(), putInPlace ? 0 : 1) << run.Screen();
        EXPECT_EQ(Count(run.Screen(), kVolumeQuestion), 2) << run.Screen();  // not asked again once given up
        EXPECT_EQ(Contains(run.Screen(), "a volume of the set is missing: vol.a02 (engine status 32776)"), !putInPlace)
            << run.Screen();
        EXPECT_EQ(GetFile(dir.Native(), "out/random40k.bin").size(), putInPlace ? 40000u : 0u);
        EXPECT_EQ(GetFile(dir.Native(), "out/sum.bin").size(), 38240u);
    }
#endif
}

// kill -9 at the first progress report of x, while a large stored file is
// written: nothing is under the file's name, only its temporary file, and
// the next x removes that and extracts the file.  Standard output goes to a
// file, so the first write to the terminal (stopped with Ctrl-S) is the
// progress bar's, drawn once the file is open and its first bytes read.
TEST(ToolTerminal, AKilledExtractionLeavesNoFileUnderItsName) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    TempDir dir;
    const std::vector<uint8_t> bytes = RandomBytes(8u << 20, 3);  // stored: it does not compress
    const std::string big(bytes.begin(), bytes.end());
    PutFile(dir.Native(), "big.bin", big);
    ASSERT_EQ(RunTool({"a", "big.arj", "big.bin"}, dir.Native()).ExitCode, 0);
    {
        TerminalRun run({"x", "big.arj", "-o", "out"}, dir.Native(), dir.NativeFile("lines.txt"));
        ASSERT_TRUE(run.Started());
        run.Type("\x13");
        ASSERT_TRUE(WaitForTerminalWrite(run.Pid())) << run.Screen();
        ASSERT_EQ(kill(run.Pid(), SIGKILL), 0);
        run.Finish();
    }
    const std::vector<std::string> left = ListFolder(dir.NativeFile("out"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].size(), 12u);
    EXPECT_EQ(left[0].substr(8), ".$XT");
    const ToolRun again = RunTool({"x", "big.arj", "-o", "out"}, dir.Native());
    EXPECT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(ListFolder(dir.NativeFile("out")), std::vector<std::string>{"big.bin"});
    EXPECT_TRUE(GetFile(dir.Native(), "out/big.bin") == big);
#endif
}

TEST(ToolTerminal, ProgressBarOnlyOnATerminal) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    TempDir dir;
    PutFile(dir.Native(), "big.txt", WordText(2u << 20, 4));
    TerminalRun add({"a", "p.arj", "big.txt"}, dir.Native());
    EXPECT_EQ(add.Finish(), 0) << add.Screen();
    TerminalRun test({"t", "p.arj"}, dir.Native());
    EXPECT_EQ(test.Finish(), 0) << test.Screen();
    for (const TerminalRun* run : {&add, &test}) {
        // Drawn in place with carriage returns, with the file in progress.
        EXPECT_TRUE(Contains(run->Screen(), "\r[###")) << run->Screen();
        EXPECT_TRUE(Contains(run->Screen(), "% big.txt")) << run->Screen();
        // Cleared (the terminal is 100 columns wide) before the closing line.
        EXPECT_TRUE(Contains(run->Screen(), "\r" + std::string(99, ' ') + "\r")) << run->Screen();
        EXPECT_TRUE(Contains(run->Screen(), "no errors") || Contains(run->Screen(), "Added 1 path")) << run->Screen();
    }
    // The same runs without a terminal show none of it.
    const ToolRun plain = RunTool({"t", "p.arj"}, dir.Native());
    EXPECT_EQ(plain.ExitCode, 0);
    EXPECT_FALSE(Contains(plain.Err + plain.Out, "[#")) << plain.Err;
    // -q on a terminal: no bar and no lines, only errors.
    TerminalRun quiet({"t", "p.arj", "-q"}, dir.Native());
    EXPECT_EQ(quiet.Finish(), 0) << quiet.Screen();
    EXPECT_EQ(quiet.Screen(), "") << quiet.Screen();
    TerminalRun quietFault({"x", "p.arj", "-q", "-o", "p.arj"}, dir.Native());
    EXPECT_EQ(quietFault.Finish(), 1) << quietFault.Screen();
    EXPECT_TRUE(Contains(quietFault.Screen(), "a part of the path is a file, not a folder")) << quietFault.Screen();
#endif
}

TEST(ToolTerminal, CtrlCCancelsCreatingAnArchive) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    TempDir dir;
    PutFile(dir.Native(), "slow.txt", WordText(kSlowFileBytes, 5));
    TerminalRun run({"a", "new.arj", "slow.txt"}, dir.Native());
    InterruptAtTheFirstProgressReport(run);
    EXPECT_EQ(run.Finish(), 130) << run.Screen();
    EXPECT_TRUE(Contains(run.Screen(), "new.arj: operation cancelled (engine status 2926)")) << run.Screen();
    EXPECT_FALSE(FileExists(dir.NativeFile("new.arj")));  // the half-written archive is gone
    EXPECT_TRUE(NoTemporaryFiles(dir));
#endif
}

// arjx killed (SIGKILL) while it writes a new archive or a new
// self-extracting program, held at its first progress report: nothing is
// left under the result's name, at most temporary files beside it, and the
// next run that writes it removes those and succeeds.
TEST(ToolTerminal, AKilledAddLeavesNothingUnderTheArchivesName) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    const struct {
        const char* Result;
        std::vector<std::string> Extra;
    } cases[] = {{"new.arj", {}}, {"new.exe", {"-sfx"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Result);
        TempDir dir;
        PutFile(dir.Native(), "slow.txt", WordText(kSlowFileBytes, 8));
        PutFile(dir.Native(), "small.txt", "small\n");
        std::vector<std::string> args = {"a", c.Result, "slow.txt"};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        TerminalRun run(args, dir.Native());
        ASSERT_TRUE(run.Started());
        run.Type("\x13");
        ASSERT_TRUE(WaitForTerminalWrite(run.Pid())) << run.Screen();
        ASSERT_EQ(kill(run.Pid(), SIGKILL), 0);
        EXPECT_EQ(run.Finish(), 128 + SIGKILL) << run.Screen();
        EXPECT_FALSE(FileExists(dir.NativeFile(c.Result)));
        EXPECT_FALSE(NoTemporaryFiles(dir));  // the dead run's, for the next run to remove
        for (const std::string& name : dir.List()) {
            const bool own = name == "slow.txt" || name == "small.txt" ||
                             (name.size() > 4 && (name.compare(name.size() - 4, 4, ".$TQ") == 0 ||
                                                  name == std::string(c.Result) + ".$LK"));
            EXPECT_TRUE(own) << name;
        }
        args = {"a", c.Result, "small.txt"};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const ToolRun again = RunTool(args, dir.Native());
        EXPECT_EQ(again.ExitCode, 0) << again.Err;
        EXPECT_EQ(dir.List(), (std::vector<std::string>{c.Result, "slow.txt", "small.txt"}));
    }
#endif
}

TEST(ToolTerminal, CtrlCCancelsAnUpdateAndKeepsTheArchive) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    TempDir dir;
    PutFile(dir.Native(), "small.txt", "already archived\n");
    ASSERT_EQ(RunTool({"a", "keep.arj", "small.txt"}, dir.Native()).ExitCode, 0);
    const std::string before = GetFile(dir.Native(), "keep.arj");
    PutFile(dir.Native(), "slow.txt", WordText(kSlowFileBytes, 6));

    TerminalRun run({"a", "keep.arj", "slow.txt"}, dir.Native());
    InterruptAtTheFirstProgressReport(run);
    EXPECT_EQ(run.Finish(), 130) << run.Screen();
    EXPECT_TRUE(Contains(run.Screen(), "operation cancelled (engine status 2926)")) << run.Screen();
    EXPECT_EQ(GetFile(dir.Native(), "keep.arj"), before);
    EXPECT_TRUE(NoTemporaryFiles(dir)) << "a temporary file of the update was left";
#endif
}

TEST(ToolTerminal, CtrlCCancelsExtractionAndRemovesThePartialFile) {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
#ifndef _WIN32
    TempDir dir;
    PutFile(dir.Native(), "slow.txt", WordText(2u << 20, 7));
    ASSERT_EQ(RunTool({"a", "x.arj", "slow.txt"}, dir.Native()).ExitCode, 0);
    // Extraction is too quick to interrupt by watching it.  Ctrl-S stops the
    // terminal first, so the tool blocks at its first output, inside the
    // engine's call for slow.txt; Ctrl-C, typed once the tool handles it,
    // reaches it before any data is decoded, and Ctrl-Q lets it go on.
    TerminalRun run({"x", "x.arj", "-o", "out"}, dir.Native());
    run.Type("\x13");
    ASSERT_TRUE(WaitForInterruptHandler(run.Pid()));
    run.Type("\x03");
    run.Type("\x11");
    EXPECT_EQ(run.Finish(), 130) << run.Screen();
    EXPECT_TRUE(Contains(run.Screen(), "operation cancelled (engine status 2926)")) << run.Screen();
    EXPECT_FALSE(FileExists(dir.NativeFile("out/slow.txt")));  // created, then removed by the engine
#endif
}

}  // namespace
}  // namespace arjtest
