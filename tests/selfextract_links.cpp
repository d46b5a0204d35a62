// The self-extracting program makes every file as the engine does: nothing
// is written through a link in the target folder, a replaced file's other
// names keep their content, a file is under its name only once it is
// complete, and a failing entry leaves nothing behind while the run goes
// on.  On Windows the program runs under Wine, and the links are made on
// the Linux side.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "selfextract_harness.h"
#include "support/arj_builder.h"
#include "support/file_links.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace arjtest {
namespace {

namespace fs = std::filesystem;

// An entry whose data fail their CRC.
EntrySpec Broken(const std::string& name) {
    EntrySpec entry = Stored(name, "bad data");
    entry.FileCrc = 0x12345678;
    return entry;
}

// A program of the plain stub and an archive of entries, at dir/name.
std::string MakeProgram(const TempDir& dir, const std::vector<EntrySpec>& entries) {
    std::vector<uint8_t> program = StubProgram();
    Append(program, MakeArchive(entries));
    const std::string path = dir.NativeFile("setup.exe");
    EXPECT_TRUE(WriteWholeFile(path, program));
    return path;
}

// The names directly in folder, sorted.
std::vector<std::string> ListOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Temporary files (eight digits and ".$XT") left anywhere below root.
std::vector<std::string> TemporaryFiles(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string name = item.path().filename().string();
        if (name.size() == 12 && name.compare(8, 4, ".$XT") == 0) found.push_back(name);
    }
    return found;
}

// Links at the entry's name or in its path, run in the target folder with
// -y as the user runs the program.  Nothing outside changes, the entries
// around the refused one are extracted, and a failing entry leaves no file.
// Wine reports a link to a file as the file, and none for a dangling one:
// the program there replaces the link by its new file (the rename takes the
// link's place), or refuses it; either way nothing is written through it.
TEST(SelfExtractLinks, NothingIsWrittenThroughALinkAndTheRunGoesOn) {
    const struct {
        const char* What;
        const char* Link;    // below the target folder
        const char* Target;  // below the outside folder; "" the folder itself
        const char* Entry;
    } cases[] = {
        {"a link at the name to an outside file", "flink", "target.txt", "flink"},
        {"a dangling link at the name", "dlink", "missing.txt", "dlink"},
        {"a folder link in the path", "dir", "", "dir/evil.txt"},
        {"a folder link deeper down", "a/b", "", "a/b/c/evil.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        const std::string out = dir.NativeFile("out"), outside = dir.NativeFile("outside");
        PutFile(outside, "target.txt", "victim");
        fs::create_directories(out + "/a");
        const std::string link = (fs::path(out) / c.Link).string();
        ASSERT_TRUE(MakeSymbolicLink(c.Target[0] != 0 ? (fs::path(outside) / c.Target).string() : outside, link));
        const std::string program =
            MakeProgram(dir, {Stored("first.txt", "first"), Stored(c.Entry, "payload"), Broken("broken.txt"),
                              Stored("last.txt", "last")});

        const ToolRun run = RunBuilt(program, {"-y"}, out);
        EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
        EXPECT_EQ(GetFile(outside, "target.txt"), "victim");
        EXPECT_EQ(ListOf(outside), std::vector<std::string>{"target.txt"});
        EXPECT_EQ(GetFile(out, "first.txt"), "first");
        EXPECT_EQ(GetFile(out, "last.txt"), "last") << "the run goes on after a failing entry";
        EXPECT_FALSE(FileExists(out + "/broken.txt"));
#ifdef _WIN32
        const bool refused = c.Target[0] == 0;  // a folder link
#else
        const bool refused = true;
#endif
        if (refused) {
            EXPECT_TRUE(Contains(run.Out, Shown(c.Entry) + "  a link lies in its path")) << run.Out;
        }
        if (!refused) {
            EXPECT_EQ(GetFile(out, c.Entry), "payload") << "the link is replaced by the file";
        }
        RemoveSymbolicLink(link);
        EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>{});
    }
}

// A hard link at the name, as `ln outside/t.txt out/flink` makes it: the
// name gets the entry's content and the outside name keeps its own.  A
// read-only file is replaced too, and a replacement that fails its CRC
// leaves the file it would have replaced as it was.
TEST(SelfExtractLinks, AReplacedFileIsRenamedOverAndItsOtherNamesKeepTheirContent) {
    TempDir dir;
    const std::string out = dir.NativeFile("out"), outside = dir.NativeFile("outside");
    PutFile(outside, "t.txt", "outside");
    PutFile(out, "kept.txt", "mine");
    PutFile(out, "ro.txt", "old");
    fs::permissions(out + "/ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_TRUE(MakeHardLink(outside + "/t.txt", out + "/flink"));
    const std::string program =
        MakeProgram(dir, {Stored("flink", "payload"), Broken("kept.txt"), Stored("ro.txt", "new")});

    const ToolRun run = RunBuilt(program, {"-y"}, out);
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_EQ(GetFile(out, "flink"), "payload");
    EXPECT_EQ(GetFile(outside, "t.txt"), "outside");
    EXPECT_EQ(GetFile(out, "kept.txt"), "mine") << "a failing replacement keeps the old file";
    EXPECT_EQ(GetFile(out, "ro.txt"), "new") << run.Out;
    EXPECT_EQ(TemporaryFiles(out), std::vector<std::string>{});
}

// The program run with its output and input on the test's side, to act
// while it waits at a question: on Linux on a terminal, on Windows on pipes.
#ifdef _WIN32
class PromptedRun {
public:
    PromptedRun(const std::string& program, const std::string& args, const std::string& cwd) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE inRead = nullptr, outWrite = nullptr;
        if (!CreatePipe(&inRead, &input_, &inherit, 0) || !CreatePipe(&output_, &outWrite, &inherit, 0)) return;
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = outWrite;
        std::string line = "\"" + program + "\" " + args;
        started_ = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(), &startup,
                                  &process_) != 0;
        CloseHandle(inRead);
        CloseHandle(outWrite);
    }
    ~PromptedRun() {
        if (started_ && !ended_) TerminateProcess(process_.hProcess, 1);
        if (started_) {
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        if (input_ != nullptr) CloseHandle(input_);
        if (output_ != nullptr) CloseHandle(output_);
    }
    bool Started() const { return started_; }
    bool WaitFor(const std::string& text) {
        for (int wait = 0; wait < 2000; ++wait) {
            if (screen_.find(text) != std::string::npos) return true;
            DWORD ready = 0;
            if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &ready, nullptr)) return false;
            if (ready == 0) {
                Sleep(10);
                continue;
            }
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(output_, buffer, sizeof buffer, &got, nullptr)) return false;
            screen_.append(buffer, got);
        }
        return false;
    }
    void Type(const std::string& text) {
        DWORD written = 0;
        WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    int Finish() {
        CloseHandle(input_);
        input_ = nullptr;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(output_, buffer, sizeof buffer, &got, nullptr) && got > 0) screen_.append(buffer, got);
        if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        ended_ = true;
        return static_cast<int>(code);
    }
    const std::string& Screen() const { return screen_; }

private:
    HANDLE input_ = nullptr, output_ = nullptr;
    PROCESS_INFORMATION process_ = {};
    bool started_ = false, ended_ = false;
    std::string screen_;
};
#else
class PromptedRun : public TerminalRun {
public:
    PromptedRun(const std::string& program, const std::string& args, const std::string& cwd)
        : TerminalRun(program, {args}, cwd) {}
    int Finish() { return TerminalRun::Finish(); }
};
#endif

// A folder swapped for a link while the program waits for an answer (its
// folders already looked at and opened).  On Linux the swap cannot be
// stopped, but the file goes into the folder that was looked at, wherever
// it now is, never where the link points; on Windows the program holds the
// folder, so no other program can move it away.
TEST(SelfExtractLinks, AFolderSwappedForALinkMeanwhileDoesNotRedirectTheFile) {
    TempDir dir;
    const std::string out = dir.NativeFile("out"), outside = dir.NativeFile("outside");
    const std::string folder = (fs::path(out) / "d").string(), moved = dir.NativeFile("moved");
    PutFile(out, "d/x.txt", "mine");
    fs::create_directory(outside);
    const std::string program = MakeProgram(dir, {Stored("d/x.txt", "payload")});
#ifndef _WIN32
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
#endif

    PromptedRun run(program, "out", dir.Native());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("Replace it?")) << run.Screen();
    std::error_code error;
    fs::rename(folder, moved, error);
#ifdef _WIN32
    EXPECT_TRUE(error) << "the folder is held while the program works in it";
#else
    ASSERT_FALSE(error) << error.message();
#endif
    if (!error) {
        ASSERT_TRUE(MakeSymbolicLink(outside, folder));
    }
    run.Type("y\n");
    EXPECT_EQ(run.Finish(), 0) << run.Screen();
    EXPECT_EQ(ListOf(outside), std::vector<std::string>{});
    EXPECT_EQ(GetFile(error ? folder : moved, "x.txt"), "payload");
    if (!error) RemoveSymbolicLink(folder);
}

#ifndef _WIN32
// A program killed while it writes a file (here by the file size limit,
// at a known byte) leaves at most its temporary file, never a cut file
// under the entry's name; a file it replaces stays whole.
TEST(SelfExtractLinks, AKillDuringTheWriteLeavesNoCutFileUnderTheName) {
    const std::string big(200000, 'x');
    for (const char* existing : {"", "old content"}) {
        SCOPED_TRACE(existing[0] != 0 ? "a file replaced" : "a new file");
        TempDir dir;
        const std::string out = dir.NativeFile("out");
        fs::create_directory(out);
        if (existing[0] != 0) PutFile(out, "big.bin", existing);
        const std::string program = MakeProgram(dir, {Stored("big.bin", big)});
        rlimit before;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        limited.rlim_cur = 65536;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const ToolRun run = RunBuilt(program, {"-y"}, out);
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(run.ExitCode, 128 + SIGXFSZ) << run.Out << run.Err;
        if (existing[0] != 0) {
            EXPECT_TRUE(GetFile(out, "big.bin") == existing) << "the replaced file is whole";
        } else {
            EXPECT_FALSE(fs::exists(out + "/big.bin"));
        }
        EXPECT_EQ(TemporaryFiles(out).size(), 1u);
    }
}

// A FIFO where the next volume should be is not opened for reading (which
// would wait for a writer for ever): it is reported and asked for again.
TEST(SelfExtractLinks, AFifoNamedAsTheNextVolumeIsRefusedWithoutBlocking) {
    TempDir dir;
    PutFile(dir.Native(), "tree/data.txt", WordText(40000, 5));
    ASSERT_EQ(RunTool({"a", "src.arj", "tree", "-r", "-m0"}, dir.Native()).ExitCode, 0);
    const size_t volume = StubProgram().size() + 6967 + 28 + 4096;
    ASSERT_EQ(RunTool({"s", "src.arj", "parts.exe", "-v", std::to_string(volume)}, dir.Native()).ExitCode, 0);
    const std::string fifo = dir.NativeFile("parts.e01");
    ASSERT_TRUE(fs::remove(fifo));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Should the program block after all, a writer that comes and goes
    // lets it go on, and the time tells.
    std::atomic<bool> finished{false};
    std::thread release([&] {
        for (int wait = 0; wait < 300 && !finished; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (finished) return;
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    });
    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = RunBuilt(dir.NativeFile("parts.exe"), {"out", "-y"}, dir.Native(), "q\n");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    finished = true;
    release.join();
    EXPECT_LT(seconds.count(), 20) << "the program waited on the FIFO";
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(Contains(run.Out, "parts.e01 is not a regular file")) << run.Out << run.Err;
    EXPECT_FALSE(fs::exists(dir.NativeFile("out/tree/data.txt")));
}
#endif

}  // namespace
}  // namespace arjtest
