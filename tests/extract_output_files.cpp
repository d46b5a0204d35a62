// How extraction writes its files: under a temporary name beside the file,
// renamed into place once complete, so that a run stopped anywhere leaves no
// part of a file under its name; what an interrupted run left is removed by
// the next one only when it is provably the engine's own; and a folder
// swapped for a link once the path was looked at redirects nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "arjengine.h"
#include "platform/crc32.h"
#include "platform/fault_injection.h"
#include "platform/file_attributes.h"
#include "platform/file_system.h"
#include "platform/file_io.h"
#include "platform/output_folder.h"
#include "platform/paths.h"
#include "support/arj_builder.h"
#include "support/file_links.h"
#include "support/test_files.h"

using arjtest::Bytes;
using arjtest::EntrySpec;
using arjtest::Stored;

namespace {

#ifdef _WIN32
constexpr bool Windows = true;
#else
constexpr bool Windows = false;
#endif

Bytes Pattern(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return data;
}

// The temporary name extraction writes name under first.
std::string TempNameOf(const std::string& name) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X.$XT", arj::Crc32Of(name.data(), name.size()));
    return text;
}

class OutputFiles : public ::testing::Test {
protected:
    void TearDown() override {
        arj::fault::Reset();
        DoneArcFile();
    }
    void Build(const std::vector<EntrySpec>& entries) {
        ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("a.arj"), arjtest::MakeArchive(entries)));
    }
    // Attaches archive (in work) for an extraction into folder with the
    // stored paths; the host's callbacks go in before ExtractAll.
    void Attach(const std::string& archive, const arjtest::TempDir& folder, bool overwriteAll, bool keepBroken) {
        InitArcFile(work.EngineFile(archive).c_str());
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.PathMode = 2;
        record.OverwriteAll = overwriteAll ? 1 : 0;
        record.KeepBrokenFiles = keepBroken ? 1 : 0;
        arj::CopyString(record.OutputDir, (folder.Engine() + "\\").c_str(), sizeof record.OutputDir);
        SetDecompExtraFeatures(&record);
    }
    // Extracts every entry of the archive attached and detaches it: the status.
    static uint32_t ExtractAll() {
        FileMaskList all = {nullptr, nullptr};
        ExtractFileMaskListArc(&all);
        const uint32_t status = GetArchiveStatus();
        DoneArcFile();
        return status;
    }
    // Extracts every entry into out (replacing without a question).
    uint32_t Extract() {
        Attach("a.arj", out, true, false);
        return ExtractAll();
    }
    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& item : std::filesystem::directory_iterator(out.NativeFile(folder), error))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    arjtest::TempDir work, out;
};

// A run that dies anywhere inside a file (the process gone: nothing it asks
// for reaches the disk any more) leaves at most its temporary file; the next
// run removes that and puts the file in place.
TEST_F(OutputFiles, AKilledRunLeavesNoFileUnderItsNameAndTheNextCleansUp) {
    const Bytes big = Pattern(300000);  // several chunks of the stored copy
    Build({Stored("sub/big.bin", big)});
    const struct {
        const char* what;
        arj::FaultSite site;
        int64_t nth;
    } kills[] = {
        {"in the first write", arj::FaultSite::Write, 1},
        {"in the last write", arj::FaultSite::Write, 2},
        {"renaming it into place", arj::FaultSite::Rename, 1},
    };
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.what);
        arj::fault::KillAt(kill.site, kill.nth);
        EXPECT_NE(Extract(), 0u);
        arj::fault::Reset();
        EXPECT_EQ(Names("sub"), std::vector<std::string>{TempNameOf("big.bin")});
        ASSERT_EQ(Extract(), 0u);
        // Windows takes the mark off through the handle, before the rename:
        // a file complete but not yet renamed is not provably unfinished.
        const bool stays = kill.site == arj::FaultSite::Rename && Windows;
        std::vector<std::string> expected = {"big.bin"};
        if (stays) expected.insert(expected.begin(), TempNameOf("big.bin"));
        EXPECT_EQ(Names("sub"), expected);
        std::remove(out.NativeFile("sub/" + TempNameOf("big.bin")).c_str());
        EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile("sub/big.bin")), big);
        ASSERT_EQ(std::remove(out.NativeFile("sub/big.bin").c_str()), 0);
    }
}

// A file under the temporary name is removed only when it carries the mark
// of an unfinished file, has one name and nothing has it open; anything else
// stays as it is, and the file goes under the next temporary name.
TEST_F(OutputFiles, OnlyTheEnginesOwnAbandonedFileIsRemoved) {
    const Bytes data = Pattern(1000);
    Build({Stored("f.bin", data)});
    const std::string temp = TempNameOf("f.bin");
    const std::string tempPath = out.EngineFile(temp);
    enum class Leftover { Marked, Unmarked, MarkedAndOpen, MarkedWithTwoNames };
    const struct {
        const char* what;
        Leftover leftover;
        bool removed;
    } cases[] = {
        {"left unfinished", Leftover::Marked, true},
        {"a file of that name without the mark", Leftover::Unmarked, false},
        {"one being written", Leftover::MarkedAndOpen, false},
        {"one with a second name", Leftover::MarkedWithTwoNames, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const arj::FileHandle handle = arj::CreateNewFile(tempPath.c_str());
        ASSERT_NE(handle, arj::InvalidHandle);
        ASSERT_EQ(arj::WriteBytes("left", 4, handle), 4);
        if (c.leftover != Leftover::Unmarked) {
            ASSERT_EQ(arj::MarkUnfinished(handle, temp.c_str()), 0);
        }
        if (c.leftover != Leftover::MarkedAndOpen) arj::CloseFile(handle);
        if (c.leftover == Leftover::MarkedWithTwoNames) {
#ifdef _WIN32
            ASSERT_TRUE(CreateHardLinkA(work.NativeFile("other").c_str(), out.NativeFile(temp).c_str(), nullptr));
#else
            ASSERT_EQ(link(out.NativeFile(temp).c_str(), work.NativeFile("other").c_str()), 0);
#endif
        }
        ASSERT_EQ(Extract(), 0u);
        if (c.leftover == Leftover::MarkedAndOpen) arj::CloseFile(handle);
        EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile("f.bin")), data);
        std::vector<std::string> expected = {"f.bin"};
        if (!c.removed) expected.insert(expected.begin(), temp);  // digits sort before letters
        EXPECT_EQ(Names(""), expected);
        if (!c.removed) {
            EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile(temp)), (Bytes{'l', 'e', 'f', 't'}));
        }
        std::remove(out.NativeFile(temp).c_str());
        std::remove(out.NativeFile("f.bin").c_str());
        std::remove(work.NativeFile("other").c_str());
    }
}

// A file whose folder leaves no room for a temporary name beside it (its
// path is the longest there is) is made under its own name, as before.
TEST_F(OutputFiles, AFileWithoutRoomForATemporaryNameIsStillExtracted) {
    const std::string prefix = out.Engine() + "\\";
    std::string folder;
    while (prefix.size() + folder.size() + 100 + 2 < arj::MaxPathLength) folder += std::string(99, 'd') + "/";
    folder += std::string(arj::MaxPathLength - prefix.size() - folder.size() - 2, 'e');
    ASSERT_EQ(prefix.size() + folder.size() + 2, arj::MaxPathLength);
    const Bytes data = Pattern(500);
    Build({Stored(folder + "/f", data)});
    ASSERT_EQ(Extract(), 0u);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"f"});
    EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile(folder + "/f")), data);
}

// A broken file the host asked to keep is kept under its own name, without
// the mark; a finished file carries none either.
TEST_F(OutputFiles, AKeptBrokenFileGoesUnderItsName) {
    EntrySpec broken = Stored("broken.bin", Pattern(5000));
    broken.Method = 1;  // stored bytes are no valid compressed stream
    Build({Stored("good.bin", Pattern(100)), broken});
    Attach("a.arj", out, false, true);
    const uint32_t status = ExtractAll();
    EXPECT_NE(status, 0u);
    EXPECT_EQ(Names(""), (std::vector<std::string>{"broken.bin", "good.bin"}));
    arj::OutputFolder folder;
    ASSERT_EQ(arj::OpenOutputFolder((out.Engine() + "\\").c_str(), out.Engine().size() + 1, false, &folder),
              arj::FolderOpening::Opened);
    // Renamed to a temporary name again, neither is taken for an abandoned one.
    for (const char* name : {"broken.bin", "good.bin"}) {
        ASSERT_EQ(arj::RenameInFolder(folder, name, TempNameOf(name).c_str(), false), 1) << name;
        EXPECT_EQ(arj::RemoveAbandonedFile(folder, TempNameOf(name).c_str()), 0) << name;
    }
    arj::CloseOutputFolder(&folder);
}

// Another process swaps an already looked-at folder for a link to a folder
// outside, just before the engine opens it or just after: nothing is written
// outside.  Before, the link is met and the run ends (StatusLinkInPath);
// after, the file goes into the folder the engine holds (on Windows the swap
// itself is refused, as the folder is held).
struct Swap {
    std::string folder, moved, target;
    bool done = false;
};

void SwapFolder(void* context) {
    auto* swap = static_cast<Swap*>(context);
    if (swap->done) return;
    swap->done = true;
#ifdef _WIN32
    // Wine makes no links of its own: the Linux side does, as the other
    // process would.
    if (!MoveFileA(swap->folder.c_str(), swap->moved.c_str())) return;
    arjtest::RunUnixCommand("ln -s " + arjtest::UnixPathOf(swap->target) + " " + arjtest::UnixPathOf(swap->folder), swap->moved + ".done");
#else
    if (rename(swap->folder.c_str(), swap->moved.c_str()) != 0) return;
    symlink(swap->target.c_str(), swap->folder.c_str());
#endif
}

TEST_F(OutputFiles, AFolderSwappedForALinkRedirectsNothing) {
    const Bytes data = Pattern(2000);
    Build({Stored("d/a.bin", data)});
    for (const auto point : {arj::fault::HookPoint::OutputPathChecked, arj::fault::HookPoint::OutputFolderOpened}) {
        const bool beforeOpen = point == arj::fault::HookPoint::OutputPathChecked;
        SCOPED_TRACE(beforeOpen ? "before the folder is opened" : "once it is open");
        arjtest::TempDir outside, moved;
        Swap swap;
        swap.folder = out.NativeFile("d");
        swap.moved = moved.NativeFile("d");
        swap.target = outside.Native();
        ASSERT_TRUE(std::filesystem::create_directory(swap.folder));
        arj::fault::SetHook(point, SwapFolder, &swap);
        const uint32_t status = Extract();
        arj::fault::Reset();
        EXPECT_TRUE(swap.done);
        EXPECT_EQ(outside.List(), std::vector<std::string>{});
        const bool swapped = arjtest::FileExists(moved.NativeFile("d")) || arjtest::DirectoryExists(moved.NativeFile("d"));
        if (beforeOpen) {
            EXPECT_TRUE(swapped);
            EXPECT_EQ(status, static_cast<uint32_t>(StatusLinkInPath));
        } else {
            EXPECT_EQ(status, 0u);
            // Where the folder the engine opened is now.
            EXPECT_EQ(arjtest::ReadWholeFile((swapped ? moved : out).NativeFile("d/a.bin")), data);
        }
#ifdef _WIN32
        arjtest::RunUnixCommand("rm -rf " + arjtest::UnixPathOf(swap.folder), swap.moved + ".done");
#else
        std::error_code error;
        std::filesystem::remove(swap.folder, error);  // the link, or the folder the swap left
        std::filesystem::remove_all(swap.folder, error);
#endif
    }
}

// The same swap while the host is asked whether to replace a read-only file
// there: the yes answer makes the file writable in the folder the engine
// opens, never through the link, so what the link leads to stays as it was.
int32_t ARJCALLBACK SwapAndReplace(void* user, const FindDataRecord*, const FindDataRecord*) {
    SwapFolder(user);
    return 0;
}

TEST_F(OutputFiles, AFolderSwappedWhileTheHostIsAskedRedirectsNothing) {
    Build({Stored("d/f.txt", Pattern(100))});
    arjtest::TempDir outside, moved;
    Swap swap;
    swap.folder = out.NativeFile("d");
    swap.moved = moved.NativeFile("d");
    swap.target = outside.Native();
    ASSERT_TRUE(std::filesystem::create_directory(swap.folder));
    for (const arjtest::TempDir* dir : {&out, &outside}) {
        const std::string file = dir == &out ? "d/f.txt" : "f.txt";
        ASSERT_TRUE(arjtest::WriteWholeFile(dir->NativeFile(file), "old", 3));
        ASSERT_EQ(arj::SetAttributes(dir->EngineFile(file).c_str(), arj::AttrReadOnly), 0u);
    }
    Attach("a.arj", out, false, false);
    SetOkToReplaceProc(&swap, SwapAndReplace);
    const uint32_t status = ExtractAll();
    EXPECT_TRUE(swap.done);
    EXPECT_EQ(status, static_cast<uint32_t>(StatusLinkInPath));
    EXPECT_EQ(outside.List(), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(arjtest::ReadWholeFile(outside.NativeFile("f.txt")), (Bytes{'o', 'l', 'd'}));
    EXPECT_NE(arj::GetAttributes(outside.EngineFile("f.txt").c_str()) & arj::AttrReadOnly, 0u);
    for (const arjtest::TempDir* dir : {&moved, &outside}) {
        const std::string file = dir == &moved ? "d/f.txt" : "f.txt";
        arj::SetAttributes(dir->EngineFile(file).c_str(), arj::AttrArchive);
    }
#ifdef _WIN32
    arjtest::RunUnixCommand("rm -f " + arjtest::UnixPathOf(swap.folder), swap.moved + ".done");
#else
    unlink(swap.folder.c_str());
#endif
}

// The folders of one run are reached from the deepest one the last file's
// folder shares with them (down, up and across); a folder swapped for a link
// while the host's code runs between two files of it is still met as a link
// there, and nothing reaches the folder it leads to.
struct SwapBefore {
    Swap swap;
    std::string trigger;  // the destination's last part that makes the swap
};

void ARJCALLBACK SwapBeforeFile(void* user, const char*, const char* destination) {
    auto* before = static_cast<SwapBefore*>(user);
    const std::string path = destination;
    if (path.size() >= before->trigger.size() &&
        path.compare(path.size() - before->trigger.size(), before->trigger.size(), before->trigger) == 0)
        SwapFolder(&before->swap);
}

TEST_F(OutputFiles, FilesGoIntoTheirFoldersInAnyOrderAndALinkSwappedInBetweenIsMet) {
    const std::vector<std::string> names = {"p/q/r/1.bin", "p/2.bin", "p/q/3.bin", "s/4.bin", "p/q/r/5.bin", "p/q/6.bin", "p/qq/7.bin"};
    std::vector<EntrySpec> entries;
    for (size_t i = 0; i < names.size(); ++i) entries.push_back(Stored(names[i], Pattern(100 + i)));
    Build(entries);
    ASSERT_EQ(Extract(), 0u);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile(names[i])), Pattern(100 + i));
    EXPECT_EQ(Names("p"), (std::vector<std::string>{"2.bin", "q", "qq"}));
    EXPECT_EQ(Names("p/q"), (std::vector<std::string>{"3.bin", "6.bin", "r"}));
    EXPECT_EQ(Names("p/q/r"), (std::vector<std::string>{"1.bin", "5.bin"}));

    Build({Stored("p/q/r/1.bin", Pattern(10)), Stored("p/q/3.bin", Pattern(11)), Stored("p/q/r/5.bin", Pattern(12))});
    arjtest::TempDir fresh, outside, moved;
    SwapBefore before;
    before.swap.folder = fresh.NativeFile("p");
    before.swap.moved = moved.NativeFile("p");
    before.swap.target = outside.Native();
    before.trigger = "5.bin";
    Attach("a.arj", fresh, false, false);
    SetSetFileNameProc(&before, SwapBeforeFile);
    const uint32_t status = ExtractAll();
    EXPECT_TRUE(before.swap.done);
    EXPECT_EQ(status, static_cast<uint32_t>(StatusLinkInPath));
    EXPECT_EQ(outside.List(), std::vector<std::string>{});
    EXPECT_EQ(arjtest::ReadWholeFile(moved.NativeFile("p/q/r/1.bin")), Pattern(10));
    EXPECT_EQ(arjtest::ReadWholeFile(moved.NativeFile("p/q/3.bin")), Pattern(11));
    EXPECT_FALSE(arjtest::FileExists(moved.NativeFile("p/q/r/5.bin")));
#ifdef _WIN32
    arjtest::RunUnixCommand("rm -f " + arjtest::UnixPathOf(before.swap.folder), before.swap.moved + ".done");
#else
    unlink(before.swap.folder.c_str());
#endif
}

}  // namespace

namespace {

// The output limit: an entry that would take the run past it ends the run
// with StatusOutputLimit and leaves nothing of itself, whether its size
// shows that at once or it is a file split over volumes whose next piece
// would go past; the files before it stay.
TEST_F(OutputFiles, TheOutputLimitEndsTheRunAndLeavesNothingPartial) {
    const Bytes a = Pattern(3000), b = Pattern(5000), c = Pattern(7000);
    EntrySpec claim = Stored("claim.bin", Pattern(100));
    claim.OriginalSize = 3000000000u;  // a header that claims far more than its data
    const struct {
        const char* what;
        std::vector<EntrySpec> entries;
        uint64_t limit;
        uint32_t status;
        std::vector<std::string> files;
    } cases[] = {
        {"below the first file", {Stored("a.bin", a), Stored("b.bin", b)}, 2999, StatusOutputLimit, {}},
        {"the first two files exactly", {Stored("a.bin", a), Stored("b.bin", b), Stored("c.bin", c)}, 8000,
         StatusOutputLimit, {"a.bin", "b.bin"}},
        {"room for every file", {Stored("a.bin", a), Stored("b.bin", b)}, 8000, StatusOk, {"a.bin", "b.bin"}},
        {"no limit", {Stored("a.bin", a), Stored("b.bin", b)}, 0, StatusOk, {"a.bin", "b.bin"}},
        {"a claimed size past it", {Stored("a.bin", a), claim}, 1u << 20, StatusOutputLimit, {"a.bin"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        Build(t.entries);
        SetOutputLimitArc(static_cast<uint32_t>(t.limit), static_cast<uint32_t>(t.limit >> 32));
        EXPECT_EQ(Extract(), t.status);
        EXPECT_EQ(Names(""), t.files);
        for (const std::string& name : Names("")) std::remove(out.NativeFile(name).c_str());
    }
    // A test writes nothing and is not limited.
    Build({Stored("a.bin", a), Stored("b.bin", b)});
    SetOutputLimitArc(1, 0);
    InitArcFile(work.EngineFile("a.arj").c_str());
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();

    // alice29.txt begins in vol.arj with its first 105,312 bytes and ends
    // in vol.a01: the file in progress is removed at the second piece.
    for (const char* volume : {"vol.arj", "vol.a01", "vol.a02"})
        ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile(volume),
                                            arjtest::ReadWholeFile(arjtest::DataFile(std::string("fixtures/archives/") + volume))));
    SetOutputLimitArc(120000, 0);
    Attach("vol.arj", out, false, true);  // a file cut at the limit is never kept
    const uint32_t status = ExtractAll();
    EXPECT_EQ(status, static_cast<uint32_t>(StatusOutputLimit));
    EXPECT_EQ(Names(""), std::vector<std::string>{});
    SetOutputLimitArc(0, 0);
}

}  // namespace
