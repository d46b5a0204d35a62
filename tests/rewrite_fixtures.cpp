// The reference archives rewritten: deleting from them, commenting them, and
// reading what was written back, with every untouched byte where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "rewrite_harness.h"
#include "support/manifest.h"

using arj::Engine;
using arjtest::ManifestRow;
using rwtest::Bytes;
using rwtest::CommentOf;
using rwtest::Masks;

namespace {

// The listed form of a stored name, as in the manifest (the OEM bytes of
// DOS names in the ANSI code page; the first entries of the archives from a
// UNIX host are ASCII).
std::string ListedName(const ManifestRow& row) {
    std::string name = arjtest::AnsiFromOem(row.Name);
    for (char& c : name)
        if (c == '/') c = '\\';
    // File type 3 is a directory, which the engine lists with a backslash at its end. back() needs
    // a name that is not empty.
    if (row.FileType == 3 && name.back() != '\\') name += '\\';
    return name;
}

// An entry's raw bytes from the start of its header to the end of its packed data. The position is
// left out on purpose: entries move when something before them changes size, but their bytes must
// not.
struct Stretch {
    std::string Name;
    Bytes Bytes_;
};

// Every entry of the attached archive with its stretch of bytes.
std::vector<Stretch> Stretches(const Bytes& file) {
    // The engine supplies the positions and the bytes are cut from "file", so the caller must pass
    // the contents of the archive that is attached at that moment.
    ArcFileList list;
    InitArcFileList(&list);
    // A list with no masks in it selects every entry. That differs from passing no list at all,
    // which is an error.
    FileMaskList all = {nullptr, nullptr};
    BuildArcFileList(&list, &all);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    std::vector<Stretch> out;
    for (const ArcFileItem* item = list.Head; item != nullptr; item = item->Next) {
        const size_t from = static_cast<size_t>(item->HeaderPos);
        // HeaderLength covers everything in front of the packed data, so header, comment and
        // extended headers are all part of the stretch.
        const size_t to = from + static_cast<size_t>(item->HeaderLength) + static_cast<size_t>(item->CompressedSize);
        EXPECT_LE(to, file.size());
        out.push_back({item->Name, Bytes(file.begin() + from, file.begin() + to)});
    }
    // Names and bytes have been copied by now, so nothing in "out" refers to the list that is
    // released here.
    DoneArcFileList(&list);
    return out;
}

// The length must not exceed the size of the bytes.
Bytes Prefix(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); }

class Fixtures : public rwtest::RewriteTest, public ::testing::WithParamInterface<std::string> {
protected:
    void AttachFixture(const std::string& archive) {
        Attach(arjtest::ReadWholeFile(arjtest::DataFile("fixtures/archives/" + archive)), archive);
    }
    // The manifest also has a row for each main header. Those are left out, so rows[0] is the
    // first real entry.
    std::vector<ManifestRow> Entries(const std::string& archive) const {
        std::vector<ManifestRow> rows;
        for (const ManifestRow& row : arjtest::LoadManifest())
            if (row.Archive == archive && !row.IsMain) rows.push_back(row);
        return rows;
    }
};

TEST_P(Fixtures, DeletingTheFirstEntryKeepsEverythingElse) {
    const std::string archive = GetParam();
    const std::vector<ManifestRow> rows = Entries(archive);
    ASSERT_FALSE(rows.empty());
    AttachFixture(archive);
    const Bytes before = Archive();
    // The end of the main header, read before the deletion because the engine's fields describe
    // the rewritten archive afterwards.
    const int32_t leading = arj::Engine.MainHeaderPos + arj::Engine.MainHeaderLength;
    const std::vector<Stretch> old = Stretches(before);

    const std::string deleted = ListedName(rows[0]);
    Masks masks{deleted};
    DeleteFileMaskListArc(masks.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_TRUE(Leftovers().empty());
    const Bytes after = Archive();
    // The leading part (a program in front, the main header) byte for byte.
    EXPECT_EQ(Prefix(after, static_cast<size_t>(leading)), Prefix(before, static_cast<size_t>(leading)));

    std::vector<Stretch> expected;
    // Filtered by name rather than by index, since the mask removes every entry that is listed
    // under that name.
    for (const Stretch& s : old)
        if (s.Name != deleted) expected.push_back(s);
    DoneArcFile();
    // Reopened so that the positions used by Stretches come from the file as written, not from
    // what the session remembers.
    InitArcFile(dir.EngineFile(archive).c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    const std::vector<Stretch> now = Stretches(after);
    ASSERT_EQ(now.size(), expected.size());
    for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].Name, expected[i].Name);
        EXPECT_TRUE(now[i].Bytes_ == expected[i].Bytes_) << now[i].Name;
    }
    // The end marker is a header signature followed by a basic size of zero. It must be the last
    // thing in the file, so nothing may follow it after a deletion.
    const Bytes end(after.end() - 4, after.end());
    EXPECT_EQ(end, (Bytes{0x60, 0xEA, 0, 0}));
}

TEST_P(Fixtures, ANewArchiveCommentIsReadBackAndTheRestStays) {
    const std::string archive = GetParam();
    AttachFixture(archive);
    ArchiveInfo summary;
    // Kept for comparison: the new comment may add its own flag, but file count, total size and
    // the other flags must stay.
    GetExtraInfoArc(&summary);
    const Bytes before = Archive();
    const int32_t pos = arj::Engine.MainHeaderPos;
    const int32_t oldLength = arj::Engine.MainHeaderLength;
    const std::vector<Stretch> old = Stretches(before);

    const std::string text = "Commented: caf\xE9 na\xEFve \xC6.";  // ANSI é ï Æ
    const ArcComment comment = CommentOf(text);
    SetMainCommentArc(&comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(rwtest::HeldComment(), text);
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    EXPECT_EQ(info.CommentFlags, summary.CommentFlags | 1);
    EXPECT_EQ(info.FileCount, summary.FileCount);
    EXPECT_EQ(info.TotalOriginal, summary.TotalOriginal);

    const Bytes after = Archive();
    EXPECT_EQ(Prefix(after, static_cast<size_t>(pos)), Prefix(before, static_cast<size_t>(pos)));
    // Behind the main header every byte is the old one.
    const int32_t newLength = arj::Engine.MainHeaderLength;
    // This has to stop the test on failure: std::equal takes its length from the first range only
    // and would run past the end of a shorter "before".
    ASSERT_EQ(after.size() - static_cast<size_t>(pos + newLength), before.size() - static_cast<size_t>(pos + oldLength));
    EXPECT_TRUE(std::equal(after.begin() + pos + newLength, after.end(), before.begin() + pos + oldLength));
    // The comment sits in the header in the OEM code page.
    const Bytes stored = rwtest::BytesOf("Commented: caf\x82 na\x8Bve \x92.");
    // The search is confined to the main header, so the same text elsewhere in the file would not
    // count. std::search returns the end of the range when it finds nothing.
    EXPECT_NE(std::search(after.begin() + pos, after.begin() + pos + newLength, stored.begin(), stored.end()),
              after.begin() + pos + newLength);

    // A fresh session reads the same comment and the same entries.
    DoneArcFile();
    InitArcFile(dir.EngineFile(archive).c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(arj::Engine.MainHeaderPos, pos);
    EXPECT_EQ(rwtest::HeldComment(), text);
    const std::vector<Stretch> now = Stretches(after);
    ASSERT_EQ(now.size(), old.size());
    // The entries have moved by the change in header length, so only their bytes are compared.
    for (size_t i = 0; i < now.size(); ++i) EXPECT_TRUE(now[i].Bytes_ == old[i].Bytes_) << now[i].Name;
}

// Every rewrite refuses the volumes of a set (rewrite_volume_sets.cpp).
INSTANTIATE_TEST_SUITE_P(All, Fixtures, ::testing::ValuesIn(arjtest::SingleArchives(arjtest::LoadManifest())),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             // Test names may hold only letters, digits and underscores:
                             // "behind-50000.arj" becomes "behind_50000".
                             std::string name = param.param.substr(0, param.param.find('.'));
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

class FixtureComments : public rwtest::RewriteTest {};

TEST_F(FixtureComments, EntryCommentsOfTheCommentedArchive) {
    Attach(arjtest::ReadWholeFile(arjtest::DataFile("fixtures/archives/comments.arj")), "comments.arj");
    const std::string mainComment = rwtest::HeldComment();
    // An empty comment here would make the comparison at the end of the test meaningless.
    ASSERT_FALSE(mainComment.empty());
    const std::string text = "r\xE9sum\xE9";
    const ArcComment comment = CommentOf(text);
    Masks masks{"SUM.BIN", "docs\\sub\\*.*"};
    SetFileCommentsArc(masks.get(), &comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    for (const rwtest::Listed& entry : rwtest::ListEntries()) {
        SCOPED_TRACE(entry.Name);
        // Three outcomes are told apart: an entry that keeps its own comment, the two that the
        // masks select, and the rest, which had none and gain none.
        if (entry.Name == "alice29.txt")
            EXPECT_EQ(entry.Comment, "A comment on one entry.");
        else if (entry.Name == "sum.bin" || entry.Name == "docs\\sub\\xargs.1")
            EXPECT_EQ(entry.Comment, text);
        else
            EXPECT_EQ(entry.Comment, "");
    }
    const Bytes after = Archive();
    // The archive's headers come from a UNIX host: the comment is stored
    // in UTF-8, as such headers are read.
    const Bytes stored = rwtest::BytesOf("r\xC3\xA9sum\xC3\xA9");
    EXPECT_NE(std::search(after.begin(), after.end(), stored.begin(), stored.end()), after.end());

    // Removing every entry's comment leaves the archive comment alone.
    Masks all;
    // With no masks in the list, the removal applies to every entry, including alice29.txt, whose
    // comment survived the first call.
    const ArcComment none = CommentOf("", 0);
    SetFileCommentsArc(all.get(), &none);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();
    InitArcFile(dir.EngineFile("comments.arj").c_str());
    EXPECT_EQ(rwtest::HeldComment(), mainComment);
    for (const rwtest::Listed& entry : rwtest::ListEntries()) EXPECT_EQ(entry.Comment, "") << entry.Name;
}

TEST_F(FixtureComments, TheSelfExtractingProgramStaysInFront) {
    const Bytes original = arjtest::ReadWholeFile(arjtest::DataFile("fixtures/archives/behind-50000.arj"));
    Attach(original, "behind-50000.arj");
    ASSERT_EQ(arj::Engine.MainHeaderPos, 50000);
    const std::string text = "note";
    const ArcComment comment = CommentOf(text);
    Masks docs{"docs\\*.*"};
    SetFileCommentsArc(docs.get(), &comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    // Three different rewrites run in one session without reopening. Each depends on the positions
    // that the one before it left behind, and all of them have to count from 50,000 rather than
    // from 0.
    SetMainCommentArc(&comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    Masks alice{"alice29.txt"};
    DeleteFileMaskListArc(alice.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);

    const Bytes after = Archive();
    EXPECT_EQ(Prefix(after, 50000), Prefix(original, 50000));
    DoneArcFile();
    InitArcFile(dir.EngineFile("behind-50000.arj").c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(arj::Engine.MainHeaderPos, 50000);
    EXPECT_EQ(rwtest::HeldComment(), text);
    const std::vector<rwtest::Listed> entries = rwtest::ListEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "docs\\fields.c");
    // This comment was written by the first of the three calls, so it has passed through two
    // further rewrites.
    EXPECT_EQ(entries[0].Comment, text);
}

TEST_F(FixtureComments, AnOemNameIsSelectedByItsAnsiForm) {
    Attach(arjtest::ReadWholeFile(arjtest::DataFile("fixtures/archives/oem-name.arj")), "oem-name.arj");
    const ArcComment comment = CommentOf("x");
    // C9 is the capital of E9 in the ANSI code page. The match therefore needs the stored OEM name
    // converted first, and case ignored beyond the ASCII letters.
    Masks upper{"CAF\xC9.TXT"};
    SetFileCommentsArc(upper.get(), &comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    const std::vector<rwtest::Listed> entries = rwtest::ListEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "caf\xE9.txt");
    EXPECT_EQ(entries[0].Comment, "x");
    Masks lower{"caf\xE9.txt"};
    DeleteFileMaskListArc(lower.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    // The archive had a single entry. Deleting it succeeds and leaves an archive that lists
    // nothing.
    EXPECT_TRUE(rwtest::ListNames().empty());
}

}  // namespace
