// arjx writing one archive from two processes: the second writer waits for
// the first and then adds its files, or says the archive is in use and
// changes nothing; no run's files are ever lost.  And a folder walk passes
// over what is neither a file nor a folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/paths.h"
#include "rewrite/writer_lock.h"
#include "support/held_writer_lock.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

const char kInUse[] = "another program is writing the archive";

// The names arjx lists for archive in folder.
std::string Listing(const TempDir& dir, const std::string& archive) {
    const ToolRun list = RunTool({"l", archive}, dir.Native());
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    return list.Out;
}

// While another process holds the archive, arjx waits (a few seconds) and
// then fails with its message, the archive as it was; when the other lets
// go within the wait, arjx adds its file.
TEST(ToolWriters, AWriterWaitsForTheArchiveOrSaysItIsInUse) {
    TempDir dir;
    PutFile(dir.Native(), "first.txt", "first");
    PutFile(dir.Native(), "second.txt", "second");
    PutFile(dir.Native(), "third.txt", "third");
    ASSERT_EQ(RunTool({"a", "shared.arj", "first.txt"}, dir.Native()).ExitCode, 0);
    const std::string before = GetFile(dir.Native(), "shared.arj");
    {
        arjtest::HeldWriterLock other(dir.EngineFile("shared.arj"));
        const ToolRun refused = RunTool({"a", "shared.arj", "second.txt"}, dir.Native());
        EXPECT_EQ(refused.ExitCode, 1);
        EXPECT_TRUE(Contains(refused.Err, kInUse)) << refused.Err;
        EXPECT_EQ(GetFile(dir.Native(), "shared.arj"), before);
    }
    arjtest::HeldWriterLock other(dir.EngineFile("shared.arj"));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        other.Release();
    });
    const ToolRun waited = RunTool({"a", "shared.arj", "third.txt"}, dir.Native());
    release.join();
    EXPECT_EQ(waited.ExitCode, 0) << waited.Err;
    const std::string listed = Listing(dir, "shared.arj");
    EXPECT_TRUE(Contains(listed, "first.txt") && Contains(listed, "third.txt")) << listed;
    EXPECT_FALSE(Contains(listed, "second.txt")) << listed;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"first.txt", "second.txt", "shared.arj", "third.txt"}));
}

// Two arjx adding to one archive at the same time: the archive holds the
// files of every run that reports success, and a run that does not says
// the archive is in use.
TEST(ToolWriters, TwoWritersAtOnceLoseNoRunsFiles) {
    TempDir dir;
    PutFile(dir.Native(), "base.txt", "base");
    const int kFiles = 6;
    for (const char* run : {"one", "two"})
        for (int i = 0; i < kFiles; ++i)
            PutFile(dir.Native(), std::string(run) + "/" + run + std::to_string(i) + ".txt", WordText(150000, 7 + i));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string archive = "shared" + std::to_string(round) + ".arj";
        ASSERT_EQ(RunTool({"a", archive, "base.txt"}, dir.Native()).ExitCode, 0);
        ToolRun runs[2];
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        const char* names[2] = {"one", "two"};
        for (int r = 0; r < 2; ++r)
            threads.emplace_back([&, r] {
                ++ready;
                while (ready < 2) std::this_thread::yield();
                runs[r] = RunTool({"a", archive, names[r], "-r"}, dir.Native());
            });
        for (std::thread& t : threads) t.join();
        const std::string listed = Listing(dir, archive);
        EXPECT_TRUE(Contains(listed, "base.txt")) << listed;
        int succeeded = 0;
        for (int r = 0; r < 2; ++r) {
            if (runs[r].ExitCode == 0) {
                ++succeeded;
                for (int i = 0; i < kFiles; ++i)
                    EXPECT_TRUE(Contains(listed, names[r] + std::to_string(i) + ".txt")) << listed;
            } else {
                EXPECT_EQ(runs[r].ExitCode, 1);
                EXPECT_TRUE(Contains(runs[r].Err, kInUse)) << runs[r].Err;
            }
        }
        EXPECT_GE(succeeded, 1);
    }
}

#ifndef _WIN32
// A FIFO below a folder added with -r is passed over with a message, never
// opened (its open would wait for a writer for ever); the rest is added.
// Should it be opened, a writer comes along after a while, so that the test
// fails instead of hanging.
TEST(ToolWriters, AFolderWalkPassesOverAFifo) {
    TempDir dir;
    PutFile(dir.Native(), "tree/a.txt", "alpha");
    ASSERT_EQ(mkfifo(dir.NativeFile("tree/pipe").c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread rescue([&] {
        for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int fd = open(dir.NativeFile("tree/pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    });
    const ToolRun add = RunTool({"a", "x.arj", "tree", "-r"}, dir.Native());
    done = true;
    rescue.join();
    EXPECT_EQ(add.ExitCode, 0) << add.Err;
    EXPECT_TRUE(Contains(add.Err, "tree/pipe: not a regular file or folder; skipped")) << add.Err;
    const std::string listed = Listing(dir, "x.arj");
    EXPECT_TRUE(Contains(listed, "a.txt")) << listed;
    EXPECT_FALSE(Contains(listed, "pipe")) << listed;
}
#endif

}  // namespace
}  // namespace arjtest
