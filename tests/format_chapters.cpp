// Chapter archives through the exports: chapters.arj holds two backups of a
// folder (chapter 1: alice29.txt and one.dat; chapter 2, the current one:
// alice29.txt and run300.dat), each ending with a label entry.  Lists, the
// summary, testing and extraction take one chapter, by default the current
// one; labels are listed only when asked for and never come out as files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arjengine.h"
#include "platform/paths.h"
#include "support/fixture_entries.h"
#include "support/test_files.h"

namespace {

using Names = std::vector<std::string>;

// The exports are given engine paths while the test helpers read files by native ones, so the
// fixture's path is converted here.
std::string FixturePath(const std::string& archive) { return arjtest::EnginePath(arjtest::FixtureArchive(archive)); }

// The fields that chapter selection is judged by. The name is copied into a string, so a Listed
// stays usable after the engine's list has been released.
struct Listed {
    std::string Name;
    int FirstChapter, LastChapter, Label;
    bool operator==(const Listed& other) const {
        return Name == other.Name && FirstChapter == other.FirstChapter && LastChapter == other.LastChapter &&
               Label == other.Label;
    }
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, for example
// "alice29.txt 1..2" or "<<<001>>> 1..1 label".
void PrintTo(const Listed& listed, std::ostream* os) {
    *os << listed.Name << " " << listed.FirstChapter << ".." << listed.LastChapter << (listed.Label ? " label" : "");
}

// The engine keeps its session, callbacks and extraction record between calls, so each test starts
// on a freshly attached chapters.arj and TearDown clears what a test may have set.
class Chapters : public ::testing::Test {
protected:
    void SetUp() override { Attach("chapters.arj"); }
    void TearDown() override {
        // The extraction test registers callbacks with the addresses of its own locals. They are
        // removed here so that no later test makes the engine write through them.
        SetSetSignalProc(nullptr, nullptr);
        SetSetFileNameProc(nullptr, nullptr);
        DoneArcFile();
        // A zeroed record replaces the one the extraction tests set, or their output folder and
        // path mode would carry over into the next test.
        DecompExtraFeatures clean;
        std::memset(&clean, 0, sizeof clean);
        SetDecompExtraFeatures(&clean);
    }

    // Ending the old session first also drops any chapter selection, so SetChapterArc has to come
    // after this call. A failed ASSERT returns only from this helper, not from the test that
    // called it.
    void Attach(const std::string& archive) {
        DoneArcFile();
        InitArcFile(FixturePath(archive).c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
    }

    // Builds an unmasked list under the current selection, copies it in list order and releases
    // it, so a caller has nothing to free.
    std::vector<Listed> List() {
        ArcFileList list = {0, nullptr, nullptr};
        FileMaskList all = {nullptr, nullptr};
        BuildArcFileList(&list, &all);
        EXPECT_EQ(GetArchiveStatus(), 0u);
        std::vector<Listed> listed;
        for (const ArcFileItem* i = list.Head; i != nullptr; i = i->Next)
            listed.push_back({i->Name, i->FirstChapter, i->LastChapter, i->ChapterLabel});
        // The unary plus makes a copy of the field: the check macros take references, which cannot
        // be bound to a member of a packed record.
        EXPECT_EQ(+list.Count, static_cast<int32_t>(listed.size()));
        DoneArcFileList(&list);
        return listed;
    }

    ArchiveInfo Summary() {
        ArchiveInfo info;
        GetExtraInfoArc(&info);
        return info;
    }
};

// An entry's range runs from the first to the last chapter that holds it: alice29.txt is in both
// backups, hence 1..2, while a label belongs to its own chapter alone.
const Listed kAlice = {"alice29.txt", 1, 2, 0}, kOne = {"one.dat", 1, 1, 0}, kRun = {"run300.dat", 2, 2, 0},
             kLabel1 = {"<<<001>>>", 1, 1, 1}, kLabel2 = {"<<<002>>>", 2, 2, 1};

TEST_F(Chapters, TheCurrentChapterIsTakenByDefault) {
    EXPECT_EQ(+Summary().FileCount, 2);  // before any list, too
    EXPECT_EQ(List(), (std::vector<Listed>{kAlice, kRun}));
    const ArchiveInfo info = Summary();
    EXPECT_EQ(+info.FileCount, 2);
    EXPECT_EQ(+info.CurrentChapter, 2);
    // Only chapter 2 is summed: 152089 bytes of alice29.txt and 300 of run300.dat. One.dat, found
    // only in chapter 1, must add nothing.
    EXPECT_EQ(+info.TotalOriginal, 152089 + 300);
    EXPECT_EQ(+info.TotalCompressed, 55124 + 13);
    EXPECT_EQ(+info.VolumeCount, 0);
    EXPECT_EQ(+info.PartialFiles, 0);
}

TEST_F(Chapters, SetChapterArcSelectsTheEntriesAndTheLabels) {
    // Expected is in archive order, so with everything selected chapter 1's label stands between
    // one.dat and run300.dat. Files leaves the labels out: five entries there, but a file count of
    // 3.
    const struct {
        int32_t Chapter, Labels;
        std::vector<Listed> Expected;
        int32_t Files;
    } cases[] = {
        {ARJ_CHAPTER_CURRENT, 0, {kAlice, kRun}, 2},
        {1, 0, {kAlice, kOne}, 2},
        {2, 1, {kAlice, kRun, kLabel2}, 2},
        {ARJ_CHAPTER_ALL, 0, {kAlice, kOne, kRun}, 3},
        {ARJ_CHAPTER_ALL, 1, {kAlice, kOne, kLabel1, kRun, kLabel2}, 3},
        {3, 0, {}, 0},  // a chapter the archive does not have yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("chapter " + std::to_string(c.Chapter) + (c.Labels ? " with labels" : ""));
        // The archive is not attached again between cases, so each call must replace both halves
        // of the previous selection, such as the labels switched on by the case before.
        SetChapterArc(c.Chapter, c.Labels);
        EXPECT_EQ(List(), c.Expected);
        const ArchiveInfo info = Summary();
        EXPECT_EQ(+info.FileCount, c.Files);  // labels are no files
        EXPECT_EQ(+info.CurrentChapter, 2);   // the archive's, whatever is selected
    }
}

TEST_F(Chapters, TheSelectionLastsUntilTheSessionEnds) {
    // An error is planted first to show that selecting a chapter neither clears nor replaces the
    // status. It is reset before List, which expects 0.
    SetArchiveStatus(StatusCrcError);
    SetChapterArc(1, 0);
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusCrcError));  // left alone
    SetArchiveStatus(0);
    EXPECT_EQ(List(), (std::vector<Listed>{kAlice, kOne}));
    // The repeated list shows that building one does not use up the selection.
    EXPECT_EQ(List(), (std::vector<Listed>{kAlice, kOne}));
    Attach("chapters.arj");
    EXPECT_EQ(List(), (std::vector<Listed>{kAlice, kRun}));
}

// Masks select within the chapter: a file of another chapter is out of
// their reach.
TEST_F(Chapters, MasksSelectWithinTheChapter) {
    FileMaskList masks;
    InitFileMaskList(&masks);
    // The mask also fits one.dat, so a count of 1 below proves that the chapter is applied as well
    // as the mask.
    ASSERT_EQ(AppendFileMask("*.dat", &masks), 1);
    ArcFileList list = {0, nullptr, nullptr};
    BuildArcFileList(&list, &masks);
    ASSERT_EQ(+list.Count, 1);
    EXPECT_STREQ(list.Head->Name, "run300.dat");
    DoneArcFileList(&list);

    arjtest::TempDir target;
    DecompExtraFeatures record;
    std::memset(&record, 0, sizeof record);
    record.PathMode = 2;
    arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
    SetDecompExtraFeatures(&record);
    // Extraction uses the same masks as the list above, so they are released only after it.
    ExtractFileMaskListArc(&masks);
    DoneFileMaskList(&masks);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(target.Files(), Names{"run300.dat"});
}

// Testing and extraction take the selected chapter's files, and a label is
// never tested, named to the host or written, even when listed.
TEST_F(Chapters, TestingAndExtractionTakeTheSelectedChapter) {
    const struct {
        int32_t Chapter, Labels;
        Names Files;
    } cases[] = {
        {ARJ_CHAPTER_CURRENT, 0, {"alice29.txt", "run300.dat"}},
        {1, 0, {"alice29.txt", "one.dat"}},
        {ARJ_CHAPTER_ALL, 1, {"alice29.txt", "one.dat", "run300.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("chapter " + std::to_string(c.Chapter));
        // The expected progress total is the sum of the original files' sizes. Labels are not in
        // Files and so add nothing to it.
        int64_t total = 0;
        for (const std::string& file : c.Files)
            total += static_cast<int64_t>(arjtest::ReadWholeFile(arjtest::FixtureOriginal(file)).size());
        arjtest::TempDir target;
        // Testing runs first, while the folder is still empty, so a file written by TestArc would
        // show up. Extraction then fills the same folder.
        for (const bool extract : {false, true}) {
            SCOPED_TRACE(extract ? "extraction" : "testing");
            // Attaching ends the previous pass's session, so the selection is made again straight
            // after it.
            Attach("chapters.arj");
            SetChapterArc(c.Chapter, c.Labels);
            DecompExtraFeatures record;
            std::memset(&record, 0, sizeof record);
            record.PathMode = 2;
            arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
            SetDecompExtraFeatures(&record);
            // The callback overwrites this with each value reported, so it ends as the last one,
            // which must equal the total. Starting at -1 tells "never called" from a reported 0.
            int64_t signalled = -1;
            SetSetSignalProc(&signalled, [](void* user, int64_t t, int32_t) {
                if (user != nullptr) *static_cast<int64_t*>(user) = t;
            });
            Names named;
            // A lambda without captures converts to a plain function pointer, so the vector is
            // reached through the user pointer.
            SetSetFileNameProc(&named, [](void* user, const char* source, const char*) {
                static_cast<Names*>(user)->push_back(source);
            });
            if (extract) {
                FileMaskList all = {nullptr, nullptr};
                ExtractFileMaskListArc(&all);
            } else {
                TestArc();
            }
            EXPECT_EQ(GetArchiveStatus(), 0u);
            EXPECT_EQ(signalled, total);
            EXPECT_EQ(named.size(), c.Files.size());
            for (const std::string& name : named) EXPECT_EQ(name.find("<<<"), std::string::npos) << name;
            EXPECT_EQ(target.Files(), extract ? c.Files : Names{});
        }
        // Contents are compared inside EXPECT_TRUE, since EXPECT_EQ would try to print both byte
        // vectors on a mismatch.
        for (const std::string& file : c.Files)
            EXPECT_TRUE(arjtest::ReadWholeFile(target.NativeFile(file)) ==
                        arjtest::ReadWholeFile(arjtest::FixtureOriginal(file)))
                << file;
    }
}

// An archive without chapters (current chapter 0) is taken whole whatever
// the selection, and the chapter and volume fields stay zero.
TEST_F(Chapters, AnArchiveWithoutChaptersIsTakenWhole) {
    for (const int32_t chapter : {ARJ_CHAPTER_CURRENT, 1, ARJ_CHAPTER_ALL}) {
        SCOPED_TRACE(chapter);
        Attach("method1.arj");
        // Labels are asked for too, so that a plain entry wrongly taken for a label would show.
        SetChapterArc(chapter, 1);
        ArcFileList list = {0, nullptr, nullptr};
        FileMaskList all = {nullptr, nullptr};
        BuildArcFileList(&list, &all);
        EXPECT_EQ(+list.Count, 10);
        for (const ArcFileItem* i = list.Head; i != nullptr; i = i->Next) {
            SCOPED_TRACE(i->Name);
            // Adding the fields lets one check cover them all, as long as none is negative.
            EXPECT_EQ(i->FirstChapter + i->LastChapter + i->ChapterLabel + i->Pieces, 0);
            EXPECT_EQ(i->FirstVolume + i->LastVolume, 0);
        }
        DoneArcFileList(&list);
        const ArchiveInfo info = Summary();
        EXPECT_EQ(+info.FileCount, 10);
        EXPECT_EQ(+info.VolumeCount, 0);
        EXPECT_EQ(+info.CurrentChapter, 0);
        EXPECT_EQ(+info.PartialFiles, 0);
    }
}

}  // namespace
