// Writers of an archive: one at a time, and a new archive never half
// written under its name.
//
// While another writer holds an archive's lock, every operation that writes
// it waits and then fails with StatusArchiveInUse, the archive byte for byte
// as it was; readers are not held up.  A new archive is written under a
// temporary name and renamed into place, so a crash at any call leaves the
// archive's name free or holding the whole archive, and the next writer
// removes what the dead run left, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_state.h"
#include "platform/fault_injection.h"
#include "rewrite/writer_lock.h"
#include "rewrite_harness.h"
#include "support/held_writer_lock.h"

using arj::FaultSite;
using rwtest::ArchiveOf;
using rwtest::Bytes;
using rwtest::CommentOf;
using rwtest::File;
using rwtest::Masks;

namespace {

constexpr bool RunningOnWindows() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

bool HasTempForm(const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".$TQ") == 0;
}

class Writers : public rwtest::RewriteTest {
protected:
    void SetUp() override { arj::SetWriterLockWait(200); }
    void TearDown() override {
        arj::SetWriterLockWait(-1);
        rwtest::RewriteTest::TearDown();
    }
    static Bytes Original() {
        return ArchiveOf(rwtest::MainHeader("comment"), {File("a.txt", "alpha"), File("b.txt", "beta")});
    }
    std::string ArchivePath() const { return dir.EngineFile("test.arj"); }

    // Adds src/new.txt to the attached archive (or a new one).
    void AddNewFile() {
        CompExtraFeatures comp = {};
        comp.CompressionMethod = 1;
        comp.PathMode = 1;
        const std::string base = src.Engine() + "\\";
        base.copy(comp.SourceBaseDir, sizeof comp.SourceBaseDir - 1);
        SetCompExtraFeatures(&comp);
        FileMaskList list;
        InitFileMaskList(&list);
        AppendFileMask("new.txt", &list);
        CompressFileMaskListArc(&list);
        DoneFileMaskList(&list);
    }

    arjtest::TempDir src;
};

TEST_F(Writers, EveryWriterWaitsForTheLockAndFailsReadersGoOn) {
    ASSERT_TRUE(arjtest::WriteWholeFile(src.NativeFile("new.txt"), rwtest::BytesOf("new")));
    Masks one{"a.txt"};
    const struct {
        const char* Name;
        std::function<void()> Write;
    } writers[] = {
        {"add", [&] { AddNewFile(); }},
        {"delete", [&] { DeleteFileMaskListArc(one.get()); }},
        {"main comment",
         [] {
             const ArcComment comment = CommentOf("another comment");
             SetMainCommentArc(&comment);
         }},
        {"entry comments",
         [&] {
             const ArcComment comment = CommentOf("entry comment");
             SetFileCommentsArc(one.get(), &comment);
         }},
        {"directory entry", [] { CreateDirectoryArc("dir"); }},
        // The source of a program is held against writers while it is read.
        {"program", [&] {
             SfxOptions options = {};
             CreateExeArc(dir.EngineFile("setup.exe").c_str(), &options);
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.Name);
        Attach(Original());
        {
            arjtest::HeldWriterLock other(ArchivePath());
            SetArchiveStatus(0);
            w.Write();
            EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveInUse));
            EXPECT_TRUE(Archive() == Original());
            // Readers take no lock.
            SetArchiveStatus(0);
            EXPECT_EQ(rwtest::ListNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
            TestArc();
            EXPECT_EQ(GetArchiveStatus(), 0u);
        }
        EXPECT_EQ(dir.List(), std::vector<std::string>{"test.arj"});
        DoneArcFile();
    }
}

// A writer that finds the lock held waits for it: once the other lets go
// within the wait, the operation runs as usual.
TEST_F(Writers, AWriterWaitsForTheOtherToFinish) {
    arj::SetWriterLockWait(20000);
    ASSERT_TRUE(arjtest::WriteWholeFile(src.NativeFile("new.txt"), rwtest::BytesOf("new")));
    Attach(Original());
    arjtest::HeldWriterLock other(ArchivePath());
    std::atomic<bool> started{false};
    std::thread release([&] {
        while (!started) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.Release();
    });
    started = true;
    AddNewFile();
    release.join();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(rwtest::ListNames(), (std::vector<std::string>{"a.txt", "b.txt", "new.txt"}));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"test.arj"});
}

// A new archive goes only where nothing is: a file that appeared under its
// name since the session began (another writer's archive) is left alone.
TEST_F(Writers, ANewArchiveNeverReplacesOneThatAppeared) {
    ASSERT_TRUE(arjtest::WriteWholeFile(src.NativeFile("new.txt"), rwtest::BytesOf("new")));
    CreateArcFile(ArchivePath().c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("test.arj"), Original()));
    AddNewFile();
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveInUse));
    EXPECT_TRUE(arjtest::ReadWholeFile(dir.NativeFile("test.arj")) == Original());
    EXPECT_EQ(dir.List(), std::vector<std::string>{"test.arj"});
}

// A kill at every call of writing a new archive: the name is free or holds
// the finished archive, never a part.  The next writer removes the dead
// run's temporary files: those its lock file records and that are still the
// files recorded.  A file of the same form it did not make stays, and so
// does one put under a recorded name since.
TEST_F(Writers, ACrashLeavesAtMostATemporaryFileWhichTheNextWriterRemoves) {
    ASSERT_TRUE(arjtest::WriteWholeFile(src.NativeFile("new.txt"), Bytes(40000, 'n')));
    const auto create = [&] {
        CreateArcFile(ArchivePath().c_str());
        AddNewFile();
    };
    arj::fault::StartCounting();
    create();
    int64_t calls[static_cast<int>(FaultSite::Count)];
    for (int site = 0; site < static_cast<int>(FaultSite::Count); ++site)
        calls[site] = arj::fault::Calls(static_cast<FaultSite>(site));
    arj::fault::Reset();
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();
    const std::vector<std::string> names = {"new.txt"};
    std::remove(dir.NativeFile("test.arj").c_str());

    const std::string decoy = "12345678.$TQ";
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile(decoy), rwtest::BytesOf("not the engine's")));
    int leftBehind = 0;
    bool replacedOne = false;
    for (int site = 0; site < static_cast<int>(FaultSite::Count); ++site) {
        for (int64_t n = 1; n <= calls[site]; ++n) {
            SCOPED_TRACE("killed at site " + std::to_string(site) + " #" + std::to_string(n));
            arj::fault::KillAt(static_cast<FaultSite>(site), n);
            create();
            arj::fault::Reset();
            DoneArcFile();
            std::vector<std::string> temps;
            for (const std::string& name : dir.List())
                if (HasTempForm(name) && name != decoy) temps.push_back(name);
            if (!temps.empty()) ++leftBehind;
            // A file put since under a recorded name is not the dead run's.
            // (On Windows the file index tells them apart, as NTFS counts
            // the reuses of an index; Wine gives the inode, which Linux
            // hands on, and no birth time.)
            std::string planted;
            if (!temps.empty() && !replacedOne && !RunningOnWindows()) {
                planted = temps[0];
                std::remove(dir.NativeFile(planted).c_str());
                ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile(planted), rwtest::BytesOf("planted")));
                replacedOne = true;
            }
            const bool written = arjtest::ReadWholeFile(dir.NativeFile("test.arj")).size() > 0;
            if (written) {
                InitArcFile(ArchivePath().c_str());
                EXPECT_EQ(rwtest::ListNames(), names);
                TestArc();
                EXPECT_EQ(GetArchiveStatus(), 0u);
                DoneArcFile();
                std::remove(dir.NativeFile("test.arj").c_str());
            }
            create();
            EXPECT_EQ(GetArchiveStatus(), 0u);
            DoneArcFile();
            std::vector<std::string> expected = {decoy, "test.arj"};
            if (!planted.empty()) expected.push_back(planted);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(dir.List(), expected);
            if (!planted.empty()) std::remove(dir.NativeFile(planted).c_str());
            std::remove(dir.NativeFile("test.arj").c_str());
        }
    }
    EXPECT_GT(leftBehind, 3);  // the sweep reached kills that leave a temporary file
    EXPECT_TRUE(replacedOne || RunningOnWindows());
}

}  // namespace
