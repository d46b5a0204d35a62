// What a host sees of the engine's answers where its own choices are at
// stake: a read-only file it never agreed to lose, a file its callback
// rewrote while adding ran on threads, an archive comment request that was
// refused or whose text is empty, and a volume size too small for the stub.
// The library is loaded from the program's folder and called through the
// types of arjengine.h alone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "arjengine.h"
#include "platform/file_attributes.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/arj_builder.h"
#include "support/fixture_entries.h"
#include "support/loaded_library.h"
#include "support/test_files.h"

namespace {

using arjtest::Bytes;

const arjtest::LoadedLibrary& Engine() {
    static arjtest::LoadedLibrary module(arjtest::ProgramFolder() + ARJ_ENGINE_LIBRARY);
    return module;
}

template <typename Fn>
Fn Find(const char* name) {
    return reinterpret_cast<Fn>(Engine().Lookup(name));
}

// The exports these tests call, looked up by name.
struct Api {
    decltype(&InitArcFile) Init = Find<decltype(&InitArcFile)>("InitArcFile");
    decltype(&CreateArcFile) Create = Find<decltype(&CreateArcFile)>("CreateArcFile");
    decltype(&DoneArcFile) Done = Find<decltype(&DoneArcFile)>("DoneArcFile");
    decltype(&GetArchiveStatus) Status = Find<decltype(&GetArchiveStatus)>("GetArchiveStatus");
    decltype(&SetArchiveStatus) SetStatus = Find<decltype(&SetArchiveStatus)>("SetArchiveStatus");
    decltype(&SetDecompExtraFeatures) SetDecomp = Find<decltype(&SetDecompExtraFeatures)>("SetDecompExtraFeatures");
    decltype(&SetCompExtraFeatures) SetComp = Find<decltype(&SetCompExtraFeatures)>("SetCompExtraFeatures");
    decltype(&SetOkToReplaceProc) SetReplace = Find<decltype(&SetOkToReplaceProc)>("SetOkToReplaceProc");
    decltype(&SetSetProgressProc) SetProgress = Find<decltype(&SetSetProgressProc)>("SetSetProgressProc");
    decltype(&SetSetFileNameProc) SetFileName = Find<decltype(&SetSetFileNameProc)>("SetSetFileNameProc");
    decltype(&InitFileMaskList) InitMasks = Find<decltype(&InitFileMaskList)>("InitFileMaskList");
    decltype(&AppendFileMask) AppendMask = Find<decltype(&AppendFileMask)>("AppendFileMask");
    decltype(&DoneFileMaskList) DoneMasks = Find<decltype(&DoneFileMaskList)>("DoneFileMaskList");
    decltype(&ExtractFileMaskListArc) Extract = Find<decltype(&ExtractFileMaskListArc)>("ExtractFileMaskListArc");
    decltype(&CompressFileMaskListArc) Compress = Find<decltype(&CompressFileMaskListArc)>("CompressFileMaskListArc");
    decltype(&InitArcFileList) InitList = Find<decltype(&InitArcFileList)>("InitArcFileList");
    decltype(&BuildArcFileList) BuildList = Find<decltype(&BuildArcFileList)>("BuildArcFileList");
    decltype(&DoneArcFileList) DoneList = Find<decltype(&DoneArcFileList)>("DoneArcFileList");
    decltype(&GetExtraInfoArc) Info = Find<decltype(&GetExtraInfoArc)>("GetExtraInfoArc");
    decltype(&GetMainCommentArc) GetComment = Find<decltype(&GetMainCommentArc)>("GetMainCommentArc");
    decltype(&SetMainCommentArc) SetComment = Find<decltype(&SetMainCommentArc)>("SetMainCommentArc");
    decltype(&SetThreadCountArc) SetThreads = Find<decltype(&SetThreadCountArc)>("SetThreadCountArc");
    decltype(&CreateExeArc) CreateExe = Find<decltype(&CreateExeArc)>("CreateExeArc");
    decltype(&SetCodePagesArc) SetCodePages = Find<decltype(&SetCodePagesArc)>("SetCodePagesArc");
    decltype(&SetOutputLimitArc) SetOutputLimit = Find<decltype(&SetOutputLimitArc)>("SetOutputLimitArc");
};

class HostConformance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine().Loaded()) << Engine().Path() << ": " << Engine().Error();
        ASSERT_NE(api.SetThreads, nullptr) << "SetThreadCountArc is not exported";
        api.Done();
    }
    void TearDown() override {
        api.SetThreads(0);
        if (api.SetCodePages != nullptr) api.SetCodePages(0, 0);
        if (api.SetOutputLimit != nullptr) api.SetOutputLimit(0, 0);
        api.Done();
    }

    // The archive comment the engine holds, as text.
    std::string HeldComment() {
        ArcComment comment;
        std::memset(&comment, 0, sizeof comment);
        api.GetComment(&comment);
        std::string text = comment.Text != nullptr ? std::string(comment.Text, static_cast<size_t>(comment.Length)) : "";
        std::free(comment.Text);
        return text;
    }
    int32_t CommentFlags() {
        ArchiveInfo info;
        std::memset(&info, 0, sizeof info);
        api.Info(&info);
        return info.CommentFlags;
    }

    Api api;
    arjtest::TempDir dir;
};

// ---- Extraction over a read-only file ----------------------------------------------

struct ReplaceRun {
    int32_t Answer = 0;
    int Questions = 0;
    int Reports = 0;
};

int32_t ARJCALLBACK Answer(void* user, const FindDataRecord*, const FindDataRecord*) {
    auto* run = static_cast<ReplaceRun*>(user);
    ++run->Questions;
    return run->Answer;
}
int32_t ARJCALLBACK CountReport(void* user, int32_t, int32_t) {
    ++static_cast<ReplaceRun*>(user)->Reports;
    return 1;
}

// An existing read-only file is replaced only when the host asked for it:
// with OverwriteAll, or by answering 0.  Without a callback, or with an
// answer that replaces without resetting the attributes (3), the file stays
// and the entry fails at once with StatusFileError, before anything of it is
// decoded (no progress report); a writable file is replaced in every case.
TEST_F(HostConformance, AReadOnlyFileIsReplacedOnlyWhenTheHostAsked) {
    arjtest::EntrySpec entry;
    entry.Name = "a.txt";
    entry.Data = {'n', 'e', 'w'};
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("a.arj"), arjtest::MakeArchive({entry})));
    arjtest::TempDir out;
    const struct {
        const char* What;
        bool Registered;
        int32_t Answer;
        int32_t OverwriteAll;
        bool Replaced;
    } cases[] = {
        {"no callback", false, 0, 0, false}, {"answer 3", true, 3, 0, false}, {"answer 0", true, 0, 0, true},
        {"answer 7", true, 7, 0, false},     {"overwrite all", false, 0, 1, true},
    };
    for (const auto& c : cases) {
        for (const bool readOnly : {true, false}) {
            SCOPED_TRACE(std::string(c.What) + (readOnly ? ", read-only" : ", writable"));
            ASSERT_TRUE(arjtest::WriteWholeFile(out.NativeFile("a.txt"), "old", 3));
            arj::SetAttributes(out.EngineFile("a.txt").c_str(), readOnly ? arj::AttrReadOnly : arj::AttrArchive);
            api.Init(dir.EngineFile("a.arj").c_str());
            ASSERT_EQ(api.Status(), 0u);
            DecompExtraFeatures options;
            std::memset(&options, 0, sizeof options);
            options.PathMode = 2;
            options.OverwriteAll = c.OverwriteAll;
            arj::CopyString(options.OutputDir, (out.Engine() + "\\").c_str(), sizeof options.OutputDir);
            api.SetDecomp(&options);
            ReplaceRun run;
            run.Answer = c.Answer;
            if (c.Registered) api.SetReplace(&run, Answer);
            api.SetProgress(&run, CountReport);
            FileMaskList masks;
            api.InitMasks(&masks);
            api.AppendMask("*.*", &masks);
            api.Extract(&masks);
            api.DoneMasks(&masks);
            const bool replaced = c.Replaced || !readOnly;
            EXPECT_EQ(api.Status(), replaced ? 0u : static_cast<uint32_t>(StatusFileError));
            EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile("a.txt")),
                      replaced ? (Bytes{'n', 'e', 'w'}) : (Bytes{'o', 'l', 'd'}));
            EXPECT_EQ(run.Reports, replaced ? 1 : 0);
            EXPECT_EQ(run.Questions, c.Registered ? 1 : 0);
            // The file that stayed keeps its attribute; nothing else is left.
            EXPECT_EQ((arj::GetAttributes(out.EngineFile("a.txt").c_str()) & arj::AttrReadOnly) != 0,
                      readOnly && !replaced);
            EXPECT_EQ(out.List(), std::vector<std::string>{"a.txt"});
            api.Done();
            arj::SetAttributes(out.EngineFile("a.txt").c_str(), arj::AttrArchive);
        }
    }
}

// ---- The output limit through the loaded module ------------------------------------

// The limit's two 32-bit halves reach the engine as one count: a high half
// of 1 (4 GiB) lets the file through, a low half below its size stops it
// with StatusOutputLimit and nothing of it left.
TEST_F(HostConformance, TheOutputLimitTakesTwoHalves) {
    ASSERT_NE(api.SetOutputLimit, nullptr) << "SetOutputLimitArc is not exported";
    arjtest::EntrySpec entry;
    entry.Name = "a.txt";
    entry.Data.assign(1000, 'a');
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("a.arj"), arjtest::MakeArchive({entry})));
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "4 GiB" : "999 bytes");
        arjtest::TempDir out;
        api.SetOutputLimit(fits ? 0u : 999u, fits ? 1u : 0u);
        api.Init(dir.EngineFile("a.arj").c_str());
        DecompExtraFeatures options;
        std::memset(&options, 0, sizeof options);
        options.PathMode = 2;
        arj::CopyString(options.OutputDir, (out.Engine() + "\\").c_str(), sizeof options.OutputDir);
        api.SetDecomp(&options);
        FileMaskList masks;
        api.InitMasks(&masks);
        api.Extract(&masks);
        api.DoneMasks(&masks);
        EXPECT_EQ(api.Status(), fits ? 0u : static_cast<uint32_t>(StatusOutputLimit));
        EXPECT_EQ(out.List(), fits ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{});
        api.Done();
    }
}

// ---- Adding on threads after the host changed a later file --------------------------

struct Rewriter {
    std::string Path;  // native path of the file to rewrite
    Bytes Content;
    int Names = 0;
};

// At the first file's name the host waits long enough for the workers to
// have read the later files ahead, then rewrites one of them.
void ARJCALLBACK RewriteLater(void* user, const char*, const char*) {
    auto* r = static_cast<Rewriter*>(user);
    if (r->Names++ != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    arjtest::WriteWholeFile(r->Path, r->Content);
}

// A file the host rewrites from an earlier file's name callback is archived
// as it is at its turn, as one thread reads it there: whether its length
// changes, or only its bytes.
TEST_F(HostConformance, AFileTheHostRewritesIsArchivedAsItIsAtItsTurn) {
    arjtest::TempDir source;
    const Bytes later(1000, 'o');
    const struct {
        const char* What;
        Bytes Content;
    } cases[] = {{"shorter", Bytes(8, 'n')}, {"same length", Bytes(1000, 'n')}};
    for (const auto& c : cases) {
        for (const int32_t threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.What) + ", threads " + std::to_string(threads));
            ASSERT_TRUE(arjtest::WriteWholeFile(source.NativeFile("first.txt"), Bytes(5000, 'f')));
            ASSERT_TRUE(arjtest::WriteWholeFile(source.NativeFile("later.txt"), later));
            ASSERT_TRUE(arjtest::WriteWholeFile(source.NativeFile("last.txt"), Bytes(3000, 'l')));
            std::remove(dir.NativeFile("t.arj").c_str());
            EXPECT_EQ(api.SetThreads(threads), threads);
            api.Create(dir.EngineFile("t.arj").c_str());
            ASSERT_EQ(api.Status(), 0u);
            CompExtraFeatures options;
            std::memset(&options, 0, sizeof options);
            options.CompressionMethod = 1;
            options.PathMode = 1;
            arj::CopyString(options.SourceBaseDir, (source.Engine() + "\\").c_str(), sizeof options.SourceBaseDir);
            api.SetComp(&options);
            Rewriter rewriter{source.NativeFile("later.txt"), c.Content};
            api.SetFileName(&rewriter, RewriteLater);
            FileMaskList list;
            api.InitMasks(&list);
            for (const char* name : {"first.txt", "later.txt", "last.txt"}) api.AppendMask(name, &list);
            api.Compress(&list);
            api.DoneMasks(&list);
            EXPECT_EQ(api.Status(), 0u);
            api.Done();

            api.Init(dir.EngineFile("t.arj").c_str());
            ArcFileList entries;
            api.InitList(&entries);
            FileMaskList all;
            api.InitMasks(&all);
            api.AppendMask("*.*", &all);
            api.BuildList(&entries, &all);
            api.DoneMasks(&all);
            ASSERT_EQ(entries.Count, 3);
            const ArcFileItem* item = entries.Head->Next;
            EXPECT_STREQ(item->Name, "later.txt");
            const uint64_t original = item->OriginalSize;  // packed fields, copied out
            const uint32_t crc = item->FileCrc;
            EXPECT_EQ(original, c.Content.size());
            EXPECT_EQ(crc, arjtest::Crc32(c.Content.data(), c.Content.size()));
            api.DoneList(&entries);
            api.Done();
        }
    }
}

TEST_F(HostConformance, TheThreadCountIsKeptWithinItsRange) {
    const struct {
        int32_t Asked, Kept;
    } cases[] = {{0, 0}, {1, 1}, {8, 8}, {64, 64}, {65, 64}, {1000, 64}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(api.SetThreads(c.Asked), c.Kept) << c.Asked;
    // A session's resets leave the setting alone; the status too.
    api.SetStatus(0);
    api.SetThreads(3);
    api.Create(dir.EngineFile("n.arj").c_str());
    api.Done();
    EXPECT_EQ(api.Status(), 0u);
    EXPECT_EQ(api.SetThreads(3), 3);
}

// ---- Code pages ---------------------------------------------------------------------

// The names of one list of cp866.arj, as the host gets them.
std::vector<std::string> ListedNames(const Api& api) {
    std::vector<std::string> names;
    api.Init(arjtest::EnginePath(arjtest::FixtureArchive("cp866.arj")).c_str());
    ArcFileList entries;
    api.InitList(&entries);
    FileMaskList all;
    api.InitMasks(&all);
    api.AppendMask("*.*", &all);
    api.BuildList(&entries, &all);
    api.DoneMasks(&all);
    for (const ArcFileItem* item = entries.Head; item != nullptr; item = item->Next) names.push_back(item->Name);
    api.DoneList(&entries);
    api.Done();
    return names;
}

// A supported pair is taken and kept across sessions; a pair no build
// converts is refused and changes nothing; 0/0 is the default again.  The
// status is left alone.
TEST_F(HostConformance, TheCodePagePairIsTakenOnlyWhenSupported) {
    ASSERT_NE(api.SetCodePages, nullptr) << "SetCodePagesArc is not exported";
    api.SetStatus(0);
    ASSERT_EQ(api.SetCodePages(866, 1251), 1);
    const std::vector<std::string> cyrillic = {"\xCF\xF0\xE8\xE2\xE5\xF2.txt",  // Привет.txt in 1251
                                               "\xCE\xF2\xF7\xE5\xF2\\\xCC\xEE\xF1\xEA\xE2\xE0.txt"};
    EXPECT_EQ(ListedNames(api), cyrillic);
    for (const auto& pair : {std::make_pair(866, 1252), std::make_pair(1251, 866), std::make_pair(0, 1251),
                             std::make_pair(65001, 65001)}) {
        EXPECT_EQ(api.SetCodePages(pair.first, pair.second), 0) << pair.first << "/" << pair.second;
        EXPECT_EQ(ListedNames(api), cyrillic) << pair.first << "/" << pair.second;
    }
    EXPECT_EQ(api.Status(), 0u);
    ASSERT_EQ(api.SetCodePages(0, 0), 1);
    const std::vector<std::string> names = ListedNames(api);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names, cyrillic);
}

// ---- The archive comment ----------------------------------------------------------

// A request refused for a cut archive changes nothing: neither the file nor
// the comment the engine holds and reports.
TEST_F(HostConformance, ARefusedCommentRequestChangesNothing) {
    arjtest::EntrySpec entry;
    entry.Name = "a.txt";
    entry.Data = {'a'};
    Bytes cut = arjtest::MakeArchive({entry}, "old");
    cut.resize(cut.size() - 4);  // no end marker
    const struct {
        const char* What;
        const char* Text;
        int32_t Length;
    } requests[] = {{"a new comment", "new text", 8}, {"removal", nullptr, 0}, {"empty text", "\0abcd", 5}};
    for (const auto& r : requests) {
        SCOPED_TRACE(r.What);
        ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("cut.arj"), cut));
        api.Init(dir.EngineFile("cut.arj").c_str());
        ASSERT_EQ(api.Status(), 0u);
        ASSERT_EQ(HeldComment(), "old");
        const int32_t flags = CommentFlags();
        ArcComment comment;
        std::memset(&comment, 0, sizeof comment);
        comment.Text = const_cast<char*>(r.Text);
        comment.Length = r.Length;
        api.SetComment(&comment);
        EXPECT_EQ(api.Status(), static_cast<uint32_t>(StatusArchiveTruncated));
        EXPECT_TRUE(arjtest::ReadWholeFile(dir.NativeFile("cut.arj")) == cut);
        EXPECT_EQ(HeldComment(), "old");
        api.SetStatus(0);  // the summary is handed out while no status stands
        EXPECT_EQ(CommentFlags(), flags);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"cut.arj"});
        api.Done();
    }
}

// A text whose first byte is zero, given with a length, is the empty
// comment: what the header can store of it.  The archive is written without
// a comment, the engine holds none and reports none, and the call succeeds,
// whatever status stood before it.
TEST_F(HostConformance, ACommentTextEndingAtItsFirstByteIsTheEmptyComment) {
    arjtest::EntrySpec entry;
    entry.Name = "a.txt";
    entry.Data = {'a'};
    for (const char* before : {"", "old"}) {
        SCOPED_TRACE(std::string("comment before: ") + before);
        ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("c.arj"), arjtest::MakeArchive({entry}, before)));
        api.Init(dir.EngineFile("c.arj").c_str());
        ASSERT_EQ(api.Status(), 0u);
        api.SetStatus(StatusWriteShort);  // left by an earlier call
        ArcComment comment;
        std::memset(&comment, 0, sizeof comment);
        comment.Text = const_cast<char*>("\0abcd");
        comment.Length = 5;
        api.SetComment(&comment);
        EXPECT_EQ(api.Status(), 0u);
        EXPECT_EQ(HeldComment(), "");
        EXPECT_EQ(CommentFlags() & 0x01, 0);
        api.Done();
        EXPECT_TRUE(arjtest::ReadWholeFile(dir.NativeFile("c.arj")) == arjtest::MakeArchive({entry}));
        EXPECT_EQ(dir.List(), std::vector<std::string>{"c.arj"});
    }
}

// ---- Volume sizes below the stub ---------------------------------------------------

// Every volume size goes to the sibling library's volume writer, whose
// answer the host gets: VkVod40.vkl refuses a split whose first volume
// could not hold the whole stub and 1 KB of the archive, leaving no file.
// The stub's length is learnt from a one-file program.
TEST_F(HostConformance, AVolumeSizeBelowTheStubIsTheVolumeWritersToRefuse) {
    std::vector<arjtest::EntrySpec> entries(3);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].Name = "f" + std::to_string(i) + ".bin";
        entries[i].Data.resize(2000);
        for (size_t b = 0; b < entries[i].Data.size(); ++b) entries[i].Data[b] = static_cast<uint8_t>(b * 7 + i);
    }
    const Bytes archive = arjtest::MakeArchive(entries);
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("src.arj"), archive));
    SfxOptions options;
    std::memset(&options, 0, sizeof options);
    options.StubKind = 2;
    options.StubVariant = 3;
    api.Init(dir.EngineFile("src.arj").c_str());
    api.CreateExe(dir.EngineFile("one.exe").c_str(), &options);
    ASSERT_EQ(api.Status(), 0u);
    api.Done();
    const size_t total = arjtest::ReadWholeFile(dir.NativeFile("one.exe")).size();
    ASSERT_GT(total, archive.size());
    std::remove(dir.NativeFile("one.exe").c_str());
    const size_t stub = total - archive.size();
    for (const size_t size : {size_t{14}, stub, stub + 1023, stub + 1024}) {
        SCOPED_TRACE(size);
        options.VolumeSize = static_cast<uint32_t>(size);
        api.Init(dir.EngineFile("src.arj").c_str());
        api.CreateExe(dir.EngineFile("setup.exe").c_str(), &options);
        const bool refused = size < stub + 1024;
        EXPECT_EQ(api.Status(), refused ? static_cast<uint32_t>(StatusVolumeTooSmall) : 0u);
        api.Done();
        if (refused) {
            EXPECT_EQ(dir.List(), std::vector<std::string>{"src.arj"});
        } else {
            EXPECT_EQ(arjtest::ReadWholeFile(dir.NativeFile("setup.exe")).size(), size);
            EXPECT_TRUE(arjtest::FileExists(dir.NativeFile("setup.e01")));
        }
        for (const std::string& name : dir.List())
            if (name != "src.arj") std::remove(dir.NativeFile(name).c_str());
        EXPECT_TRUE(arjtest::ReadWholeFile(dir.NativeFile("src.arj")) == archive);
    }
}

}  // namespace
