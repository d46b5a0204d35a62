// The file layer on real files: open modes, the sharing rule, reads at the
// end, positions, truncation, deletion and renaming.  The same expectations
// hold for the Win32 backend (where the system enforces them) and the posix
// backend (where the layer models them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "support/test_files.h"

#ifndef _WIN32
#include <atomic>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// This program's fsync stands in front of the C library's: it notes each
// call and its descriptor and then syncs, so a test can see that flushing a
// file reaches the disk (the Flush fault seam counts calls before that).
namespace {
std::atomic<int> FsyncCalls{0};
std::atomic<int> FsyncDescriptor{-1};
}  // namespace

extern "C" int fsync(int fd) {
    ++FsyncCalls;
    FsyncDescriptor = fd;
    return static_cast<int>(syscall(SYS_fsync, fd));
}
#endif

namespace {

using arj::FileHandle;
using arj::InvalidHandle;
using arjtest::FileExists;
using arjtest::ReadWholeFile;
using arjtest::WriteWholeFile;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class FileIoTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (FileHandle handle : open_) arj::CloseFile(handle);
        arj::fault::Reset();
    }
    std::string Engine(const std::string& name) const { return dir_.EngineFile(name); }
    std::string Native(const std::string& name) const { return dir_.NativeFile(name); }
    // A file of the given content, as a native path.
    std::string Make(const std::string& name, const std::string& content) {
        EXPECT_TRUE(WriteWholeFile(Native(name), content.data(), content.size()));
        return Native(name);
    }
    // Opens and remembers the handle so a failing test still closes it.
    FileHandle Open(const std::string& name, const char* mode) {
        FileHandle handle = arj::OpenFile(Engine(name).c_str(), mode);
        if (handle != InvalidHandle) open_.push_back(handle);
        return handle;
    }
    bool Close(FileHandle handle) {
        for (size_t i = 0; i < open_.size(); ++i)
            if (open_[i] == handle) open_.erase(open_.begin() + static_cast<long>(i));
        return arj::CloseFile(handle) == 1;
    }
    void MakeReadOnly(const std::string& name) {
        namespace fs = std::filesystem;
        fs::permissions(Native(name), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    arjtest::TempDir dir_;
    std::vector<FileHandle> open_;
};

TEST_F(FileIoTest, UnknownModesFailWithoutCreatingAnything) {
    for (const char* mode : {"x", "", "a", "R", "+w"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Open("new.bin", mode), InvalidHandle);
    }
    EXPECT_EQ(arj::OpenFile(Engine("new.bin").c_str(), nullptr), InvalidHandle);
    EXPECT_TRUE(dir_.List().empty());
}

TEST_F(FileIoTest, OpenModesCreateTruncateAndKeep) {
    // "v" and "r" need the file; neither creates it.
    EXPECT_EQ(Open("missing.bin", "v"), InvalidHandle);
    EXPECT_EQ(Open("missing.bin", "rb"), InvalidHandle);
    EXPECT_TRUE(dir_.List().empty());

    // "wb" creates a missing file and truncates an existing one.
    FileHandle created = Open("new.bin", "wb");
    ASSERT_NE(created, InvalidHandle);
    EXPECT_EQ(arj::WriteBytes("abc", 3, created), 3);
    EXPECT_TRUE(Close(created));
    EXPECT_EQ(ReadWholeFile(Native("new.bin")), Bytes("abc"));

    Make("old.bin", "0123456789");
    FileHandle truncated = Open("old.bin", "wb");
    ASSERT_NE(truncated, InvalidHandle);
    EXPECT_EQ(arj::GetFileLength(truncated), 0);
    EXPECT_TRUE(Close(truncated));
    EXPECT_TRUE(ReadWholeFile(Native("old.bin")).empty());

    // "v" writes over the existing content from the start and keeps the rest.
    Make("keep.bin", "0123456789");
    FileHandle kept = Open("keep.bin", "v");
    ASSERT_NE(kept, InvalidHandle);
    EXPECT_EQ(arj::WriteBytes("AB", 2, kept), 2);
    EXPECT_TRUE(Close(kept));
    EXPECT_EQ(ReadWholeFile(Native("keep.bin")), Bytes("AB23456789"));
}

TEST_F(FileIoTest, HandlesOnlyDoWhatTheirAccessAllows) {
    Make("data.bin", "content");
    FileHandle reader = Open("data.bin", "rb");
    ASSERT_NE(reader, InvalidHandle);
    EXPECT_EQ(arj::WriteBytes("x", 1, reader), -1);
    EXPECT_EQ(arj::TruncateFile(reader), 0);
    EXPECT_EQ(arj::FlushFile(reader), 0);
    EXPECT_TRUE(Close(reader));

    FileHandle writer = Open("data.bin", "v");
    ASSERT_NE(writer, InvalidHandle);
    char buffer[4];
    EXPECT_EQ(arj::ReadBytes(buffer, 4, writer), -1);
    EXPECT_TRUE(Close(writer));
    EXPECT_EQ(ReadWholeFile(Native("data.bin")), Bytes("content"));
}

TEST_F(FileIoTest, OpenFileIsSharedForReadingOnly) {
    Make("shared.bin", "shared content");
    FileHandle first = Open("shared.bin", "rb");
    ASSERT_NE(first, InvalidHandle);

    // Readers coexist; nobody may write while a reader has it, and "wb"
    // leaves the content alone when refused.
    FileHandle second = Open("shared.bin", "rb");
    EXPECT_NE(second, InvalidHandle);
    EXPECT_EQ(Open("shared.bin", "wb"), InvalidHandle);
    EXPECT_EQ(Open("shared.bin", "v"), InvalidHandle);
    EXPECT_EQ(ReadWholeFile(Native("shared.bin")), Bytes("shared content"));
    // Neither can it be deleted or renamed while open.
    EXPECT_EQ(arj::DeletePath(Engine("shared.bin").c_str()), 0);
    EXPECT_EQ(arj::RenamePath(Engine("shared.bin").c_str(), Engine("moved.bin").c_str()), 0);
    EXPECT_TRUE(FileExists(Native("shared.bin")));

    EXPECT_TRUE(Close(first));
    EXPECT_TRUE(Close(second));
    FileHandle writer = Open("shared.bin", "wb");
    ASSERT_NE(writer, InvalidHandle);

    // A writer shares for reading, but a second opener asks to share only
    // reading itself, which the writer's access excludes: both are refused.
    EXPECT_EQ(Open("shared.bin", "wb"), InvalidHandle);
    EXPECT_EQ(Open("shared.bin", "v"), InvalidHandle);
    EXPECT_EQ(Open("shared.bin", "rb"), InvalidHandle);
    EXPECT_TRUE(Close(writer));
    EXPECT_NE(Open("shared.bin", "rb"), InvalidHandle);
}

TEST_F(FileIoTest, ReadingStopsAtTheEnd) {
    Make("ten.bin", "0123456789");
    FileHandle handle = Open("ten.bin", "rb");
    ASSERT_NE(handle, InvalidHandle);
    char buffer[16] = {};
    EXPECT_EQ(arj::ReadBytes(buffer, 4, handle), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(arj::ReadBytes(buffer, 16, handle), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(arj::ReadBytes(buffer, 16, handle), 0);
    EXPECT_EQ(arj::ReadBytes(buffer, 0, handle), 0);
    EXPECT_EQ(arj::ReadBytes(buffer, -1, handle), -1);
    // Beyond the end is no error either.
    EXPECT_EQ(arj::SeekFile(handle, 100, 0), 100);
    EXPECT_EQ(arj::ReadBytes(buffer, 16, handle), 0);
}

// Reads at a position, inside the file, at its end and past it, whatever
// the position before; and the open for reading that gives the length it
// found.
TEST_F(FileIoTest, ReadsAtAPositionAndTheMeasuredOpen) {
    Make("ten.bin", "0123456789");
    int32_t length = 0;
    const FileHandle handle = arj::OpenFileForReading(Engine("ten.bin").c_str(), &length);
    ASSERT_NE(handle, InvalidHandle);
    open_.push_back(handle);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(arj::WriteBytes("x", 1, handle), -1);
    const struct {
        int32_t Pos, Count;
        const char* Expected;  // nullptr: -1
    } reads[] = {{6, 3, "678"}, {0, 16, "0123456789"}, {9, 16, "9"}, {10, 16, ""},
                 {100, 4, ""},  {4, 0, ""},           {-1, 4, nullptr}, {2, -1, nullptr}};
    for (const auto& read : reads) {
        SCOPED_TRACE(testing::Message() << read.Pos << " " << read.Count);
        for (auto at : {arj::ReadBytesAt, arj::ReadSomeBytesAt}) {
            char buffer[16] = {};
            const int32_t got = at(handle, read.Pos, buffer, read.Count);
            if (read.Expected == nullptr) {
                EXPECT_EQ(got, -1);
            } else {
                EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), read.Expected);
            }
        }
    }

    Make("empty.bin", "");
    const FileHandle empty = arj::OpenFileForReading(Engine("empty.bin").c_str(), &length);
    ASSERT_NE(empty, InvalidHandle);
    open_.push_back(empty);
    EXPECT_EQ(length, 0);
    std::filesystem::create_directory(Native("sub"));
    for (const char* name : {"missing.bin", "sub"}) {
        length = 5;
        EXPECT_EQ(arj::OpenFileForReading(Engine(name).c_str(), &length), InvalidHandle) << name;
        EXPECT_EQ(length, -1) << name;
    }
}

TEST_F(FileIoTest, SeekTellAndLength) {
    Make("ten.bin", "0123456789");
    FileHandle handle = Open("ten.bin", "rb");
    ASSERT_NE(handle, InvalidHandle);
    EXPECT_EQ(arj::GetFileLength(handle), 10);

    struct Move {
        int32_t distance, origin, expected;
    };
    // Each move starts where the previous one left the position; failures
    // (-1) leave it unchanged.
    const Move moves[] = {
        {3, 0, 3},  {4, 1, 7},   {-2, 1, 5}, {0, 2, 10}, {-10, 2, 0}, {-1, 1, -1},
        {-1, 0, -1}, {-11, 2, -1}, {2, 3, -1}, {5, 7, -1}, {20, 0, 20}, {-25, 1, -1},
    };
    int32_t position = 0;
    for (const Move& move : moves) {
        SCOPED_TRACE(testing::Message() << move.distance << " from " << move.origin);
        EXPECT_EQ(arj::SeekFile(handle, move.distance, move.origin), move.expected);
        if (move.expected >= 0) position = move.expected;
        EXPECT_EQ(arj::TellFile(handle), position);
    }
    EXPECT_EQ(arj::SeekFile(handle, 6, 0), 6);
    char c = 0;
    EXPECT_EQ(arj::ReadBytes(&c, 1, handle), 1);
    EXPECT_EQ(c, '6');
    EXPECT_EQ(arj::GetFileLength(handle), 10);
    EXPECT_EQ(arj::TellFile(handle), 7);
}

TEST_F(FileIoTest, PositionsBeyondTwoGigabytesFail) {
    // A sparse file of 3 GiB: its size and its end are out of the 32-bit
    // signed range, and a seek there fails without moving the position.
    std::error_code error;
    Make("huge.bin", "");
    std::filesystem::resize_file(Native("huge.bin"), 3ull << 30, error);
    if (error) GTEST_SKIP() << "no sparse file of 3 GiB here";
    FileHandle handle = Open("huge.bin", "rb");
    ASSERT_NE(handle, InvalidHandle);
    EXPECT_EQ(arj::GetFileLength(handle), -1);
    EXPECT_EQ(arj::SeekFile(handle, 0, 2), -1);
    EXPECT_EQ(arj::TellFile(handle), 0);
    EXPECT_EQ(arj::SeekFile(handle, INT32_MAX, 0), INT32_MAX);
    EXPECT_EQ(arj::SeekFile(handle, 1, 1), -1);
    EXPECT_EQ(arj::TellFile(handle), INT32_MAX);
    EXPECT_EQ(arj::SeekFile(handle, -1, 2), -1);
    EXPECT_EQ(arj::TellFile(handle), INT32_MAX);
    EXPECT_EQ(arj::SeekFile(handle, -INT32_MAX, 2), 0x40000001);
}

TEST_F(FileIoTest, WritesGrowTheFileAndTruncateCutsAtThePosition) {
    FileHandle handle = Open("grow.bin", "wb");
    ASSERT_NE(handle, InvalidHandle);
    EXPECT_EQ(arj::WriteBytes("0123456789", 10, handle), 10);
    EXPECT_EQ(arj::WriteBytes("", 0, handle), 0);
    EXPECT_EQ(arj::GetFileLength(handle), 10);
    // A write past the end fills the gap with zeros.
    EXPECT_EQ(arj::SeekFile(handle, 12, 0), 12);
    EXPECT_EQ(arj::WriteBytes("Z", 1, handle), 1);
    EXPECT_EQ(arj::GetFileLength(handle), 13);
    EXPECT_EQ(arj::SeekFile(handle, 4, 0), 4);
    EXPECT_EQ(arj::TruncateFile(handle), 1);
    EXPECT_EQ(arj::GetFileLength(handle), 4);
    EXPECT_EQ(arj::TellFile(handle), 4);
    EXPECT_EQ(arj::FlushFile(handle), 1);
    EXPECT_TRUE(Close(handle));
    EXPECT_EQ(ReadWholeFile(Native("grow.bin")), Bytes("0123"));
    EXPECT_EQ(arj::CloseFile(InvalidHandle), 0);
}

#ifndef _WIN32
TEST_F(FileIoTest, FlushingSyncsTheFileItself) {
    FileHandle handle = Open("flushed.bin", "wb");
    ASSERT_NE(handle, InvalidHandle);
    EXPECT_EQ(arj::WriteBytes("kept", 4, handle), 4);
    const int before = FsyncCalls;
    EXPECT_EQ(arj::FlushFile(handle), 1);
    EXPECT_EQ(FsyncCalls - before, 1);
    struct stat synced, file;
    ASSERT_EQ(fstat(FsyncDescriptor, &synced), 0);
    ASSERT_EQ(stat(Native("flushed.bin").c_str(), &file), 0);
    EXPECT_EQ(synced.st_ino, file.st_ino);
    EXPECT_EQ(synced.st_dev, file.st_dev);
    EXPECT_TRUE(Close(handle));
}
#endif

TEST_F(FileIoTest, ReadOnlyFilesCanBeReadButNotWrittenOrDeleted) {
    Make("locked.bin", "locked");
    MakeReadOnly("locked.bin");
    EXPECT_EQ(Open("locked.bin", "wb"), InvalidHandle);
    EXPECT_EQ(Open("locked.bin", "v"), InvalidHandle);
    EXPECT_EQ(arj::DeletePath(Engine("locked.bin").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(Native("locked.bin")), Bytes("locked"));
    FileHandle reader = Open("locked.bin", "rb");
    ASSERT_NE(reader, InvalidHandle);
    EXPECT_TRUE(Close(reader));
}

TEST_F(FileIoTest, PathsThatAreNoFiles) {
    std::filesystem::create_directory(Native("sub"));
    EXPECT_EQ(Open("sub", "rb"), InvalidHandle);
    EXPECT_EQ(Open("sub", "wb"), InvalidHandle);
    EXPECT_EQ(arj::DeletePath(Engine("sub").c_str()), 0);
    EXPECT_EQ(arj::OpenFile(nullptr, "rb"), InvalidHandle);
#ifdef _WIN32
    // Wildcards are no part of a Windows file name.
    EXPECT_EQ(Open("a*.bin", "wb"), InvalidHandle);
    EXPECT_EQ(Open("a?.bin", "wb"), InvalidHandle);
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"sub"});
#else
    // A posix name holds them as it holds any character but '/'.
    for (const char* name : {"a*.bin", "a?.bin"}) {
        const FileHandle file = Open(name, "wb");
        EXPECT_NE(file, InvalidHandle) << name;
        if (file != InvalidHandle) {
            EXPECT_TRUE(Close(file));
        }
    }
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"a*.bin", "a?.bin", "sub"}));
#endif
    // Longer than the 259 characters of an engine path.
    std::string tooLong = Engine(std::string(300, 'n'));
    EXPECT_EQ(arj::OpenFile(tooLong.c_str(), "wb"), InvalidHandle);
}

TEST_F(FileIoTest, DeleteRemovesFiles) {
    Make("gone.bin", "x");
    EXPECT_NE(arj::DeletePath(Engine("gone.bin").c_str()), 0);
    EXPECT_FALSE(FileExists(Native("gone.bin")));
    EXPECT_EQ(arj::DeletePath(Engine("gone.bin").c_str()), 0);
    EXPECT_EQ(arj::DeletePath(nullptr), 0);
}

TEST_F(FileIoTest, RenameNeverReplacesTheTarget) {
    Make("from.bin", "from");
    Make("to.bin", "to");
    EXPECT_EQ(arj::RenamePath(Engine("from.bin").c_str(), Engine("to.bin").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(Native("from.bin")), Bytes("from"));
    EXPECT_EQ(ReadWholeFile(Native("to.bin")), Bytes("to"));

    EXPECT_EQ(arj::RenamePath(Engine("from.bin").c_str(), Engine("new.bin").c_str()), 1);
    EXPECT_FALSE(FileExists(Native("from.bin")));
    EXPECT_EQ(ReadWholeFile(Native("new.bin")), Bytes("from"));
    EXPECT_EQ(arj::RenamePath(Engine("missing.bin").c_str(), Engine("other.bin").c_str()), 0);
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"new.bin", "to.bin"}));
}

// The one rename that replaces: the target names its old file or the new
// one, never nothing, and what Windows refuses is refused on both backends.
TEST_F(FileIoTest, ReplaceFileAtomicallyTakesTheTargetsName) {
    Make("new.bin", "new");
    Make("old.bin", "old");
    EXPECT_EQ(arj::ReplaceFileAtomically(Engine("new.bin").c_str(), Engine("old.bin").c_str()), 1);
    EXPECT_EQ(ReadWholeFile(Native("old.bin")), Bytes("new"));
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"old.bin"});
    // A missing target is made.
    EXPECT_EQ(arj::ReplaceFileAtomically(Engine("old.bin").c_str(), Engine("fresh.bin").c_str()), 1);
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"fresh.bin"});

    Make("from.bin", "from");
    Make("readonly.bin", "kept");
    ASSERT_EQ(arj::SetAttributes(Engine("readonly.bin").c_str(), arj::AttrReadOnly), 0u);
    EXPECT_EQ(arj::ReplaceFileAtomically(Engine("from.bin").c_str(), Engine("readonly.bin").c_str()), 0);
    ASSERT_EQ(arj::SetAttributes(Engine("readonly.bin").c_str(), arj::AttrArchive), 0u);
    const arj::FileHandle open = arj::OpenFile(Engine("fresh.bin").c_str(), "rb");
    ASSERT_NE(open, InvalidHandle);
    EXPECT_EQ(arj::ReplaceFileAtomically(Engine("from.bin").c_str(), Engine("fresh.bin").c_str()), 0);
    EXPECT_EQ(arj::ReplaceFileAtomically(Engine("fresh.bin").c_str(), Engine("other.bin").c_str()), 0);
    EXPECT_EQ(arj::CloseFile(open), 1);
    ASSERT_TRUE(arj::CreateSingleDirectory(Engine("sub").c_str()));
    EXPECT_EQ(arj::ReplaceFileAtomically(Engine("from.bin").c_str(), Engine("sub").c_str()), 0);
    EXPECT_EQ(arj::ReplaceFileAtomically(Engine("missing.bin").c_str(), Engine("from.bin").c_str()), 0);
    EXPECT_EQ(ReadWholeFile(Native("from.bin")), Bytes("from"));
    EXPECT_EQ(ReadWholeFile(Native("readonly.bin")), Bytes("kept"));
    EXPECT_EQ(ReadWholeFile(Native("fresh.bin")), Bytes("new"));
}

}  // namespace
