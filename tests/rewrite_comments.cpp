// The archive comment and the entry comments: what the rewritten headers
// hold, what the engine hands back, the limits, and the state afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "rewrite_harness.h"

using arj::Engine;
using rwtest::ArchiveOf;
using rwtest::Bytes;
using rwtest::CommentOf;
using rwtest::Directory;
using rwtest::EntrySpec;
using rwtest::File;
using rwtest::MainHeader;
using rwtest::Masks;

namespace {

class MainComment : public rwtest::RewriteTest {
protected:
    const std::vector<EntrySpec> entries = {File("a.txt", "aaa", "on a"), File("b.txt", "bb")};
};

TEST_F(MainComment, ReplacedByALongerOne) {
    Attach(ArchiveOf(MainHeader("old"), entries));
    // Taken before the call, because the rewrite updates Engine.MainHeaderLength in place.
    const int32_t headerLength = Engine.MainHeaderLength;
    const std::string text = "A new and longer archive comment.\r\nSecond line.";
    const ArcComment comment = CommentOf(text);
    SetMainCommentArc(&comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader(text), entries));
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(rwtest::HeldComment(), text);
    // The header grows by the difference of the texts alone: 47 bytes replace the 3 of "old", so
    // it becomes 44 bytes longer. The terminating zero is there before and after.
    EXPECT_EQ(Engine.MainHeaderLength, headerLength + static_cast<int32_t>(text.size()) - 3);
    EXPECT_EQ(Engine.FirstEntryPos, Engine.MainHeaderLength);
    EXPECT_EQ(Engine.ReadComments, 1);

    // The summary was built anew from the rewritten archive.
    EXPECT_EQ(Engine.InfoValid, 1);
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    // 0x01 goes with the archive comment. a.txt still carries its own comment, so 0x02 must
    // survive the rebuilding of the summary.
    EXPECT_EQ(info.CommentFlags, 0x01 | 0x02);
    EXPECT_EQ(info.FileCount, 2);
    // 3 bytes of "aaa" and 2 of "bb".
    EXPECT_EQ(info.TotalOriginal, 5);
    EXPECT_EQ(rwtest::ListNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(MainComment, RemovedWhenTheLengthIsZero) {
    const std::string old(100, 'c');
    Attach(ArchiveOf(MainHeader(old), entries));
    const int32_t headerLength = Engine.MainHeaderLength;
    const ArcComment none = CommentOf("", 0);
    SetMainCommentArc(&none);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    const Bytes archive = Archive();
    EXPECT_EQ(archive, ArchiveOf(MainHeader(), entries));
    // The size is stored low byte first at offset 2. 40 is made up of 30 fixed bytes, the name of
    // 8 characters with its zero, and the single zero of the empty comment.
    EXPECT_EQ(archive[2] | archive[3] << 8, 32 + 8);  // basic size without the 100 bytes
    EXPECT_EQ(Engine.MainHeaderLength, headerLength - 100);
    // The position has to move with the header. Left at its old value it would point 100 bytes
    // into the entries.
    EXPECT_EQ(Engine.FirstEntryPos, Engine.MainHeaderLength);
    EXPECT_EQ(rwtest::HeldComment(), "");
    EXPECT_EQ(Engine.InfoValid, 0);  // a removal refreshes nothing
    // A further operation in the same session finds the entries.
    Masks b{"b.txt"};
    DeleteFileMaskListArc(b.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader(), {entries[0]}));
}

TEST_F(MainComment, NothingToRemoveChangesNothing) {
    const Bytes archive = ArchiveOf(MainHeader(), entries);
    Attach(archive);
    // A value that neither outcome produces: a completed rewrite leaves 0 and a refusal 9956.
    // Finding 5 afterwards shows that the call returned without touching the status.
    SetArchiveStatus(5);  // left by an earlier call
    const ArcComment none = CommentOf("", 0);
    SetMainCommentArc(&none);
    EXPECT_EQ(GetArchiveStatus(), 5u);
    EXPECT_EQ(Archive(), archive);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(MainComment, RequestsThatAreRefused) {
    const Bytes archive = ArchiveOf(MainHeader("old"), entries);
    const std::string tooLong(2049, 'x');
    // In order: one byte over the limit of 2,048, a negative length, a null text with a positive
    // length, and a bad pointer with a negative length. The last one requires the length to be
    // checked before the text is read. A null text is refused here, whereas SetFileCommentsArc
    // takes it as a removal.
    const ArcComment cases[] = {
        CommentOf(tooLong),
        CommentOf("abc", -1),
        CommentOf(nullptr, 5),
        CommentOf(reinterpret_cast<const char*>(1), -7),  // never read through
    };
    for (const ArcComment& comment : cases) {
        SCOPED_TRACE(comment.Length);
        Attach(archive);
        SetMainCommentArc(&comment);
        EXPECT_EQ(GetArchiveStatus(), 9956u);
        EXPECT_EQ(Archive(), archive);
        EXPECT_EQ(rwtest::HeldComment(), "old");
        EXPECT_TRUE(Leftovers().empty());
        DoneArcFile();
    }
    Attach(archive);
    // Here the pointer to the comment itself is null, not the text inside it.
    SetMainCommentArc(nullptr);
    EXPECT_EQ(GetArchiveStatus(), 9956u);
}

TEST_F(MainComment, TheLongestCommentAndTheHeaderLimit) {
    const std::string longest(2048, 'm');
    Attach(ArchiveOf(MainHeader("old"), entries));
    const ArcComment full = CommentOf(longest);
    SetMainCommentArc(&full);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader(longest), entries));
    EXPECT_EQ(rwtest::HeldComment(), longest);
    DoneArcFile();

    // With a name of 600 characters the basic header would pass 2,600 bytes.
    const std::string name(600, 'n');
    // The second limit applies to the whole basic header: 30 + 601 + 2,049 = 2,680 bytes. The same
    // comment was accepted above behind the short name, so it is the name that causes the refusal.
    const Bytes archive = ArchiveOf(arjtest::MakeMainHeader(name, "old"), entries);
    Attach(archive);
    SetMainCommentArc(&full);
    EXPECT_EQ(GetArchiveStatus(), 9956u);
    EXPECT_EQ(Archive(), archive);
    EXPECT_EQ(rwtest::HeldComment(), "old");
    EXPECT_TRUE(Leftovers().empty());
    // 30 + 601 + 1969 = 2,600 still fits.
    const std::string fits(1968, 'f');
    const ArcComment fitting = CommentOf(fits);
    // The status still holds 9956 from the refusal, and the session is the same one. The call runs
    // all the same and ends with 0, unlike SetFileCommentsArc, which stops at an earlier failure.
    SetMainCommentArc(&fitting);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(arjtest::MakeMainHeader(name, fits), entries));
}

TEST_F(MainComment, TheTextEndsAtItsFirstZero) {
    Attach(ArchiveOf(MainHeader(), entries));
    // The array has no zero at its end, so only the length of 10 bounds it. The zero at index 3
    // ends the text earlier, and "defghi" is dropped.
    const char text[10] = {'a', 'b', 'c', 0, 'd', 'e', 'f', 'g', 'h', 'i'};
    const ArcComment comment = CommentOf(text, 10);
    SetMainCommentArc(&comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader("abc"), entries));
    EXPECT_EQ(rwtest::HeldComment(), "abc");
}

TEST_F(MainComment, StoredInTheOemCodePage) {
    Attach(ArchiveOf(MainHeader(), entries));
    const std::string text = "caf\xE9 \xC4";  // ANSI: é, Ä
    const ArcComment comment = CommentOf(text);
    SetMainCommentArc(&comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader("caf\x82 \x8E"), entries));
    EXPECT_EQ(rwtest::HeldComment(), text);
    DoneArcFile();
    // The comment is now read from the file, so the conversion is proved in both directions: E9 is
    // stored as 82 and comes back as E9.
    InitArcFile(dir.EngineFile("test.arj").c_str());
    EXPECT_EQ(rwtest::HeldComment(), text);
}

TEST_F(MainComment, EverythingAroundTheMainHeaderIsCarriedOver) {
    const Bytes program = rwtest::BytesOf("MZ a program in front of the archive");
    // Filler between the main header and the first entry. It holds no header signature, so the
    // search for the first entry passes over it.
    const Bytes gap(9, 0x22);
    const Bytes after = rwtest::BytesOf("bytes after the end marker");
    // The old and the expected archive come from one recipe and differ only in the comment.
    // ArchiveOf with an empty header supplies just the entries and the end marker.
    const auto build = [&](const std::string& comment) {
        Bytes archive = program;
        arjtest::Append(archive, MainHeader(comment));
        arjtest::Append(archive, gap);
        arjtest::Append(archive, ArchiveOf({}, entries));
        arjtest::Append(archive, after);
        return archive;
    };
    Attach(build("old"));
    ASSERT_EQ(Engine.MainHeaderPos, static_cast<int32_t>(program.size()));
    const std::string text = "new comment";
    const ArcComment comment = CommentOf(text);
    SetMainCommentArc(&comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), build(text));
    // The position counts from the start of the file, so it includes the program, the new header
    // and the gap, which this rewrite keeps.
    EXPECT_EQ(Engine.FirstEntryPos, static_cast<int32_t>(program.size() + MainHeader(text).size() + gap.size()));
    EXPECT_EQ(rwtest::ListNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

class FileComments : public rwtest::RewriteTest {};

TEST_F(FileComments, SelectedEntriesGetTheCommentOthersKeepTheirs) {
    const std::string unloaded(2300, 'u');  // longer than any comment the scan loads
    std::vector<EntrySpec> entries = {File("a.txt", "a", "old"), File("b.dat", "b", unloaded), Directory("docs"),
                                      File("docs/c.txt", "c"), File("e.txt", "e")};
    // docs/c.txt is among the selected entries, so its extended header has to pass through a
    // header that is built anew, not merely copied.
    entries[3].Extended = {Bytes(5, 0x33)};
    const Bytes after = rwtest::BytesOf("trailing bytes");
    Bytes archive = ArchiveOf(MainHeader("main"), entries);
    arjtest::Append(archive, after);
    Attach(archive);

    const std::string text = "The new comment.";
    const ArcComment comment = CommentOf(text);
    // Masks use backslashes although the stored names have slashes. The first mask selects both
    // the directory entry and the file below it.
    Masks masks{"docs\\*.*", "a.txt"};
    SetFileCommentsArc(masks.get(), &comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    std::vector<EntrySpec> expected = entries;
    // b.dat stays as it was: its comment of 2,300 bytes exceeds the limit for new comments, but
    // that limit does not apply to entries that are merely carried over.
    expected[0].Comment = expected[2].Comment = expected[3].Comment = text;
    // The data after the old end marker is gone.
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader("main"), expected));
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(Engine.ReadComments, 1);

    const std::vector<rwtest::Listed> listed = rwtest::ListEntries();
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[2].Name, "docs\\");
    EXPECT_EQ(listed[2].Comment, text);  // a directory entry gets it like a file
    EXPECT_EQ(listed[1].Comment, "");    // not loaded, yet kept as stored
    EXPECT_EQ(listed[4].Comment, "");

    // Removing: Length 0, or a null Text.
    for (const ArcComment& none : {CommentOf("ignored", 0), CommentOf(nullptr, 4)}) {
        Masks a{"a.txt"};
        // In the second round the comment is already gone. The call still succeeds, and the bytes
        // come out the same.
        SetFileCommentsArc(a.get(), &none);
        ASSERT_EQ(GetArchiveStatus(), 0u);
        expected[0].Comment = "";
        EXPECT_EQ(Archive(), ArchiveOf(MainHeader("main"), expected));
    }
}

TEST_F(FileComments, MasksThatSelectNothingKeepEveryEntry) {
    const Bytes archive = ArchiveOf(MainHeader(), {File("a.txt", "a", "x"), File("b.txt", "b")});
    Attach(archive);
    const ArcComment comment = CommentOf("unused");
    Masks masks{"none.*"};
    SetFileCommentsArc(masks.get(), &comment);
    // The call counts as a success even though no entry matched, and the comment "x" on a.txt
    // stays.
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), archive);
}

TEST_F(FileComments, LimitsAndTheStoredText) {
    // The second name leaves room for 2,049 bytes of comment and zero in
    // 2,600 basic bytes (30 + 521 + 2,049), the third does not (30 + 601).
    const std::vector<EntrySpec> entries = {File("a.txt", "a"), File(std::string(520, 'e'), "e"),
                                            File(std::string(600, 'n'), "n")};
    const std::string longest(2048, 'c');
    // "stored" is the text expected in the header, in the OEM code page, and "entry" is the index
    // of the entry that receives it. Both matter only when the status is 0.
    const struct { std::string text; int32_t length; const char* mask; uint32_t status; std::string stored; size_t entry; } cases[] = {
        {longest, 2048, "a.txt", 0, longest, 0},
        {std::string(2049, 'c'), 2049, "a.txt", 9956, "", 0},
        {"abc", -1, "a.txt", 9956, "", 0},
        {std::string("abc\0defghi", 10), 10, "a.txt", 0, "abc", 0},
        {"caf\xE9", 4, "a.txt", 0, "caf\x82", 0},
        {longest, 2048, "e*.*", 0, longest, 1},  // exactly 2,600 basic bytes
        {longest, 2048, "n*.*", 9956, "", 2},   // 2,680
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " " + c.mask);
        const Bytes archive = ArchiveOf(MainHeader(), entries);
        Attach(archive);
        const ArcComment comment = CommentOf(c.text.data(), c.length);
        Masks masks{c.mask};
        SetFileCommentsArc(masks.get(), &comment);
        EXPECT_EQ(GetArchiveStatus(), c.status);
        std::vector<EntrySpec> expected = entries;
        // After a refusal the expected archive is the old one in full.
        if (c.status == 0) expected[c.entry].Comment = c.stored;
        EXPECT_EQ(Archive(), ArchiveOf(MainHeader(), expected));
        EXPECT_TRUE(Leftovers().empty());
        DoneArcFile();
    }
    // Read back through the entry list in the ANSI code page.
    Attach(ArchiveOf(MainHeader(), entries));
    const std::string accented = "caf\xE9";
    const ArcComment comment = CommentOf(accented);
    // Upper case selects a.txt, so case plays no part in matching.
    Masks masks{"A.TXT"};
    SetFileCommentsArc(masks.get(), &comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(rwtest::ListEntries()[0].Comment, accented);
}

TEST_F(FileComments, AnEarlierFailureStillInTheStatusStopsTheCall) {
    const Bytes archive = ArchiveOf(MainHeader(), {File("a.txt", "a")});
    Attach(archive);
    SetArchiveStatus(101);
    const ArcComment comment = CommentOf("text");
    // A list without masks selects every entry. Were the status ignored, a.txt would receive the
    // comment and the archive would differ.
    Masks masks;
    SetFileCommentsArc(masks.get(), &comment);
    EXPECT_EQ(GetArchiveStatus(), 101u);
    EXPECT_EQ(Archive(), archive);
    // Without this reset the next call would stop at 101 and never reach the check of its list.
    SetArchiveStatus(0);
    SetFileCommentsArc(nullptr, &comment);  // no list is no request for every entry
    EXPECT_EQ(GetArchiveStatus(), 5u);
    EXPECT_EQ(Archive(), archive);
}

TEST_F(FileComments, TheFirstEntryFollowsTheLeadingPartAfterwards) {
    const std::vector<EntrySpec> entries = {File("a.txt", "a"), File("b.txt", "b")};
    Bytes archive = MainHeader();
    // Five bytes of filler behind the main header. Rewriting entry comments drops them, whereas
    // SetMainCommentArc keeps such a gap.
    archive.insert(archive.end(), 5, 0x44);
    arjtest::Append(archive, ArchiveOf({}, entries));
    Attach(archive);
    const ArcComment comment = CommentOf("c");
    Masks masks{"b.txt"};
    SetFileCommentsArc(masks.get(), &comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    std::vector<EntrySpec> expected = entries;
    expected[1].Comment = "c";
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader(), expected));
    // Before the call the first entry lay five bytes further on. With the filler gone, the
    // position must equal the header length, or it would point into the first entry.
    EXPECT_EQ(Engine.FirstEntryPos, Engine.MainHeaderLength);
    EXPECT_EQ(rwtest::ListNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

}  // namespace
