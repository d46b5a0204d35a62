// Building self-extracting programs through the sibling library: from the
// attached archive (CreateExeArc) and from an add list, in one file or in
// volumes, with our library and with broken variants of it.
#include <cctype>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "sfx/sfx_block.h"
#include "sfx/sfx_build.h"
#include "sfx/sibling_library.h"
#include "sfx_harness.h"

namespace {

// What a first volume holds of the archive behind the stub at least, as the
// volume writer of VkVod40.vkl requires.
constexpr size_t MinArchivePart = 1024;
}  // namespace

using sfxtest::Bytes;
using sfxtest::OptionsFor;

namespace {

// The bytes of an attached archive test clean and extract to the entries of
// the source.
void ExpectTestsAndExtracts(const std::string& archive) {
    InitArcFile(archive.c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    arjtest::TempDir out;
    DecompExtraFeatures decomp = {};
    decomp.PathMode = 1;
    SetDecompExtraFeatures(&decomp);
    SetOutputPath(out.Engine().c_str());
    FileMaskList masks;
    InitFileMaskList(&masks);
    AppendFileMask("*.*", &masks);
    ExtractFileMaskListArc(&masks);
    DoneFileMaskList(&masks);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    for (const arjtest::EntrySpec& entry : sfxtest::SourceEntries()) {
        if (entry.FileType == 3) {
            EXPECT_TRUE(arjtest::DirectoryExists(out.NativeFile(entry.Name))) << entry.Name;
            continue;
        }
        EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile(entry.Name)), entry.Data) << entry.Name;
    }
}

// The finished file against the stub and the archive behind it: the stub's
// bytes unchanged but for a completed block, then the archive byte for byte.
void ExpectStubThenArchive(const Bytes& built, const Bytes& stub, const Bytes& archive, bool hasBlock,
                           uint32_t entryCount) {
    ASSERT_EQ(built.size(), stub.size() + archive.size());
    EXPECT_TRUE(Bytes(built.begin() + stub.size(), built.end()) == archive);
    if (!hasBlock) {
        EXPECT_TRUE(Bytes(built.begin(), built.begin() + stub.size()) == stub);
        return;
    }
    const size_t blockEnd = stub.size() - arj::SfxTrailingLength;
    const size_t blockStart = blockEnd - arj::SfxBlockLength;
    EXPECT_TRUE(Bytes(built.begin(), built.begin() + blockStart) == Bytes(stub.begin(), stub.begin() + blockStart));
    EXPECT_TRUE(Bytes(built.begin() + blockEnd, built.begin() + stub.size()) ==
                Bytes(stub.begin() + blockEnd, stub.end()));
    EXPECT_FALSE(Bytes(built.begin() + blockStart, built.begin() + blockEnd) ==
                 Bytes(stub.begin() + blockStart, stub.begin() + blockEnd));
    arj::SfxBlockValues values{};
    EXPECT_EQ(arj::CheckSfxBlock(built.data(), built.size(), blockEnd, &values), arj::SfxBlockGood);
    EXPECT_EQ(values.EntryCount, entryCount);
    EXPECT_EQ(values.RecordedLength, built.size() - arj::SfxTrailingLength);
}

struct StubCase {
    int32_t Kind, Variant;
    bool HasBlock;
};
const StubCase StubCases[] = {{0, 0, false}, {2, 1, false}, {1, 3, false}, {2, 3, true}, {3, -1, true}};

class FromArchive : public sfxtest::SfxTest {};

TEST_F(FromArchive, OneFileIsTheStubThenTheSourceByteForByte) {
    for (const StubCase& c : StubCases) {
        SCOPED_TRACE("kind " + std::to_string(c.Kind) + " variant " + std::to_string(c.Variant));
        const Bytes stub = sfxtest::StubFor(c.Kind, c.Variant);
        AttachSource();
        arj::fault::Reset();
        const SfxOptions options = OptionsFor(c.Kind, c.Variant);
        CreateExeArc(dir.EngineFile("setup.exe").c_str(), &options);
        ASSERT_EQ(GetArchiveStatus(), 0u);
        EXPECT_EQ(arj::fault::ModulesLoaded(), 1);
        EXPECT_EQ(arj::fault::ModulesReleased(), 1);
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"setup.exe", "source.arj"}));
        EXPECT_TRUE(arjtest::ReadWholeFile(SourceNative()) == source);
        const Bytes built = arjtest::ReadWholeFile(dir.NativeFile("setup.exe"));
        ExpectStubThenArchive(built, stub, source, c.HasBlock, 3);
        ExpectTestsAndExtracts(dir.EngineFile("setup.exe"));
        DoneArcFile();
        std::remove(dir.NativeFile("setup.exe").c_str());
    }
}

TEST_F(FromArchive, ExePathNamingTheSourceIsRefused) {
    AttachSource();
    const SfxOptions options = OptionsFor(2, 3);
    CreateExeArc(SourceEngine().c_str(), &options);
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusFileError));
    EXPECT_TRUE(arjtest::ReadWholeFile(SourceNative()) == source);
    EXPECT_EQ(arj::fault::ModulesLoaded(), 0);
}

// The broken libraries, on both ways in: the status, nothing left beside the
// source (not even the part of a stub a library wrote before it failed),
// the library released whenever it was loaded.
struct BrokenCase {
    const char* Variant;  // "" for an empty folder
    uint32_t Status;
};
const BrokenCase BrokenCases[] = {
    {"", StatusNotFound}, {"no-resize", StatusLibraryIncomplete}, {"head-0", StatusFileError},
    {"head-7", StatusStubRefused}, {"head-0-written", StatusFileError}};

TEST_F(FromArchive, BrokenSiblingLibrariesLeaveNothing) {
    for (const BrokenCase& c : BrokenCases) {
        SCOPED_TRACE(c.Variant);
        arjtest::TempDir empty;
        AttachSource();
        arj::SetSiblingFolder(c.Variant[0] ? sfxtest::VariantFolder(c.Variant).c_str() : empty.Engine().c_str());
        arj::fault::Reset();
        const SfxOptions options = OptionsFor(2, 3);
        CreateExeArc(dir.EngineFile("setup.exe").c_str(), &options);
        EXPECT_EQ(GetArchiveStatus(), c.Status);
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"source.arj"}));
        EXPECT_TRUE(arjtest::ReadWholeFile(SourceNative()) == source);
        EXPECT_EQ(arj::fault::ModulesLoaded(), c.Variant[0] ? 1 : 0);
        EXPECT_EQ(arj::fault::ModulesReleased(), arj::fault::ModulesLoaded());
        DoneArcFile();
    }
}

TEST_F(FromArchive, VolumesJoinToTheOneFileResult) {
    AttachSource();
    const SfxOptions one = OptionsFor(2, 3);
    CreateExeArc(dir.EngineFile("one.exe").c_str(), &one);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    const Bytes whole = arjtest::ReadWholeFile(dir.NativeFile("one.exe"));

    AttachSource();
    // The smallest size the stub allows.
    const uint32_t volumeSize = static_cast<uint32_t>(sfxtest::StubFor(2, 3).size() + MinArchivePart);
    ASSERT_EQ((whole.size() + volumeSize - 1) / volumeSize, 3u);
    const SfxOptions split = OptionsFor(2, 3, volumeSize);
    CreateExeArc(dir.EngineFile("setup.exe").c_str(), &split);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    int volumes = 0;
    EXPECT_TRUE(arjtest::JoinVolumes(dir.NativeFile("setup.exe"), &volumes) == whole);
    EXPECT_EQ(volumes, 3);
    EXPECT_EQ(arjtest::ReadWholeFile(dir.NativeFile("setup.exe")).size(), volumeSize);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"one.exe", "setup.e01", "setup.e02", "setup.exe", "source.arj"}));
}

// The host's SfxProgressProc goes to the sibling library with its user
// pointer: it hears of every byte written, in one file or in volumes, up to
// 100%, and an answer of 0 cancels, leaving only the source.
TEST_F(FromArchive, TheHostsSfxProgressReachesTheLibrary) {
    struct Heard {
        std::vector<int32_t> Percents;
        int64_t Bytes = 0;
        size_t CancelAt = SIZE_MAX;
    };
    const auto record = [](void* user, int32_t percent, int32_t bytes) -> int32_t {
        auto* heard = static_cast<Heard*>(user);
        heard->Percents.push_back(percent);
        heard->Bytes += bytes;
        return heard->Percents.size() - 1 == heard->CancelAt ? 0 : 1;
    };
    const uint32_t volumeSize = static_cast<uint32_t>(sfxtest::StubFor(2, 3).size() + MinArchivePart);
    for (const uint32_t size : {0u, volumeSize}) {
        SCOPED_TRACE(size == 0 ? "one file" : "volumes");
        AttachSource();
        Heard heard;
        SetSetSfxProgressProc(&heard, record);
        const SfxOptions options = OptionsFor(2, 3, size);
        CreateExeArc(dir.EngineFile("setup.exe").c_str(), &options);
        ASSERT_EQ(GetArchiveStatus(), 0u);
        int volumes = 0;
        const Bytes built = arjtest::JoinVolumes(dir.NativeFile("setup.exe"), &volumes);
        EXPECT_EQ(heard.Bytes, static_cast<int64_t>(built.size()));
        ASSERT_FALSE(heard.Percents.empty());
        EXPECT_TRUE(std::is_sorted(heard.Percents.begin(), heard.Percents.end()));
        EXPECT_EQ(heard.Percents.back(), 100);
        DoneArcFile();
        for (const std::string& name : dir.List())
            if (name != "source.arj") std::remove(dir.NativeFile(name).c_str());

        AttachSource();
        Heard cancelling;
        cancelling.CancelAt = 0;
        SetSetSfxProgressProc(&cancelling, record);
        CreateExeArc(dir.EngineFile("setup.exe").c_str(), &options);
        EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusCancelled));
        EXPECT_EQ(cancelling.Percents.size(), 1u);
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"source.arj"}));
        DoneArcFile();
    }
    SetSetSfxProgressProc(nullptr, nullptr);
}

// The first volume must hold the whole stub and MinArchivePart of the
// archive: a smaller size is refused once the stub is known, leaving nothing
// but the source, the library released.  4 is refused too: the sizes 1 to 13
// are presets only in the compression record the host passes with
// SetCompExtraFeatures, here they are bytes.
TEST_F(FromArchive, VolumeSizeTooSmallForTheStubIsRefused) {
    const uint32_t smallest = static_cast<uint32_t>(sfxtest::StubFor(2, 3).size() + MinArchivePart);
    const struct {
        uint32_t Size;
        bool Refused;
    } cases[] = {{4, true}, {1024, true}, {smallest - 1, true}, {smallest, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Size);
        AttachSource();
        arj::fault::Reset();
        const SfxOptions options = OptionsFor(2, 3, c.Size);
        CreateExeArc(dir.EngineFile("setup.exe").c_str(), &options);
        EXPECT_EQ(arj::fault::ModulesLoaded(), 1);
        EXPECT_EQ(arj::fault::ModulesReleased(), 1);
        EXPECT_TRUE(arjtest::ReadWholeFile(SourceNative()) == source);
        if (c.Refused) {
            EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusVolumeTooSmall));
            EXPECT_EQ(dir.List(), (std::vector<std::string>{"source.arj"}));
        } else {
            ASSERT_EQ(GetArchiveStatus(), 0u);
            EXPECT_EQ(arjtest::ReadWholeFile(dir.NativeFile("setup.exe")).size(), c.Size);
            int volumes = 0;
            EXPECT_EQ(arjtest::JoinVolumes(dir.NativeFile("setup.exe"), &volumes).size(),
                      sfxtest::StubFor(2, 3).size() + source.size());
            EXPECT_GT(volumes, 1);
        }
        DoneArcFile();
        for (const std::string& name : dir.List())
            if (name != "source.arj") std::remove(dir.NativeFile(name).c_str());
    }
}

// The program carries its archive whole, so an archive whose walk does not
// reach its end marker is refused as a rewrite refuses it, before the library
// is loaded, with nothing written.
TEST_F(FromArchive, CutOrDamagedSourceIsRefused) {
    const Bytes whole = arjtest::MakeArchive(sfxtest::SourceEntries(), "source comment");
    Bytes damaged = whole;
    const std::string last = "docs/big.bin";
    const auto name = std::search(damaged.begin(), damaged.end(), last.begin(), last.end());
    ASSERT_NE(name, damaged.end());
    *name ^= 0x01;  // the header's CRC no longer matches
    const struct {
        const char* What;
        Bytes Archive;
        uint32_t Status;
    } cases[] = {
        {"damaged header", damaged, StatusArchiveDamaged},
        {"no end marker", Bytes(whole.begin(), whole.end() - 4), StatusArchiveTruncated},
        {"data cut", Bytes(whole.begin(), whole.end() - 1000), StatusArchiveTruncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(arjtest::WriteWholeFile(SourceNative(), c.Archive));
        InitArcFile(SourceEngine().c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
        arj::fault::Reset();
        const SfxOptions options = OptionsFor(2, 3);
        CreateExeArc(dir.EngineFile("setup.exe").c_str(), &options);
        EXPECT_EQ(GetArchiveStatus(), c.Status);
        EXPECT_EQ(arj::fault::ModulesLoaded(), 0);
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"source.arj"}));
        EXPECT_TRUE(arjtest::ReadWholeFile(SourceNative()) == c.Archive);
        DoneArcFile();
    }
}

// ---- From an add list ----------------------------------------------------------

class FromList : public sfxtest::SfxTest {
protected:
    // Writes the source files and prepares a new archive at target whose
    // compression options ask for a self-extracting program.
    void Prepare(const std::string& target, int32_t kind, int32_t variant, uint32_t volumeSize = 0) {
        for (const arjtest::EntrySpec& entry : sfxtest::SourceEntries()) {
            if (entry.FileType == 3) continue;
            arjtest::WriteWholeFile(files.NativeFile(entry.Name.substr(entry.Name.find('/') + 1)), entry.Data);
        }
        CreateArcFile(target.c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
        CompExtraFeatures comp = {};
        comp.CompressionMethod = 1;
        comp.PathMode = 1;
        const std::string base = files.Engine() + "\\";
        base.copy(comp.SourceBaseDir, sizeof comp.SourceBaseDir - 1);
        comp.MakeSelfExtracting = 1;
        comp.Sfx = OptionsFor(kind, variant, volumeSize);
        SetCompExtraFeatures(&comp);
        InitFileMaskList(&list);
        AppendFileMask("a.txt", &list);
        AppendFileMask("big.bin", &list);
    }
    void TearDown() override {
        DoneFileMaskList(&list);
        SfxTest::TearDown();
    }

    arjtest::TempDir files;
    FileMaskList list = {nullptr, nullptr};
};

TEST_F(FromList, NewProgramWithCompletedBlockAndTheListReleased) {
    Prepare(dir.EngineFile("new.exe"), 2, 3);
    EXPECT_EQ(CompressFileMaskListArc(&list), 0u);
    EXPECT_EQ(list.Head, nullptr);
    EXPECT_EQ(list.Tail, nullptr);
    EXPECT_EQ(arj::fault::ModulesLoaded(), 1);
    EXPECT_EQ(arj::fault::ModulesReleased(), 1);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"new.exe"}));
    const Bytes built = arjtest::ReadWholeFile(dir.NativeFile("new.exe"));
    const Bytes stub = sfxtest::StubFor(2, 3);
    ASSERT_GT(built.size(), stub.size());
    const Bytes archive(built.begin() + stub.size(), built.end());
    ExpectStubThenArchive(built, stub, archive, true, 2);
    EXPECT_EQ(archive[0], 0x60);
    EXPECT_EQ(archive[1], 0xEA);
    // The main header names the program, not the work file it was built in.
    std::string head(archive.begin(), archive.begin() + std::min<size_t>(archive.size(), 128));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(head.find(std::string("new.exe") + '\0'), std::string::npos);
    EXPECT_EQ(head.find(".$tq"), std::string::npos);
    InitArcFile(dir.EngineFile("new.exe").c_str());
    EXPECT_EQ(GetArchiveStatus(), 0u);
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 0u);
}

TEST_F(FromList, BrokenSiblingLibrariesLeaveNothing) {
    for (const BrokenCase& c : BrokenCases) {
        SCOPED_TRACE(c.Variant);
        arjtest::TempDir empty;
        DoneFileMaskList(&list);
        Prepare(dir.EngineFile("new.exe"), 2, 3);
        arj::SetSiblingFolder(c.Variant[0] ? sfxtest::VariantFolder(c.Variant).c_str() : empty.Engine().c_str());
        arj::fault::Reset();
        EXPECT_EQ(CompressFileMaskListArc(&list), c.Status);
        EXPECT_TRUE(dir.List().empty());
        EXPECT_EQ(arj::fault::ModulesLoaded(), c.Variant[0] ? 1 : 0);
        EXPECT_EQ(arj::fault::ModulesReleased(), arj::fault::ModulesLoaded());
        DoneArcFile();
    }
}

// The add-list path hands every volume size to the volume writer as well,
// which refuses a split whose first volume would not hold the whole stub and
// MinArchivePart bytes of the archive; a program that fits one volume whole
// is written as one file.  Whatever the archive compresses to: the cases are
// placed against the program's own length.  Sizes from 14 on are bytes here
// (1 to 13 are presets).
TEST_F(FromList, VolumeSizeTooSmallForTheStubIsRefused) {
    Prepare(dir.EngineFile("new.exe"), 2, 3);
    ASSERT_EQ(CompressFileMaskListArc(&list), 0u);
    DoneArcFile();
    const size_t total = arjtest::ReadWholeFile(dir.NativeFile("new.exe")).size();
    std::remove(dir.NativeFile("new.exe").c_str());
    const size_t stub = sfxtest::StubFor(2, 3).size();
    const size_t smallest = stub + MinArchivePart;
    ASSERT_GT(total, stub);
    for (const size_t size : {size_t{14}, stub, stub + 1, smallest - 1, smallest, total}) {
        SCOPED_TRACE(size);
        DoneFileMaskList(&list);
        Prepare(dir.EngineFile("new.exe"), 2, 3, static_cast<uint32_t>(size));
        arj::fault::Reset();
        const uint32_t status = CompressFileMaskListArc(&list);
        EXPECT_EQ(arj::fault::ModulesLoaded(), 1);
        EXPECT_EQ(arj::fault::ModulesReleased(), 1);
        // The list is released once the program is built, before it is
        // written.
        EXPECT_EQ(list.Head, nullptr);
        if (size < total && size < smallest) {
            EXPECT_EQ(status, static_cast<uint32_t>(StatusVolumeTooSmall));
            EXPECT_TRUE(dir.List().empty());
        } else {
            ASSERT_EQ(status, 0u);
            int volumes = 0;
            const Bytes joined = arjtest::JoinVolumes(dir.NativeFile("new.exe"), &volumes);
            EXPECT_EQ(joined.size(), total);
            EXPECT_EQ(volumes, static_cast<int>((total + size - 1) / size));
            const size_t first = arjtest::ReadWholeFile(dir.NativeFile("new.exe")).size();
            EXPECT_EQ(first, std::min(size, total));
            EXPECT_GE(first, std::min(total, smallest));
        }
        DoneArcFile();
        for (const std::string& name : dir.List()) std::remove(dir.NativeFile(name).c_str());
    }
}

TEST_F(FromList, EmptyListLeavesNoStub) {
    Prepare(dir.EngineFile("new.exe"), 2, 3);
    FileMaskList none;
    InitFileMaskList(&none);
    EXPECT_EQ(CompressFileMaskListArc(&none), static_cast<uint32_t>(StatusNothingToAdd));
    EXPECT_TRUE(dir.List().empty());
    EXPECT_EQ(arj::fault::ModulesReleased(), arj::fault::ModulesLoaded());
}

// ---- Removable drives ----------------------------------------------------------

struct DiskLog {
    std::vector<std::pair<std::string, int32_t>> Asked;
};

int32_t ARJCALLBACK NoteNextDisk(void* user, const char* path, int32_t number) {
    static_cast<DiskLog*>(user)->Asked.emplace_back(path, number);
    return 1;
}

// Sets or (value null) removes an environment variable; returns the old
// value, "\x01" when there was none.
std::string SwapEnv(const char* name, const char* value) {
    const char* old = std::getenv(name);
    std::string saved = old ? old : "\x01";
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value) setenv(name, value, 1); else unsetenv(name);
#endif
    return saved;
}
void RestoreEnv(const char* name, const std::string& saved) {
    SwapEnv(name, saved == "\x01" ? nullptr : saved.c_str());
}

#ifdef _WIN32
const char* const TempVariable = "TMP";
#else
const char* const TempVariable = "TMPDIR";
#endif

// A volume build aimed at a removable drive is built in the temporary
// directory under the target's name and written to the drive, the host
// asked for each further disk.  On Windows the drive is the one the test
// run maps as a floppy (ARJ_TEST_FLOPPY, e.g. "X:"); the posix backend has
// no drives, so there one directory stands for a floppy, for the engine
// (the platform seam) and for the library (its environment).
TEST_F(FromArchive, RemovableTargetIsBuiltInTheTemporaryDirectory) {
#ifdef _WIN32
    const char* drive = std::getenv("ARJ_TEST_FLOPPY");
    if (drive == nullptr || !arj::IsRemovableDrive(drive)) GTEST_SKIP() << "no floppy drive mapped (ARJ_TEST_FLOPPY)";
    const std::string savedTmp = SwapEnv("TMP", (std::string(drive) + "\\").c_str());
    arjtest::TempDir floppy;
    RestoreEnv("TMP", savedTmp);
#else
    arjtest::TempDir floppy;
#endif
    arjtest::TempDir temp;
    AttachSource();
    const SfxOptions one = OptionsFor(2, 3);
    CreateExeArc(dir.EngineFile("one.exe").c_str(), &one);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    const Bytes whole = arjtest::ReadWholeFile(dir.NativeFile("one.exe"));

    const std::string savedTemp = SwapEnv(TempVariable, temp.Native().c_str());
#ifndef _WIN32
    SwapEnv("VKVOD40_REMOVABLE_ROOTS", floppy.Native().c_str());
    arj::SetRemovableDirectory(floppy.Engine().c_str());
#endif
    AttachSource();
    DiskLog log;
    SetGetNextDiskProc(&log, NoteNextDisk);
    const SfxOptions split = OptionsFor(2, 3, static_cast<uint32_t>(whole.size() / 2 + 1));
    CreateExeArc(floppy.EngineFile("setup.exe").c_str(), &split);
    const uint32_t status = GetArchiveStatus();
    const std::vector<std::string> tempLeft = temp.List();
    RestoreEnv(TempVariable, savedTemp);
#ifndef _WIN32
    SwapEnv("VKVOD40_REMOVABLE_ROOTS", nullptr);
#endif

    ASSERT_EQ(status, 0u);
    EXPECT_TRUE(tempLeft.empty());
    EXPECT_EQ(floppy.List(), (std::vector<std::string>{"setup.e01", "setup.exe"}));
    int volumes = 0;
    EXPECT_TRUE(arjtest::JoinVolumes(floppy.NativeFile("setup.exe"), &volumes) == whole);
    ASSERT_EQ(log.Asked.size(), 1u);
    EXPECT_EQ(log.Asked[0].second, 2);
    EXPECT_EQ(log.Asked[0].first, floppy.EngineFile("setup.e01"));
    // The built file was at the temporary directory under the target's name.
    EXPECT_EQ(std::string(arj::Engine.ArchivePath), temp.EngineFile("setup.exe"));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"one.exe", "source.arj"}));
}

// A temporary directory too long for a path cannot be used.
TEST_F(FromArchive, VolumesWithoutATemporaryDirectory) {
    AttachSource();
#ifdef _WIN32
    const std::string tooLong = "C:\\" + std::string(300, 'x');
#else
    const std::string tooLong = "/" + std::string(300, 'x');
#endif
    const std::string savedTemp = SwapEnv(TempVariable, tooLong.c_str());
    const SfxOptions split = OptionsFor(2, 3, 100000);
    CreateExeArc(dir.EngineFile("setup.exe").c_str(), &split);
    RestoreEnv(TempVariable, savedTemp);
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusNoTempPath));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"source.arj"}));
    EXPECT_EQ(arj::fault::ModulesLoaded(), 0);
}

}  // namespace
