// Nothing lost: every allocation, open, read, write, seek, flush, close,
// rename, truncation and deletion that a rewrite makes is failed in turn.
// Whatever fails, the archive is afterwards either byte for byte what it was
// (the operation reports a failure) or byte for byte the finished result (it
// reports success), and no temporary file is left behind.  And wherever the
// process dies, the archive's name holds the old archive or the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "platform/fault_injection.h"
#include "rewrite_harness.h"

using arj::FaultSite;
using rwtest::ArchiveOf;
using rwtest::Bytes;
using rwtest::CommentOf;
using rwtest::File;
using rwtest::Masks;

namespace {

const struct {
    FaultSite Site;
    const char* Name;
} Sites[] = {
    {FaultSite::Alloc, "alloc"},   {FaultSite::Open, "open"},         {FaultSite::Read, "read"},
    {FaultSite::Write, "write"},   {FaultSite::ShortWrite, "short"},  {FaultSite::Seek, "seek"},
    {FaultSite::Flush, "flush"},   {FaultSite::Close, "close"},       {FaultSite::Rename, "rename"},
    {FaultSite::Truncate, "trunc"}, {FaultSite::Delete, "delete"},
};

// A small archive with a program in front, comments, an extended header and
// bytes after the end marker: every kind of byte a rewrite carries or drops.
Bytes SweepArchive() {
    Bytes archive = rwtest::BytesOf("MZ program");
    rwtest::EntrySpec extended = File("docs/b.c", std::string(40000, 'b'));
    extended.Extended = {Bytes(9, 0x77)};
    arjtest::Append(archive, ArchiveOf(rwtest::MainHeader("archive comment"),
                                       {File("a.txt", "alpha", "entry comment"), extended, File("c.txt", "c")}));
    arjtest::Append(archive, rwtest::BytesOf("after"));
    return archive;
}

// How a finished archive is compared: byte for byte, or with the bytes that
// depend on the clock blanked.
using Comparable = std::function<Bytes(Bytes)>;
Bytes AsWritten(Bytes bytes) { return bytes; }

class Sweep : public rwtest::RewriteTest {
protected:
    void Run(const std::function<void()>& operation, const Comparable& comparable = AsWritten) {
        const Bytes original = SweepArchive();
        Attach(original);
        operation();
        ASSERT_EQ(GetArchiveStatus(), 0u);
        const Bytes finished = comparable(Archive());
        ASSERT_NE(finished, original);
        DoneArcFile();

        Attach(original);
        arj::fault::StartCounting();
        operation();
        int64_t calls[static_cast<int>(FaultSite::Count)];
        for (const auto& s : Sites) calls[static_cast<int>(s.Site)] = arj::fault::Calls(s.Site);
        arj::fault::Reset();
        DoneArcFile();
        // The finished temporary archive goes to disk once, before the swap.
        EXPECT_EQ(calls[static_cast<int>(FaultSite::Flush)], 1);
        // One rename puts the new archive over the old.
        EXPECT_EQ(calls[static_cast<int>(FaultSite::Rename)], 1);

        int failures = 0;
        for (const auto& s : Sites) {
            for (int64_t n = 1; n <= calls[static_cast<int>(s.Site)]; ++n) {
                SCOPED_TRACE(std::string(s.Name) + " #" + std::to_string(n));
                Attach(original);
                arj::fault::FailAt(s.Site, n);
                operation();
                arj::fault::Reset();
                const uint32_t status = GetArchiveStatus();
                const Bytes now = Archive();
                std::vector<std::string> left = Leftovers();
                if (status != 0) {
                    ++failures;
                    EXPECT_TRUE(now == original) << "status " << status;
                } else {
                    EXPECT_TRUE(comparable(now) == finished);
                }
                EXPECT_TRUE(left.empty()) << left.size() << " left, status " << status;
                for (const std::string& name : left) std::remove(dir.NativeFile(name).c_str());
                DoneArcFile();
            }
        }
        EXPECT_GT(failures, 10);

        // A kill at any call: nothing after it reaches the disk.  A crash may
        // leave a temporary file, but never the archive's name free.
        for (const auto& s : Sites) {
            for (int64_t n = 1; n <= calls[static_cast<int>(s.Site)]; ++n) {
                SCOPED_TRACE(std::string("killed at ") + s.Name + " #" + std::to_string(n));
                Attach(original);
                arj::fault::KillAt(s.Site, n);
                operation();
                arj::fault::Reset();
                const Bytes now = Archive();
                EXPECT_TRUE(now == original || comparable(now) == finished) << now.size() << " bytes";
                for (const std::string& name : Leftovers()) std::remove(dir.NativeFile(name).c_str());
                DoneArcFile();
            }
        }
    }
};

// The host's mask lists are built before the sweep: only the operation fails.
TEST_F(Sweep, Deletion) {
    Masks masks{"docs\\*.*"};
    Run([&] { DeleteFileMaskListArc(masks.get()); });
}

TEST_F(Sweep, NewArchiveComment) {
    Run([] {
        const ArcComment comment = CommentOf("a new archive comment, longer than the old");
        SetMainCommentArc(&comment);
    });
}

TEST_F(Sweep, RemovedArchiveComment) {
    Run([] {
        const ArcComment none = CommentOf("", 0);
        SetMainCommentArc(&none);
    });
}

TEST_F(Sweep, EntryComments) {
    Masks masks{"*.c", "c.txt"};
    Run([&] {
        const ArcComment comment = CommentOf("new entry comment");
        SetFileCommentsArc(masks.get(), &comment);
    });
}

// A directory entry carries the current time: its stamp and its header CRC
// are left out of the comparison.  It starts where the old end marker lay
// (the bytes after that are dropped) and ends before its first extended
// size and the new end marker.
TEST_F(Sweep, AppendedDirectoryEntry) {
    const size_t entryStart = SweepArchive().size() - std::string("after").size() - sizeof arj::EndMarker;
    Run([] { CreateDirectoryArc("new\\dir"); },
        [entryStart](Bytes bytes) {
            if (bytes.size() < entryStart + arj::hdr::Stamp + 4 + 10) return bytes;
            std::fill_n(bytes.begin() + entryStart + arj::hdr::Stamp, 4, 0);
            std::fill_n(bytes.end() - 10, 4, 0);
            return bytes;
        });
}

}  // namespace
