// arjx under the signals that end programs: SIGTERM and SIGHUP cancel as
// Ctrl-C does (the archive as it was, no temporary or partial file) and end
// with 128 + the signal; an interrupt that comes once the change is in
// place leaves the command's success standing; a file size limit fails the
// write as a full disk does instead of killing the tool.  Real signals to a
// real child: Linux only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

#ifndef _WIN32
// Waits until the process catches signal (Linux lists the caught signals in
// /proc), so that a signal cannot end it before it can cancel.
bool WaitForHandler(int pid, int signal) {
    for (int i = 0; i < 2000; ++i) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, 7, "SigCgt:") == 0 && (std::stoull(line.substr(7), nullptr, 16) & (1ull << (signal - 1))) != 0)
                return true;
        }
        usleep(10000);
    }
    return false;
}

// Waits until the process is in the system call number (as Linux shows
// it), on a file descriptor that fits (any when fits is null).
bool WaitForSystemCall(int pid, long wanted, bool (*fits)(const std::string& fd)) {
    for (int i = 0; i < 2000; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
        long number = -1;
        std::string fd;
        if (in >> number >> fd && number == wanted && (fits == nullptr || fits(fd))) return true;
        usleep(10000);
    }
    return false;
}

// Waits until the process is in a write to its terminal: with the
// terminal's output stopped (Ctrl-S) it is held there, at its first output.
bool WaitForTerminalWrite(int pid) {
    return WaitForSystemCall(pid, SYS_write, [](const std::string& fd) { return fd == "0x1" || fd == "0x2"; });
}

// Holds the tool at its first output, sends it signal there and lets it go
// on: the signal comes at a point that does not depend on how fast it works.
void SignalAtTheFirstOutput(TerminalRun& run, int signal) {
    ASSERT_TRUE(run.Started());
    run.Type("\x13");
    ASSERT_TRUE(WaitForHandler(run.Pid(), signal));
    ASSERT_TRUE(WaitForTerminalWrite(run.Pid())) << run.Screen();
    ASSERT_EQ(kill(run.Pid(), signal), 0);
    run.Type("\x11");
}

bool NoTemporaryFiles(const TempDir& dir) {
    for (const std::string& name : dir.List())
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".$TQ") == 0) return false;
    return true;
}

const size_t kSlowFileBytes = 2u << 20;

TEST(ToolSignals, TermAndHangUpCancelCleanlyWithTheirOwnExitCodes) {
    const struct {
        const char* what;
        int signal;
        bool update;   // add to an archive that exists
        bool extract;  // extract instead of adding
    } cases[] = {
        {"a new archive, SIGTERM", SIGTERM, false, false},
        {"an update, SIGHUP", SIGHUP, true, false},
        {"an update, SIGTERM", SIGTERM, true, false},
        {"an extraction, SIGTERM", SIGTERM, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        PutFile(dir.Native(), "small.txt", "already archived\n");
        PutFile(dir.Native(), "slow.txt", WordText(kSlowFileBytes, 9));
        if (c.update || c.extract) {
            ASSERT_EQ(RunTool({"a", "s.arj", c.extract ? "slow.txt" : "small.txt"}, dir.Native()).ExitCode, 0);
        }
        const std::string before = GetFile(dir.Native(), "s.arj");

        const std::vector<std::string> args = c.extract ? std::vector<std::string>{"x", "s.arj", "-o", "out"}
                                                        : std::vector<std::string>{"a", "s.arj", "slow.txt"};
        // The tool leaves a signal ignored that it was started with ignored
        // (nohup): it starts here with the signal's default.
        struct sigaction inherited {};
        sigaction(c.signal, nullptr, &inherited);
        std::signal(c.signal, SIG_DFL);
        TerminalRun run(args, dir.Native());
        sigaction(c.signal, &inherited, nullptr);
        SignalAtTheFirstOutput(run, c.signal);
        EXPECT_EQ(run.Finish(), 128 + c.signal) << run.Screen();
        EXPECT_TRUE(Contains(run.Screen(), "operation cancelled (engine status 2926)")) << run.Screen();
        EXPECT_TRUE(NoTemporaryFiles(dir));
        if (c.extract) EXPECT_FALSE(FileExists(dir.NativeFile("out/slow.txt")));  // the partial file is gone
        else if (c.update) EXPECT_EQ(GetFile(dir.Native(), "s.arj"), before);
        else EXPECT_FALSE(FileExists(dir.NativeFile("s.arj")));
    }
}

TEST(ToolSignals, AnInterruptAfterTheChangeLeavesTheSuccessAndOneBeforeItTheArchive) {
    TempDir dir;
    PutFile(dir.Native(), "a.txt", "text\n");
    PutFile(dir.Native(), "b.txt", "more text\n");
    ASSERT_EQ(RunTool({"a", "c.arj", "a.txt", "b.txt"}, dir.Native()).ExitCode, 0);

    // c prints its line once the comment is in place: held there, the
    // interrupt comes after the change, which stands, and so does success.
    TerminalRun after({"c", "c.arj", "-t", "set before the interrupt"}, dir.Native());
    SignalAtTheFirstOutput(after, SIGINT);
    EXPECT_EQ(after.Finish(), 0) << after.Screen();
    EXPECT_TRUE(Contains(RunTool({"l", "c.arj"}, dir.Native()).Out, "set before the interrupt"));

    // The comment read from a pipe nobody writes to: the interrupt comes
    // before the change, and the archive stays as it was.
    const std::string before = GetFile(dir.Native(), "c.arj");
    ASSERT_EQ(mkfifo(dir.NativeFile("comment.pipe").c_str(), 0600), 0);
    TerminalRun waiting({"c", "c.arj", "-z", "comment.pipe"}, dir.Native());
    ASSERT_TRUE(waiting.Started());
    ASSERT_TRUE(WaitForSystemCall(waiting.Pid(), SYS_openat, nullptr)) << waiting.Screen();
    ASSERT_EQ(kill(waiting.Pid(), SIGINT), 0);
    EXPECT_EQ(waiting.Finish(), 130) << waiting.Screen();
    EXPECT_EQ(GetFile(dir.Native(), "c.arj"), before);

    // d names each entry before the new archive takes the old one's place:
    // an interrupt there cancels, and the archive stays as it was.
    TerminalRun del({"d", "c.arj", "a.txt"}, dir.Native());
    SignalAtTheFirstOutput(del, SIGINT);
    EXPECT_EQ(del.Finish(), 130) << del.Screen();
    EXPECT_EQ(GetFile(dir.Native(), "c.arj"), before);
    EXPECT_TRUE(NoTemporaryFiles(dir));
}

// arjx with a file size limit (ulimit -f) of limit bytes; standard output
// and error together.
ToolRun RunLimited(const std::vector<std::string>& args, const std::string& cwd, rlim_t limit) {
    const std::string output = cwd + "/limited.out";
    const pid_t pid = fork();
    if (pid == 0) {
        struct rlimit fileSize = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        const std::string tool = ToolPath();
        std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ToolRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Err = GetFile(cwd, "limited.out");
    std::remove(output.c_str());
    return run;
}

TEST(ToolSignals, AFileSizeLimitFailsLikeAFullDisk) {
    TempDir dir;
    PutFile(dir.Native(), "small.txt", "small\n");
    PutFile(dir.Native(), "big.bin", WordText(400000, 3));
    ASSERT_EQ(RunTool({"a", "u.arj", "small.txt"}, dir.Native()).ExitCode, 0);
    const std::string before = GetFile(dir.Native(), "u.arj");

    const ToolRun update = RunLimited({"a", "u.arj", "big.bin", "-m0"}, dir.Native(), 100000);
    EXPECT_EQ(update.ExitCode, 1) << update.Err;
    EXPECT_TRUE(Contains(update.Err, "u.arj: cannot change the archive: no space left under the file size limit"))
        << update.Err;
    EXPECT_EQ(GetFile(dir.Native(), "u.arj"), before);
    EXPECT_TRUE(NoTemporaryFiles(dir));

    ASSERT_EQ(RunTool({"a", "u.arj", "big.bin", "-m0"}, dir.Native()).ExitCode, 0);
    const ToolRun extract = RunLimited({"x", "u.arj", "-o", "out"}, dir.Native(), 100000);
    EXPECT_EQ(extract.ExitCode, 1) << extract.Err;
    EXPECT_TRUE(Contains(extract.Err, "cannot write " + Shown("out/big.bin") + ": no space left under the file size limit"))
        << extract.Err;
    EXPECT_FALSE(FileExists(dir.NativeFile("out/big.bin")));
}
#endif

}  // namespace
}  // namespace arjtest
