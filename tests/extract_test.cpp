// Extraction and testing through the exports, on the reference archives and
// on archives built to show one rule each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "arjengine.h"
#include "core/engine_state.h"
#include "platform/crc32.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "support/arj_builder.h"
#include "support/file_links.h"
#include "support/fixture_entries.h"
#include "support/manifest.h"
#include "support/stream_builder.h"
#include "support/test_files.h"

using arj::Engine;
using arjtest::Bytes;
using arjtest::EntrySpec;
using arjtest::Stored;
using arjtest::ManifestRow;

namespace {

class Extraction : public ::testing::Test {
protected:
    void SetUp() override { DoneArcFile(); }
    void TearDown() override {
        arj::fault::Reset();
        DoneFileMaskList(&masks);
        DoneArcFile();
        DecompExtraFeatures clean;
        std::memset(&clean, 0, sizeof clean);
        SetDecompExtraFeatures(&clean);
    }

    void Attach(const std::string& archivePath, int pathMode = 2, const char* base = "") {
        InitArcFile(archivePath.c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.PathMode = pathMode;
        arj::CopyString(record.BasePath, base, sizeof record.BasePath);
        arj::CopyString(record.OutputDir, out.Engine().c_str(), sizeof record.OutputDir);
        record.KeepBrokenFiles = keepBroken;
        record.OverwriteAll = overwriteAll;
        SetDecompExtraFeatures(&record);
        InitFileMaskList(&masks);
    }
    std::string AttachBuilt(const Bytes& archive, int pathMode = 2) {
        arjtest::WriteWholeFile(work.NativeFile("built.arj"), archive);
        Attach(work.EngineFile("built.arj"), pathMode);
        return work.EngineFile("built.arj");
    }

    void ExtractAll() {
        ExtractFileMaskListArc(&masks);
    }

    arjtest::TempDir work, out;
    FileMaskList masks = {nullptr, nullptr};
    int32_t keepBroken = 0, overwriteAll = 0;
};

// ---- The reference archives ---------------------------------------------------

TEST_F(Extraction, EveryReferenceArchiveTestsClean) {
    for (const std::string& archive : arjtest::ManifestArchives(arjtest::LoadManifest())) {
        // A later volume holds the end of a file that begins in a volume
        // before it: everything else tests, and the run says what is missing.
        uint32_t expected = 0;
        if (archive == "garbled-mid.arj") expected = 9961;
        if (archive == "vol.a01" || archive == "vol.a02") expected = 32776;
        InitArcFile(arjtest::EnginePath(arjtest::FixtureArchive(archive)).c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u) << archive;
        int64_t signalled = -1;
        int32_t code = 0;
        struct Sink { int64_t* total; int32_t* code; } sink = {&signalled, &code};
        SetSetSignalProc(&sink, [](void* user, int64_t total, int32_t c) {
            *static_cast<Sink*>(user)->total = total;
            *static_cast<Sink*>(user)->code = c;
        });
        TestArc();
        EXPECT_EQ(GetArchiveStatus(), expected) << archive;
        EXPECT_EQ(code, 11);
        EXPECT_GE(signalled, 0);
        EXPECT_TRUE(out.List().empty());
        SetSetSignalProc(nullptr, nullptr);
        DoneArcFile();
    }
}

struct PathModeCase {
    int Mode;
    const char* Base;
};

class ReferenceExtraction : public Extraction, public ::testing::WithParamInterface<PathModeCase> {};

// Where a stored name lands under each path mode.
std::string ExpectedPath(const std::string& stored, const PathModeCase& mode) {
    std::string name = stored;
    for (char& c : name) {
        if (c == '\\') c = '/';
        if (static_cast<uint8_t>(c) == 0x82) c = static_cast<char>(0xE9);
    }
    if (mode.Mode == 0) return name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    const std::string base = mode.Base;
    if (mode.Mode == 1 && !base.empty() && name.compare(0, base.size(), base) == 0)
        return name.size() > base.size() ? name.substr(base.size() + 1) : "";
    return name;
}

TEST_P(ReferenceExtraction, FilesComeBackByteForByteWithStampAndAttributes) {
    const PathModeCase mode = GetParam();
    const std::vector<ManifestRow> rows = arjtest::LoadManifest();
    for (const std::string& archive : arjtest::ManifestArchives(rows)) {
        // unix-names.arj and cp866.arj have no originals: decode_output_path.cpp
        // checks the names and contents of the first.  Volume sets come out
        // whole in extract_volume_sets.cpp.
        if (archive == "garbled-mid.arj" || archive == "unix-names.arj" || archive == "cp866.arj" ||
            arjtest::IsVolume(rows, archive))
            continue;
        arjtest::TempDir target;
        DoneArcFile();
        InitArcFile(arjtest::EnginePath(arjtest::FixtureArchive(archive)).c_str());
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.PathMode = mode.Mode;
        arj::CopyString(record.BasePath, mode.Base, sizeof record.BasePath);
        arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
        record.OverwriteAll = 1;
        SetDecompExtraFeatures(&record);
        FileMaskList all = {nullptr, nullptr};
        ExtractFileMaskListArc(&all);
        ASSERT_EQ(GetArchiveStatus(), 0u) << archive;

        ArcFileList list = {0, nullptr, nullptr};
        BuildArcFileList(&list, &all);
        const ArcFileItem* item = list.Head;
        for (const ManifestRow& row : arjtest::DefaultEntryRows(rows, archive)) {
            ASSERT_NE(item, nullptr);
            SCOPED_TRACE(archive + ": " + row.Name);
            const std::string relative = ExpectedPath(row.Name, mode);
            std::string onDisk = relative;
#ifndef _WIN32
            // On Linux the ANSI e acute is UTF-8 on disk.
            for (size_t at = onDisk.find('\xE9'); at != std::string::npos; at = onDisk.find('\xE9', at + 2))
                onDisk.replace(at, 1, "\xC3\xA9");
#endif
            const std::string native = target.NativeFile(onDisk);
            if (row.FileType == 3) {
                if (mode.Mode != 0) {
                    EXPECT_TRUE(arjtest::DirectoryExists(native));
                }
            } else {
                ASSERT_TRUE(arjtest::FileExists(native)) << native;
                std::string original = row.Name;
                if (archive == "oem-name.arj") {
                    EXPECT_EQ(arjtest::ReadWholeFile(native).size(), 9u);
                } else {
                    EXPECT_EQ(arjtest::ReadWholeFile(native),
                              arjtest::ReadWholeFile(arjtest::DataFile("fixtures/originals/" + original)));
                }
                EXPECT_EQ(arjtest::DosStampOf(target.EngineFile(relative)), item->DosStamp);
                EXPECT_EQ(arj::GetAttributes(target.EngineFile(relative).c_str()), item->Attributes);
            }
            item = item->Next;
        }
        DoneArcFileList(&list);
    }
}

INSTANTIATE_TEST_SUITE_P(PathModes, ReferenceExtraction,
                         ::testing::Values(PathModeCase{0, ""}, PathModeCase{1, "docs"}, PathModeCase{2, ""}),
                         [](const ::testing::TestParamInfo<PathModeCase>& param) {
                             return "Mode" + std::to_string(param.param.Mode);
                         });

TEST_F(Extraction, OemNameComesOutInTheAnsiCodePage) {
    Attach(arjtest::EnginePath(arjtest::FixtureArchive("oem-name.arj")));
    ExtractAll();
    ASSERT_EQ(GetArchiveStatus(), 0u);
    // On disk the ANSI name is the system's: UTF-8 on Linux.
#ifdef _WIN32
    const std::string onDisk = "caf\xE9.txt";
#else
    const std::string onDisk = "caf\xC3\xA9.txt";
#endif
    EXPECT_EQ(out.List(), std::vector<std::string>{onDisk});
    EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile(onDisk)),
              (Bytes{'c', 'a', 'f', 0x82, ' ', 0x84, ' ', 0x94, '\n'}));
}

TEST_F(Extraction, GarbledEntryStopsTheRunAfterTheEntriesBefore) {
    Attach(arjtest::EnginePath(arjtest::FixtureArchive("garbled-mid.arj")));
    std::vector<std::string> named;
    SetSetFileNameProc(&named, [](void* user, const char* source, const char*) {
        static_cast<std::vector<std::string>*>(user)->push_back(source);
    });
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 9961u);
    EXPECT_EQ(named, std::vector<std::string>{"\\docs\\fields.c"});
    EXPECT_TRUE(arjtest::FileExists(out.NativeFile("docs/fields.c")));
    EXPECT_FALSE(arjtest::FileExists(out.NativeFile("alice29.txt")));
}

TEST_F(Extraction, DirectoryEntriesBecomeDirectoriesWhateverTheirAttributes) {
    for (const char* archive : {"dirs-dos.arj", "dirs-unix.arj"}) {
        DoneArcFile();
        Attach(arjtest::EnginePath(arjtest::FixtureArchive(archive)));
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), 0u) << archive;
        EXPECT_TRUE(arjtest::DirectoryExists(out.NativeFile("docs/sub"))) << archive;
        EXPECT_TRUE(arjtest::FileExists(out.NativeFile("docs/sub/xargs.1"))) << archive;
        // The directory's attributes come without the directory bit: a
        // writable directory stays writable.
        EXPECT_EQ(arj::GetAttributes(out.EngineFile("docs/sub").c_str()), arj::AttrDirectory);
        DoneFileMaskList(&masks);
    }
}

// ---- Host questions -------------------------------------------------------------

struct ReplaceLog {
    int32_t answer = 0;
    int calls = 0;
    FindDataRecord existing, replacement;
};

int32_t ARJCALLBACK AnswerReplace(void* user, const FindDataRecord* existing, const FindDataRecord* replacement) {
    auto* log = static_cast<ReplaceLog*>(user);
    ++log->calls;
    log->existing = *existing;
    log->replacement = *replacement;
    return log->answer;
}

TEST_F(Extraction, OverwriteQuestionAnswers) {
    const Bytes archive = arjtest::MakeArchive({Stored("a.txt", "new a"), Stored("b.txt", "new b")});
    // 0 clears the read-only attribute and replaces; 1 skips; 2 stops; any
    // other answer goes on without clearing it, so the read-only file
    // cannot be created.
    const struct { int32_t answer; uint32_t status; const char* a; const char* b; int calls; } cases[] = {
        {0, 0, "new a", "new b", 2}, {1, 0, "old", "old", 2}, {2, 2926, "old", "old", 1}, {7, 5, "old", "old", 1}};
    for (const auto& c : cases) {
        arjtest::WriteWholeFile(out.NativeFile("a.txt"), std::string("old").data(), 3);
        arjtest::WriteWholeFile(out.NativeFile("b.txt"), std::string("old").data(), 3);
        arj::SetAttributes(out.EngineFile("a.txt").c_str(), arj::AttrReadOnly);
        arj::SetAttributes(out.EngineFile("b.txt").c_str(), arj::AttrReadOnly);
        AttachBuilt(archive);
        ReplaceLog log;
        log.answer = c.answer;
        SetOkToReplaceProc(&log, AnswerReplace);
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), c.status) << c.answer;
        const Bytes a = arjtest::ReadWholeFile(out.NativeFile("a.txt"));
        const Bytes b = arjtest::ReadWholeFile(out.NativeFile("b.txt"));
        EXPECT_EQ(std::string(a.begin(), a.end()), c.a) << c.answer;
        EXPECT_EQ(std::string(b.begin(), b.end()), c.b) << c.answer;
        EXPECT_EQ(log.calls, c.calls) << c.answer;
        EXPECT_STREQ(log.replacement.FileName, c.calls == 2 ? "b.txt" : "a.txt");
        EXPECT_EQ(log.replacement.FileSizeLow, 5u);
        EXPECT_EQ(log.replacement.FileAttributes, 0x20u);
        EXPECT_EQ(log.existing.FileSizeLow, 3u);
        EXPECT_NE(log.replacement.LastWriteTime.High, 0u);
        arj::SetAttributes(out.EngineFile("a.txt").c_str(), arj::AttrArchive);
        arj::SetAttributes(out.EngineFile("b.txt").c_str(), arj::AttrArchive);
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

TEST_F(Extraction, ReplacingWithoutAQuestion) {
    const Bytes archive = arjtest::MakeArchive({Stored("a.txt", "new")});
    // Without a question registered, or with OverwriteAll, an existing file
    // is replaced without asking; only OverwriteAll clears a read-only
    // attribute first, so without it a read-only file stays and fails the
    // entry.
    const struct { bool registered; int32_t overwrite; bool readOnly; } cases[] = {
        {false, 0, false}, {false, 0, true}, {false, 1, true}, {true, 1, false}, {true, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.registered ? "asking" : "no question") + (c.overwrite ? ", all" : "") +
                     (c.readOnly ? ", read-only" : ""));
        arjtest::WriteWholeFile(out.NativeFile("a.txt"), "old", 3);
        if (c.readOnly) arj::SetAttributes(out.EngineFile("a.txt").c_str(), arj::AttrReadOnly);
        overwriteAll = c.overwrite;
        AttachBuilt(archive);
        ReplaceLog log;
        if (c.registered) SetOkToReplaceProc(&log, AnswerReplace);
        ExtractAll();
        const bool kept = c.readOnly && c.overwrite == 0;
        EXPECT_EQ(GetArchiveStatus(), kept ? static_cast<uint32_t>(StatusFileError) : 0u);
        EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile("a.txt")), kept ? (Bytes{'o', 'l', 'd'}) : (Bytes{'n', 'e', 'w'}));
        EXPECT_EQ(log.calls, 0);
        arj::SetAttributes(out.EngineFile("a.txt").c_str(), arj::AttrArchive);
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// ---- Links --------------------------------------------------------------------

// The output directory may hold links (from an earlier run, a shared folder,
// an attacker).  Nothing is written through one: a path with a link below
// the output directory ends the run, the entries before it extracted, and
// what the link names stays as it was.
TEST_F(Extraction, NothingIsWrittenThroughALinkInTheOutputDirectory) {
    arjtest::TempDir outside;
    const std::string victim = outside.NativeFile("victim.txt");
    EntrySpec directory = Stored("link", "");
    directory.FileType = 3;
    directory.AccessMode = 0x10;
    // What the link is, which entry meets it, and the status on each system.
    // Wine reports a link to a file as the file and none for a dangling one:
    // there both are replaced by the new file; neither is followed.
    const struct { const char* what; const char* link; bool toDirectory; EntrySpec entry; uint32_t status, wine; } cases[] = {
        {"a folder link", "link", true, Stored("link/evil.txt", "evil"), StatusLinkInPath, StatusLinkInPath},
        {"a folder link deeper down", "a", true, Stored("a/b/c/evil.txt", "evil"), StatusLinkInPath, StatusLinkInPath},
        {"a folder link as a directory entry", "link", true, directory, StatusLinkInPath, StatusLinkInPath},
        {"a file link", "victim.txt", false, Stored("victim.txt", "evil"), StatusLinkInPath, StatusOk},
        {"a dangling link", "missing.txt", false, Stored("missing.txt", "evil"), StatusLinkInPath, StatusOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(arjtest::WriteWholeFile(victim, "victim", 6));
        const std::string link = out.NativeFile(c.link);
        ASSERT_TRUE(arjtest::MakeSymbolicLink(c.toDirectory ? outside.Native() : outside.NativeFile(c.link), link));
        AttachBuilt(arjtest::MakeArchive({Stored("first.txt", "first"), c.entry, Stored("last.txt", "last")}));
        ExtractAll();
#ifdef _WIN32
        EXPECT_EQ(GetArchiveStatus(), c.wine);
#else
        EXPECT_EQ(GetArchiveStatus(), c.status);
#endif
        EXPECT_EQ(outside.List(), std::vector<std::string>{"victim.txt"});
        EXPECT_EQ(arjtest::ReadWholeFile(victim), (Bytes{'v', 'i', 'c', 't', 'i', 'm'}));
        EXPECT_TRUE(arjtest::FileExists(out.NativeFile("first.txt")));
        EXPECT_EQ(arjtest::FileExists(out.NativeFile("last.txt")), GetArchiveStatus() == StatusOk);
        arjtest::RemoveSymbolicLink(link);
        arj::DeletePath(out.EngineFile(c.link).c_str());
        arj::DeletePath(out.EngineFile("first.txt").c_str());
        arj::DeletePath(out.EngineFile("last.txt").c_str());
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// A folder the run has already looked at, or made, is looked at again once
// the host's code has run: a host that puts a link in its place from a
// callback (the name of the next entry, or progress) gets the run ended
// there, and nothing reaches what the link names.
// On Windows a folder the engine writes a file in is held open and cannot
// be moved meanwhile: a swap from the progress of a file in it is refused.
struct FolderSwap {
    std::string folder, moved, target;
    bool armed = false, done = false, refused = false;
    void Swap() {
        if (!armed || done) return;
        done = true;
#ifdef _WIN32
        refused = !MoveFileA(folder.c_str(), moved.c_str());
#else
        refused = rename(folder.c_str(), moved.c_str()) != 0;
#endif
        if (!refused) arjtest::MakeSymbolicLink(target, folder);
    }
};

void ARJCALLBACK SwapOnName(void* user, const char* source, const char*) {
    auto* swap = static_cast<FolderSwap*>(user);
    swap->armed = swap->armed || std::strstr(source, "b.txt") != nullptr;
    swap->Swap();
}

int32_t ARJCALLBACK SwapOnProgress(void* user, int32_t, int32_t) {
    auto* swap = static_cast<FolderSwap*>(user);
    swap->armed = true;
    swap->Swap();
    return 1;
}

TEST_F(Extraction, AFolderIsLookedAtAgainAfterTheHostsCode) {
    for (const bool onProgress : {false, true}) {
        SCOPED_TRACE(onProgress ? "progress" : "names");
        arjtest::TempDir outside, moved;
        FolderSwap swap;
        swap.folder = out.NativeFile("d");
        swap.moved = moved.NativeFile("d");
        swap.target = outside.Native();
        // There before the run, so the first entry's look sees the folder.
        ASSERT_EQ(arj::CreateSingleDirectory(out.EngineFile("d").c_str()), 1);
        AttachBuilt(arjtest::MakeArchive({Stored("d/a.txt", "a"), Stored("d/b.txt", "b"), Stored("d/c.txt", "c")}));
        if (onProgress)
            SetSetProgressProc(&swap, SwapOnProgress);
        else
            SetSetFileNameProc(&swap, SwapOnName);
        ExtractAll();
        EXPECT_TRUE(swap.done);
        EXPECT_EQ(outside.List(), std::vector<std::string>{});
#ifdef _WIN32
        EXPECT_EQ(swap.refused, onProgress);
#else
        EXPECT_FALSE(swap.refused);
#endif
        if (swap.refused) {
            EXPECT_EQ(GetArchiveStatus(), 0u);
            EXPECT_TRUE(arjtest::FileExists(out.NativeFile("d/c.txt")));
        } else {
            EXPECT_EQ(GetArchiveStatus(), StatusLinkInPath);
            EXPECT_TRUE(arjtest::FileExists(moved.NativeFile("d/a.txt")));
            arjtest::RemoveSymbolicLink(swap.folder);
        }
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// A UNIX-host header stores a POSIX time: the file gets it to the second,
// an odd second and a time before 1980 (which no DOS stamp holds) too, while
// the list shows the DOS stamp converted from it.
TEST_F(Extraction, UnixHostTimesComeBackToTheSecond) {
    const uint32_t times[] = {1689340457u /* 2023-07-14 13:14:17 UTC */, 1689340456u, 170000001u /* 1975 */};
    std::vector<EntrySpec> entries;
    for (const uint32_t when : times) {
        EntrySpec entry = Stored("t" + std::to_string(when) + ".txt", "stamped");
        entry.HostSystem = 2;
        entry.AccessMode = 0644;
        entry.Stamp = when;
        entries.push_back(entry);
    }
    AttachBuilt(arjtest::MakeArchive(entries));
    ExtractAll();
    ASSERT_EQ(GetArchiveStatus(), 0u);
    ArcFileList list = {0, nullptr, nullptr};
    BuildArcFileList(&list, &masks);
    const ArcFileItem* item = list.Head;
    for (const uint32_t when : times) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(arjtest::UnixTimeOf(out.NativeFile("t" + std::to_string(when) + ".txt")), static_cast<int64_t>(when));
        EXPECT_EQ(item->DosStamp, arj::DosStampFromUnixTime(when));
        item = item->Next;
    }
    DoneArcFileList(&list);
}

// A file replaced by extraction is a new file: another name of the old one
// (a hard link) keeps the old content.
TEST_F(Extraction, AReplacedFileIsCreatedAfresh) {
    arjtest::TempDir outside;
    ASSERT_TRUE(arjtest::WriteWholeFile(outside.NativeFile("shared.txt"), "old", 3));
    ASSERT_TRUE(arjtest::MakeHardLink(outside.NativeFile("shared.txt"), out.NativeFile("a.txt")));
    overwriteAll = 1;
    AttachBuilt(arjtest::MakeArchive({Stored("a.txt", "new")}));
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile("a.txt")), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(arjtest::ReadWholeFile(outside.NativeFile("shared.txt")), (Bytes{'o', 'l', 'd'}));
}

// ---- Failures ---------------------------------------------------------------------

TEST_F(Extraction, CrcMismatchDeletesTheFileEvenWhenKeepingBrokenFiles) {
    EntrySpec bad = Stored("bad.txt", "contents");
    bad.FileCrc = 0x12345678;
    EntrySpec third = Stored("c.txt", "never");
    keepBroken = 1;
    AttachBuilt(arjtest::MakeArchive({Stored("a.txt", "fine"), bad, third}));
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 9962u);
    EXPECT_EQ(out.List(), std::vector<std::string>{"a.txt"});
    TestArc();  // the status is not cleared: nothing is tested
    EXPECT_EQ(GetArchiveStatus(), 9962u);
    SetArchiveStatus(0);
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 9962u);
}

TEST_F(Extraction, BadTableRemovesTheOutputUnlessBrokenFilesAreKept) {
    // All ones: the block announces 511 char lengths for 510 symbols.
    EntrySpec broken = Stored("broken.txt", std::string(32, '\xFF'));
    broken.Method = 1;
    broken.OriginalSize = 1000;
    for (int32_t keep : {0, 1}) {
        keepBroken = keep;
        AttachBuilt(arjtest::MakeArchive({broken}));
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), 9964u);
        EXPECT_EQ(out.List(), keep ? std::vector<std::string>{"broken.txt"} : std::vector<std::string>{});
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// ClearArchiveBit takes the archive bit, and only it, from the attributes
// restored.  Neither the posix model (which derives the bit from
// writability) nor Wine (which reports it on every file) shows the bit
// back, so the attributes asked for are read from the platform's seam; the
// read-only bit is seen on the file itself.
TEST_F(Extraction, ArchiveBitIsClearedOnRequest) {
    EntrySpec entry = Stored("a.txt", "attributes");
    entry.AccessMode = 0x23;  // archive, hidden and read-only
    for (int32_t clear : {0, 1}) {
        SCOPED_TRACE(clear);
        arjtest::TempDir target;
        AttachBuilt(arjtest::MakeArchive({entry}));
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.PathMode = 2;
        record.ClearArchiveBit = clear;
        arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
        SetDecompExtraFeatures(&record);
        arj::fault::Reset();
        ExtractAll();
        ASSERT_EQ(GetArchiveStatus(), 0u);
        EXPECT_EQ(arj::fault::LastAttributesSet(), clear ? 0x03u : 0x23u);
        const uint32_t attributes = arj::GetAttributes(target.EngineFile("a.txt").c_str());
        EXPECT_EQ(attributes & arj::AttrReadOnly, arj::AttrReadOnly);
        arj::SetAttributes(target.EngineFile("a.txt").c_str(), arj::AttrArchive);
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

TEST_F(Extraction, UnknownMethodFailsItsCrc) {
    EntrySpec odd = Stored("odd.bin", "xyz");
    odd.Method = 5;
    AttachBuilt(arjtest::MakeArchive({odd}));
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 9962u);
    EXPECT_TRUE(out.List().empty());
}

TEST_F(Extraction, EmptyEntryAndNothingSelected) {
    EntrySpec empty = Stored("empty.dat", "");
    AttachBuilt(arjtest::MakeArchive({empty}));
    int64_t total = -1;
    SetSetSignalProc(&total, [](void* user, int64_t t, int32_t) { *static_cast<int64_t*>(user) = t; });
    AppendFileMask("nothing.*", &masks);
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(out.List().empty());
    DoneFileMaskList(&masks);
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(out.List(), std::vector<std::string>{"empty.dat"});
    SetSetSignalProc(nullptr, nullptr);
}

// Runs over many entries: every one comes back with its own name, data and
// the run's total; when the run's list cannot grow, the run ends with
// StatusNoMemory before anything is written.
TEST_F(Extraction, ManyEntriesComeBackAndAFullMemoryWritesNothing) {
    std::vector<EntrySpec> entries;
    int64_t expected = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string data = std::string(static_cast<size_t>(i % 17), 'a') + std::to_string(i);
        entries.push_back(Stored("d" + std::to_string(i % 7) + "/" + std::string(static_cast<size_t>(i % 40), 'n') +
                                     std::to_string(i) + ".txt",
                                 data));
        expected += static_cast<int64_t>(data.size());
    }
    AttachBuilt(arjtest::MakeArchive(entries));
    int64_t total = -1;
    SetSetSignalProc(&total, [](void* user, int64_t t, int32_t) { *static_cast<int64_t*>(user) = t; });
    arj::fault::FailAt(arj::FaultSite::Alloc, 3);
    ExtractAll();
    arj::fault::Reset();
    EXPECT_EQ(GetArchiveStatus(), StatusNoMemory);
    EXPECT_TRUE(out.List().empty());
    SetArchiveStatus(0);
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(total, expected);
    for (const EntrySpec& entry : entries)
        EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile(entry.Name)), entry.Data) << entry.Name;
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    SetSetSignalProc(nullptr, nullptr);
}

TEST_F(Extraction, StoppedProgressRemovesThePartFile) {
    const std::string big(200000, 'q');
    for (int32_t keep : {0, 1}) {
        arjtest::TempDir target;
        keepBroken = keep;
        AttachBuilt(arjtest::MakeArchive({Stored("big.txt", big), Stored("next.txt", "n")}));
        SetOutputPath(target.Engine().c_str());
        int calls = 0;
        SetSetProgressProc(&calls, [](void* user, int32_t, int32_t) -> int32_t {
            return ++*static_cast<int*>(user) == 1 ? 0 : 1;
        });
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), 2926u);
        EXPECT_EQ(calls, 4);  // the stored copy runs to the end of its entry
        EXPECT_EQ(target.List(), keep ? std::vector<std::string>{"big.txt"} : std::vector<std::string>{});
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

TEST_F(Extraction, FailedWritesEndTheEntry) {
    const std::string big(100000, 'w');
    const struct { arj::FaultSite site; uint32_t status; } cases[] = {
        {arj::FaultSite::Write, 5}, {arj::FaultSite::ShortWrite, 101}};
    for (const auto& c : cases) {
        AttachBuilt(arjtest::MakeArchive({Stored("w.txt", big)}));
        arj::fault::FailAt(c.site, 1);
        ExtractAll();
        arj::fault::Reset();
        EXPECT_EQ(GetArchiveStatus(), c.status);
        EXPECT_TRUE(out.List().empty());
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// The output goes out in writes of several windows or chunks.  A write that
// fails ends the entry with its status; a kept broken file then holds a part
// of the entry from its start (up to the writes that went out), and the
// reports made were those of a run without the fault, up to where it ended.
TEST_F(Extraction, FailedBatchedWriteKeepsTheStartOfTheEntry) {
    std::string big(300000, 'w');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919 % 26));
    static std::vector<std::pair<int32_t, int32_t>> reports;
    const auto record = [](void*, int32_t percent, int32_t bytes) -> int32_t {
        reports.emplace_back(percent, bytes);
        return 1;
    };
    keepBroken = 1;
    AttachBuilt(arjtest::MakeArchive({Stored("w.txt", big)}));
    SetSetProgressProc(nullptr, record);
    ExtractAll();
    ASSERT_EQ(GetArchiveStatus(), 0u);
    const auto whole = reports;
    DoneFileMaskList(&masks);
    DoneArcFile();
    for (const int nth : {1, 2}) {
        SCOPED_TRACE("write " + std::to_string(nth));
        arjtest::TempDir target;
        AttachBuilt(arjtest::MakeArchive({Stored("w.txt", big)}));
        SetOutputPath(target.Engine().c_str());
        SetSetProgressProc(nullptr, record);
        reports.clear();
        arj::fault::FailAt(arj::FaultSite::Write, nth);
        ExtractAll();
        arj::fault::Reset();
        EXPECT_EQ(GetArchiveStatus(), 5u);
        const Bytes kept = arjtest::ReadWholeFile(target.NativeFile("w.txt"));
        EXPECT_LT(kept.size(), big.size());
        EXPECT_EQ(std::string(kept.begin(), kept.end()), big.substr(0, kept.size()));
        ASSERT_LE(reports.size(), whole.size());
        EXPECT_TRUE(std::equal(reports.begin(), reports.end(), whole.begin()));
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// An archive that ends without its end marker (cut at a header boundary or
// behind its last entry) fails its test once every entry there has passed;
// listing shows what is there and flags the missing marker.
TEST_F(Extraction, TruncatedArchivesFailTheirTest) {
    const Bytes whole = arjtest::MakeArchive({Stored("a.txt", "first"), Stored("b.txt", "second")});
    const size_t mainEnd = arjtest::MakeMainHeader("test.arj").size();
    const size_t afterA = mainEnd + arjtest::MakeHeader(Stored("a.txt", "first")).size() + 5;
    const struct { const char* what; size_t length; uint32_t status; int32_t listed; int32_t missing; } cases[] = {
        {"whole", whole.size(), 0, 2, 0},
        {"end marker cut", whole.size() - 4, StatusArchiveTruncated, 2, 1},
        {"end marker cut short", whole.size() - 2, StatusArchiveTruncated, 2, 1},
        {"cut behind the first entry", afterA, StatusArchiveTruncated, 1, 1},
        {"cut inside the second entry's header", afterA + 20, StatusArchiveTruncated, 1, 1},
        {"main header alone", mainEnd, StatusArchiveTruncated, 0, 1},
        {"cut inside the last entry's data", whole.size() - 6, StatusBadTable, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AttachBuilt(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length)));
        TestArc();
        EXPECT_EQ(GetArchiveStatus(), c.status);
        SetArchiveStatus(0);
        ArcFileList list = {0, nullptr, nullptr};
        BuildArcFileList(&list, &masks);
        EXPECT_EQ(GetArchiveStatus(), 0u);
        EXPECT_EQ(list.Count, c.listed);
        DoneArcFileList(&list);
        ArchiveInfo info;
        GetExtraInfoArc(&info);
        EXPECT_EQ(info.EndMarkerMissing, c.missing);
        InitArcFile(work.EngineFile("built.arj").c_str());  // no list built: the summary scans afresh
        GetExtraInfoArc(&info);
        EXPECT_EQ(info.EndMarkerMissing, c.missing);
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// ---- Entries whose data end before their original size ------------------------

int32_t ARJCALLBACK CountReportedBytes(void* user, int32_t, int32_t bytes) {
    *static_cast<int64_t*>(user) += bytes;
    return 1;
}

// "hello", then a claim of 64 MB with the CRC of "hello" and zeros up to it,
// which is what decoding on through zeros past the data used to give: such
// an entry tested clean and extracted 64 MB.  Now neither writes or reports
// a byte, and no file is left.
TEST_F(Extraction, AClaimBeyondTheCompressedDataFails) {
    constexpr uint32_t Claim = 64u << 20;
    std::vector<uint8_t> zeros(1 << 20, 0);
    const std::string hello = "hello";
    uint32_t crc = arj::UpdateCrc32(0xFFFFFFFFu, hello.data(), hello.size());
    for (uint32_t left = Claim - 5; left > 0;) {
        const uint32_t n = left < zeros.size() ? left : static_cast<uint32_t>(zeros.size());
        crc = arj::UpdateCrc32(crc, zeros.data(), n);
        left -= n;
    }
    arjtest::HuffmanStream huffman;
    huffman.Block(5, arjtest::CodeSpec{arjtest::CompleteLengths(510, {'h', 'e', 'l', 'o'}), -1},
                  arjtest::CodeSpec{{}, 0});
    arjtest::FastStream fast;
    for (char c : hello) {
        huffman.Literal(static_cast<uint8_t>(c));
        fast.Literal(static_cast<uint8_t>(c));
    }
    for (int method : {1, 4}) {
        SCOPED_TRACE(method);
        EntrySpec bomb;
        bomb.Name = "bomb.bin";
        bomb.Method = static_cast<uint8_t>(method);
        bomb.Data = method == 1 ? huffman.Bytes() : fast.Bytes();
        bomb.OriginalSize = Claim;
        bomb.FileCrc = ~crc;
        AttachBuilt(arjtest::MakeArchive({bomb}));
        int64_t reported = 0;
        SetSetProgressProc(&reported, CountReportedBytes);
        TestArc();
        EXPECT_EQ(GetArchiveStatus(), StatusBadTable);
        SetArchiveStatus(0);
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), StatusBadTable);
        EXPECT_EQ(reported, 0);
        EXPECT_TRUE(out.List().empty());
        SetSetProgressProc(nullptr, nullptr);
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// A stored entry whose data run past the end of the file: with the CRC of
// the bytes that are there (0 for none) it used to extract short, or empty,
// with success.
TEST_F(Extraction, StoredDataRunningPastTheEndFail) {
    for (size_t present : {0, 10}) {
        SCOPED_TRACE(present);
        const std::string text = "0123456789";
        EntrySpec stored = Stored("cut.txt", text.substr(0, present));
        stored.OriginalSize = 1000;
        stored.CompressedSize = 1000;
        stored.FileCrc = arjtest::Crc32(stored.Data.data(), stored.Data.size());
        Bytes archive = arjtest::MakeMainHeader("test.arj");
        arjtest::Append(archive, arjtest::MakeHeader(stored));
        arjtest::Append(archive, stored.Data);
        AttachBuilt(archive);
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), StatusBadTable);
        EXPECT_TRUE(out.List().empty());
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
}

// A stored entry that claims more original bytes than its compressed size:
// the copy would read the end marker (or the next entry) as its data.
TEST_F(Extraction, StoredEntryLongerThanItsDataFails) {
    const std::string text = "0123456789abcdef";
    EntrySpec stored = Stored("short.txt", text);
    stored.CompressedSize = 12;
    Bytes tail = arjtest::MakeArchive({});
    stored.FileCrc = arjtest::Crc32(stored.Data.data(), stored.Data.size());
    Bytes archive = arjtest::MakeMainHeader("test.arj");
    arjtest::Append(archive, arjtest::MakeHeader(stored));
    arjtest::Append(archive, stored.Data);
    arjtest::Append(archive, Bytes(tail.end() - 4, tail.end()));
    AttachBuilt(archive);
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), StatusBadTable);
    EXPECT_TRUE(out.List().empty());
}

TEST_F(Extraction, TestingThenExtractingInOneSession) {
    Attach(arjtest::EnginePath(arjtest::FixtureArchive("method1.arj")));
    TestArc();
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_TRUE(out.List().empty());
    AppendFileMask("one.dat", &masks);
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(out.List(), std::vector<std::string>{"one.dat"});
}

}  // namespace

namespace {

// A small archive comes in with the scan's first read: testing or
// extracting it reads nothing more, whatever its entries' methods, and
// gives the same bytes as reading each entry from the file.
TEST_F(Extraction, ASmallArchiveIsReadOnce) {
    const std::string text = "hello, hello";
    arjtest::HuffmanStream huffman;
    huffman.Block(static_cast<uint32_t>(text.size()),
                  arjtest::CodeSpec{arjtest::CompleteLengths(510, {'h', 'e', 'l', 'o', ',', ' '}), -1},
                  arjtest::CodeSpec{{}, 0});
    arjtest::FastStream fast;
    for (char c : text) {
        huffman.Literal(static_cast<uint8_t>(c));
        fast.Literal(static_cast<uint8_t>(c));
    }
    std::vector<EntrySpec> entries;
    for (int method : {1, 4}) {
        EntrySpec entry;
        entry.Name = "m" + std::to_string(method) + ".txt";
        entry.Method = static_cast<uint8_t>(method);
        entry.Data = method == 1 ? huffman.Bytes() : fast.Bytes();
        entry.OriginalSize = static_cast<uint32_t>(text.size());
        entry.FileCrc = arjtest::Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        entries.push_back(entry);
    }
    entries.push_back(Stored("m0.txt", text));
    AttachBuilt(arjtest::MakeArchive(entries));

    arj::fault::StartCounting();
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(arj::fault::Calls(arj::FaultSite::Read), 1);
    arj::fault::Reset();

    arj::fault::StartCounting();
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(arj::fault::Calls(arj::FaultSite::Read), 1);
    for (const char* name : {"m0.txt", "m1.txt", "m4.txt"})
        EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile(name)), Bytes(text.begin(), text.end())) << name;
}

}  // namespace
