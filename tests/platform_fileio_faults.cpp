// The test seams of the file layer and the allocator: a site fails exactly its
// Nth call and works again afterwards, counting sizes a sweep, and an injected
// failure leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/allocator.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "support/test_files.h"

namespace {

using arj::FaultSite;
using arj::FileHandle;
using arj::InvalidHandle;
namespace fault = arj::fault;

// Keeps one reader on a ten-byte file and one writer on an empty file open for the whole test, so
// that Attempt can exercise a single site at a time. The fault settings are shared by the whole
// program, which is why they are reset on both sides of each test.
class FaultSeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the opens below, which a fault left armed would otherwise hit.
        fault::Reset();
        ASSERT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile("source.bin"), "0123456789", 10));
        reader_ = arj::OpenFile(Engine("source.bin").c_str(), "rb");
        writer_ = arj::OpenFile(Engine("target.bin").c_str(), "wb");
        ASSERT_NE(reader_, InvalidHandle);
        ASSERT_NE(writer_, InvalidHandle);
    }
    void TearDown() override {
        // Comes before the closes, so that a Close fault still waiting does not fire on them.
        fault::Reset();
        arj::CloseFile(reader_);
        arj::CloseFile(writer_);
    }
    std::string Engine(const std::string& name) const { return dir_.EngineFile(name); }

    // One call of the kind the site guards; true when it worked.
    bool Attempt(FaultSite site) {
        // Each case passes its own site once per attempt, so the Nth attempt is the Nth call after
        // arming. Some cases also use other sites, as Read does Seek, and would fail if those were
        // armed.
        switch (site) {
            case FaultSite::Alloc: {
                void* block = arj::EngineAlloc(16);
                arj::EngineFree(block);
                return block != nullptr;
            }
            case FaultSite::Open: {
                FileHandle handle = arj::OpenFile(Engine("source.bin").c_str(), "rb");
                arj::CloseFile(handle);
                return handle != InvalidHandle;
            }
            case FaultSite::Read: {
                char buffer[4];
                // Rewinds first because the file has only ten bytes: without it, reads of four
                // would return 4, 4 and then 2, and the third attempt would fail with no fault
                // armed.
                return arj::SeekFile(reader_, 0, 0) == 0 && arj::ReadBytes(buffer, 4, reader_) == 4;
            }
            case FaultSite::Write:
            // One check serves both sites: an injected Write returns -1 and an injected ShortWrite
            // returns 2 of the 4 bytes, and neither equals 4.
            case FaultSite::ShortWrite: return arj::WriteBytes("abcd", 4, writer_) == 4;
            case FaultSite::Seek: return arj::SeekFile(reader_, 1, 0) == 1;
            case FaultSite::Close: return arj::CloseFile(arj::OpenFile(Engine("source.bin").c_str(), "rb")) == 1;
            case FaultSite::Delete: {
                // Written anew each time, since an attempt that works removes it.
                arjtest::WriteWholeFile(dir_.NativeFile("doomed.bin"), "x", 1);
                return arj::DeletePath(Engine("doomed.bin").c_str()) != 0;
            }
            case FaultSite::Rename: {
                arjtest::WriteWholeFile(dir_.NativeFile("old.bin"), "x", 1);
                bool ok = arj::RenamePath(Engine("old.bin").c_str(), Engine("new.bin").c_str()) == 1;
                // Either name may be the one left, depending on whether the rename worked;
                // removing a missing file is no error. Going through std::filesystem keeps this
                // cleanup out of the Delete site's count.
                std::filesystem::remove(dir_.NativeFile("old.bin"));
                std::filesystem::remove(dir_.NativeFile("new.bin"));
                return ok;
            }
            case FaultSite::Truncate: return arj::TruncateFile(writer_) == 1;
            case FaultSite::Flush: return arj::FlushFile(writer_) == 1;
            case FaultSite::Count: break;
        }
        return false;
    }

    arjtest::TempDir dir_;
    FileHandle reader_ = InvalidHandle;
    FileHandle writer_ = InvalidHandle;
};

// Count is left out because it guards no call. A new site needs an entry here and a case in
// Attempt.
const FaultSite AllSites[] = {FaultSite::Alloc,  FaultSite::Open,   FaultSite::Read,     FaultSite::Write,
                              FaultSite::ShortWrite, FaultSite::Seek, FaultSite::Close, FaultSite::Delete,
                              FaultSite::Rename, FaultSite::Truncate, FaultSite::Flush};

TEST_F(FaultSeamTest, EachSiteFailsItsNthCallOnly) {
    for (FaultSite site : AllSites) {
        SCOPED_TRACE(static_cast<int>(site));
        // Shows that the case works unarmed, so the failure below can only come from the fault.
        // This call is not counted: the 3 runs from FailAt, giving two successes, one failure,
        // then successes again.
        ASSERT_TRUE(Attempt(site));
        fault::FailAt(site, 3);
        EXPECT_TRUE(fault::Armed);
        EXPECT_TRUE(Attempt(site));
        EXPECT_TRUE(Attempt(site));
        EXPECT_FALSE(Attempt(site));
        EXPECT_FALSE(fault::Armed);
        EXPECT_TRUE(Attempt(site));
        EXPECT_TRUE(Attempt(site));
    }
}

TEST_F(FaultSeamTest, SitesAreArmedIndependently) {
    fault::FailAt(FaultSite::Read, 1);
    fault::FailAt(FaultSite::Write, 2);
    EXPECT_TRUE(Attempt(FaultSite::Write));
    EXPECT_TRUE(Attempt(FaultSite::Seek));
    // The second Write since arming; the Seek between them did not move its count.
    EXPECT_FALSE(Attempt(FaultSite::Write));
    EXPECT_TRUE(fault::Armed);  // Read still waits
    EXPECT_FALSE(Attempt(FaultSite::Read));
    EXPECT_FALSE(fault::Armed);

    // n <= 0 disarms one site; Reset disarms them all.
    fault::FailAt(FaultSite::Read, 1);
    fault::FailAt(FaultSite::Read, 0);
    EXPECT_FALSE(fault::Armed);
    EXPECT_TRUE(Attempt(FaultSite::Read));
    fault::FailAt(FaultSite::Write, 1);
    fault::FailAt(FaultSite::Seek, 2);
    fault::Reset();
    EXPECT_FALSE(fault::Armed);
    for (FaultSite site : AllSites) EXPECT_TRUE(Attempt(site)) << static_cast<int>(site);
}

TEST_F(FaultSeamTest, ShortWriteWritesHalf) {
    struct Case {
        int32_t count, written;
    };
    // Half is rounded down: 8 gives 4, 7 gives 3 and 1 gives 0.
    for (Case c : {Case{8, 4}, Case{7, 3}, Case{1, 0}}) {
        ASSERT_EQ(arj::SeekFile(writer_, 0, 0), 0);
        // Cuts the file at position 0, so the length checked below comes from this write alone.
        ASSERT_EQ(arj::TruncateFile(writer_), 1);
        fault::FailAt(FaultSite::ShortWrite, 1);
        EXPECT_EQ(arj::WriteBytes("abcdefgh", c.count, writer_), c.written);
        EXPECT_EQ(arj::GetFileLength(writer_), c.written);
    }
    // Unlike ShortWrite, this site reports -1 and writes nothing. The file is already empty, as
    // the last case wrote 0 bytes.
    fault::FailAt(FaultSite::Write, 1);
    EXPECT_EQ(arj::WriteBytes("abcdefgh", 8, writer_), -1);
    EXPECT_EQ(arj::GetFileLength(writer_), 0);
}

TEST_F(FaultSeamTest, InjectedCloseFailureStillCloses) {
    FileHandle handle = arj::OpenFile(Engine("closing.bin").c_str(), "wb");
    ASSERT_NE(handle, InvalidHandle);
    fault::FailAt(FaultSite::Close, 1);
    EXPECT_EQ(arj::CloseFile(handle), 0);
    // The file is no longer held: it opens for writing and can be deleted.
    FileHandle again = arj::OpenFile(Engine("closing.bin").c_str(), "wb");
    EXPECT_NE(again, InvalidHandle);
    EXPECT_EQ(arj::CloseFile(again), 1);
    EXPECT_NE(arj::DeletePath(Engine("closing.bin").c_str()), 0);
}

TEST_F(FaultSeamTest, InjectedOpenFailureCreatesNothing) {
    fault::FailAt(FaultSite::Open, 1);
    // Mode "wb" would create the file, so its absence shows that the fault acts before the system
    // is asked to open it.
    EXPECT_EQ(arj::OpenFile(Engine("never.bin").c_str(), "wb"), InvalidHandle);
    EXPECT_FALSE(arjtest::FileExists(dir_.NativeFile("never.bin")));
}

// A copy through the file layer, the shape of the engine's operations: every
// failure is reported and cleans up after itself.
bool CopyThroughLayer(const std::string& from, const std::string& to) {
    FileHandle in = arj::OpenFile(from.c_str(), "rb");
    if (in == InvalidHandle) return false;
    FileHandle out = arj::OpenFile(to.c_str(), "wb");
    // No early return here: the input is already open and must still be closed below.
    bool ok = out != InvalidHandle;
    char buffer[4];
    while (ok) {
        int32_t n = arj::ReadBytes(buffer, sizeof buffer, in);
        if (n <= 0) {
            // Zero is the end of the file and a good result; a negative count is a read error.
            ok = n == 0;
            break;
        }
        // Comparing with n also catches a write that stored only part of the block.
        ok = arj::WriteBytes(buffer, n, out) == n;
    }
    // Both closes run before their results are combined; joined in one && expression, a failure of
    // the first would skip the second and leave the output open.
    bool inClosed = arj::CloseFile(in) == 1;
    bool outClosed = out == InvalidHandle || arj::CloseFile(out) == 1;
    ok = ok && inClosed && outClosed;
    // Deletes only an output this call opened, and only once it is closed. When the open failed,
    // whatever stood at that path is left alone.
    if (!ok && out != InvalidHandle) arj::DeletePath(to.c_str());
    return ok;
}

TEST_F(FaultSeamTest, CountingSizesASweep) {
    fault::StartCounting();
    ASSERT_TRUE(CopyThroughLayer(Engine("source.bin"), Engine("copy.bin")));
    // Ten bytes in blocks of four: three reads with data and one at the end.
    EXPECT_EQ(fault::Calls(FaultSite::Open), 2);
    EXPECT_EQ(fault::Calls(FaultSite::Read), 4);
    // The ten bytes go out as 4, 4 and 2. Each WriteBytes call counts under both Write and
    // ShortWrite.
    EXPECT_EQ(fault::Calls(FaultSite::Write), 3);
    EXPECT_EQ(fault::Calls(FaultSite::ShortWrite), 3);
    EXPECT_EQ(fault::Calls(FaultSite::Close), 2);
    EXPECT_EQ(fault::Calls(FaultSite::Seek), 0);
    arj::TellFile(reader_);
    arj::GetFileLength(reader_);
    // Asking for the position and for the length both count as Seek calls.
    EXPECT_EQ(fault::Calls(FaultSite::Seek), 2);

    const FaultSite swept[] = {FaultSite::Open, FaultSite::Read, FaultSite::Write, FaultSite::ShortWrite,
                               FaultSite::Close};
    for (FaultSite site : swept) {
        // Taken before the loop, because Reset clears the counts. With 2, 4, 3, 3 and 2 calls the
        // sweep makes 14 failing copies.
        const int64_t calls = fault::Calls(site);
        for (int64_t n = 1; n <= calls; ++n) {
            SCOPED_TRACE(testing::Message() << "site " << static_cast<int>(site) << " call " << n);
            fault::Reset();
            fault::FailAt(site, n);
            EXPECT_FALSE(CopyThroughLayer(Engine("source.bin"), Engine("swept.bin")));
            // Shows that the copy really reached its Nth call and did not fail for another reason.
            EXPECT_FALSE(fault::Armed);
            EXPECT_FALSE(arjtest::FileExists(dir_.NativeFile("swept.bin")));
        }
        fault::Reset();
        // Counts one undisturbed copy again, so the next site finds its number of calls.
        fault::StartCounting();
        ASSERT_TRUE(CopyThroughLayer(Engine("source.bin"), Engine("copy2.bin")));
        ASSERT_NE(arj::DeletePath(Engine("copy2.bin").c_str()), 0);
    }
    fault::Reset();
    EXPECT_EQ(fault::Calls(FaultSite::Read), 0);
}

TEST(EngineAllocatorTest, BlocksAreUsableAndZeroedOnRequest) {
    // A request for 0 bytes still gives a block, so null can stand for failure alone.
    void* empty = arj::EngineAlloc(0);
    EXPECT_NE(empty, nullptr);
    arj::EngineFree(empty);
    arj::EngineFree(nullptr);

    auto* zeroed = static_cast<unsigned char*>(arj::EngineAllocZeroed(4096));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(zeroed, zeroed + 4096), std::vector<unsigned char>(4096, 0));
    arj::EngineFree(zeroed);

    // The zeroing allocator passes the same Alloc site as the plain one.
    fault::FailAt(FaultSite::Alloc, 1);
    EXPECT_EQ(arj::EngineAllocZeroed(16), nullptr);
    fault::FailAt(FaultSite::Alloc, 1);
    EXPECT_EQ(arj::EngineAlloc(16), nullptr);
    // This test has no fixture to reset the faults for it.
    fault::Reset();
}

}  // namespace
