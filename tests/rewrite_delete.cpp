// Deleting entries: which entries go, what the new archive holds, the
// callbacks, and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "rewrite_harness.h"

using arj::Engine;
using rwtest::ArchiveOf;
using rwtest::Bytes;
using rwtest::CallbackLog;
using rwtest::Directory;
using rwtest::EntrySpec;
using rwtest::File;
using rwtest::MainHeader;
using rwtest::Masks;

namespace {

using Strings = std::vector<std::string>;

// Deletes entries by mask and compares the file with an archive built from the entries that should
// remain, in their old order. A CallbackLog registered before the call collects the names of
// deleted entries and a progress count of the kept ones, and can cancel at a chosen count. Refused
// and cancelled calls must leave the original bytes and no additional file. Since several
// deletions may run in one session, the tests also check the positions in Engine that the next
// call starts from. The last test puts the other rewriting calls through the same refusals.
class Delete : public rwtest::RewriteTest {};

// An entry with an extended header and a first header size of 34, which
// must travel byte for byte like any other.
EntrySpec WithExtendedHeader(const std::string& name) {
    EntrySpec entry = File(name, "extended");
    // Four more than the usual 30. The name follows the first header, so code that assumed 30
    // would start reading it four bytes early.
    entry.FirstHeaderSize = 34;
    entry.Extended = {Bytes(12, 0x5A)};
    return entry;
}

TEST_F(Delete, MasksThatSelectNothingRewriteTheSameArchive) {
    const Bytes archive = ArchiveOf(MainHeader("kept"), {File("a.txt", "aaa", "note"), WithExtendedHeader("x\\b.dat"),
                                                         Directory("docs"), File("c.txt", "")});
    Attach(archive);
    CallbackLog log;
    rwtest::RegisterCallbacks(&log);
    Masks masks{"nothing.*"};
    EXPECT_EQ(DeleteFileMaskListArc(masks.get()), 0);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), archive);
    EXPECT_TRUE(Leftovers().empty());
    ASSERT_EQ(log.Signals.size(), 1u);
    EXPECT_EQ(log.Signals[0], (std::pair<int64_t, int32_t>{4, 3}));
    // Progress counts kept entries, the directory included, and names are reported for deleted
    // ones only. With nothing selected that means four steps and no name.
    EXPECT_EQ(log.Progress, 4);
    EXPECT_TRUE(log.Names.empty());
}

TEST_F(Delete, WhatTheMasksSelectGoes) {
    const std::vector<EntrySpec> entries = {File("a.txt", "a"), File("docs/x.c", "x"), Directory("docs"),
                                            File("docs/sub/y.c", "y"), File("mydocs/z.c", "z"),
                                            File("A.TXT", "same name, other case"), File("b.TXT", "b"),
                                            File("a.txt", "same name again")};
    // The first mask reaches into docs/sub but not into mydocs, whose name merely ends the same
    // way. The second ignores case and so takes three entries. In the third, a mask with a forward
    // slash works too, and the names come in archive order: z.c is reported between a.txt and
    // A.TXT, not after the *.txt matches.
    const struct { std::vector<std::string> masks; Strings deleted; } cases[] = {
        {{"docs\\*.*"}, {"\\docs\\x.c", "\\docs\\", "\\docs\\sub\\y.c"}},
        {{"a.txt"}, {"\\a.txt", "\\A.TXT", "\\a.txt"}},  // every entry of that name
        {{"*.txt", "mydocs/*.c"}, {"\\a.txt", "\\mydocs\\z.c", "\\A.TXT", "\\b.TXT", "\\a.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.masks[0]);
        Attach(ArchiveOf(MainHeader(), entries));
        CallbackLog log;
        rwtest::RegisterCallbacks(&log);
        FileMaskList masks;
        InitFileMaskList(&masks);
        for (const std::string& mask : c.masks) AppendFileMask(mask.c_str(), &masks);
        DeleteFileMaskListArc(&masks);
        DoneFileMaskList(&masks);
        ASSERT_EQ(GetArchiveStatus(), 0u);

        std::vector<EntrySpec> kept;
        for (const EntrySpec& entry : entries) {
            std::string listed = "\\" + entry.Name;
            for (char& ch : listed)
                if (ch == '/') ch = '\\';
            if (entry.FileType == 3) listed += "\\";
            bool deleted = false;
            // This comparison is exact in case, so a case must list a.txt and A.TXT separately.
            // One listed name marks every entry of that name as deleted; the comparison of
            // log.Names below checks that each was reported.
            for (const std::string& name : c.deleted) deleted |= name == listed;
            if (!deleted) kept.push_back(entry);
        }
        EXPECT_EQ(Archive(), ArchiveOf(MainHeader(), kept));
        EXPECT_EQ(log.Names, c.deleted);
        // Of the eight entries, the first two cases keep five each and the third keeps three.
        EXPECT_EQ(log.Progress, static_cast<int>(kept.size()));
        EXPECT_TRUE(Leftovers().empty());
        DoneArcFile();
    }
}

TEST_F(Delete, AnEmptyMaskListDeletesEverything) {
    Attach(ArchiveOf(MainHeader("stays"), {File("a.txt", "a"), Directory("d"), File(std::string(300, 'L'), "long")}));
    Masks none;
    // A list without masks selects everything, even the 300-character name that no mask can match.
    // A null list is refused instead, as a later test shows.
    DeleteFileMaskListArc(none.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader("stays"), {}));
    DoneArcFile();
    // Still an archive, without entries.
    InitArcFile(dir.EngineFile("test.arj").c_str());
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_TRUE(rwtest::ListNames().empty());
    EXPECT_EQ(rwtest::HeldComment(), "stays");
}

TEST_F(Delete, EntriesNoMaskCanNameAreKept) {
    // A directory stored with 255 characters is listed with 256 and a name of
    // 300 with its first 254: neither may vanish when other entries go.
    const std::vector<EntrySpec> entries = {Directory(std::string(255, 'D')), File("b.txt", "b"),
                                            File(std::string(300, 'L'), "long")};
    Attach(ArchiveOf(MainHeader(), entries));
    Masks masks{"b.txt"};
    DeleteFileMaskListArc(masks.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    // The long names come back with their stored 255 and 300 characters, not with the lengths they
    // are listed at, so the copy has to come from the stored headers.
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader(), {entries[0], entries[2]}));
}

TEST_F(Delete, BasePathDoesNotChangeWhatIsDeleted) {
    // If the base path were put in front of the mask, "a.txt" would hit the second entry instead
    // of the first.
    const std::vector<EntrySpec> entries = {File("a.txt", "a"), File("base/a.txt", "b")};
    Attach(ArchiveOf(MainHeader(), entries));
    CompExtraFeatures comp;
    // The structure is a local with indeterminate contents; clearing it keeps random values in the
    // other fields from reaching the engine.
    std::memset(&comp, 0, sizeof comp);
    arj::CopyString(comp.BasePath, "base", sizeof comp.BasePath);
    SetCompExtraFeatures(&comp);
    DecompExtraFeatures decomp;
    std::memset(&decomp, 0, sizeof decomp);
    arj::CopyString(decomp.BasePath, "base", sizeof decomp.BasePath);
    SetDecompExtraFeatures(&decomp);
    // Guards the test itself: if the base path had not reached the engine, the deletion would
    // succeed without showing anything.
    ASSERT_STRNE(Engine.BasePath, "");
    Masks masks{"a.txt"};
    DeleteFileMaskListArc(masks.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader(), {entries[1]}));
}

TEST_F(Delete, CancellingLeavesTheArchiveAsItWas) {
    const Bytes archive = ArchiveOf(MainHeader(), {File("a.txt", "a"), File("b.txt", "b"), File("c.txt", "c")});
    // Progress counts kept entries, so 1 cancels at a.txt, before b.txt has been dropped, and 2
    // cancels at c.txt, after it. The count must also stop there, with no further progress
    // reported.
    for (int cancelAt : {1, 2}) {
        Attach(archive);
        CallbackLog log;
        log.CancelAt = cancelAt;
        rwtest::RegisterCallbacks(&log);
        Masks masks{"b.txt"};
        DeleteFileMaskListArc(masks.get());
        EXPECT_EQ(GetArchiveStatus(), 2926u);
        EXPECT_EQ(log.Progress, cancelAt);
        EXPECT_EQ(Archive(), archive);
        EXPECT_TRUE(Leftovers().empty());
        DoneArcFile();
    }
}

TEST_F(Delete, BytesAroundTheEntriesAreDroppedAndTheSessionGoesOn) {
    const std::vector<EntrySpec> entries = {File("a.txt", "a"), File("b.txt", "b"), File("c.txt", "c")};
    Bytes archive = MainHeader();
    // The header length before the filler is added, which is where the first entry has to be once
    // the seven bytes are dropped.
    const size_t leading = archive.size();
    archive.insert(archive.end(), 7, 0x11);  // between the main header and the first entry
    const Bytes rest = ArchiveOf({}, entries);
    archive.insert(archive.end(), rest.begin(), rest.end());
    const Bytes after = rwtest::BytesOf("data after the end marker");
    archive.insert(archive.end(), after.begin(), after.end());
    Attach(archive);
    // Shows that attaching stepped over the filler. Otherwise the check for the lower position
    // after the deletion would prove nothing.
    ASSERT_EQ(Engine.FirstEntryPos, static_cast<int32_t>(leading + 7));

    Masks b{"b.txt"};
    DeleteFileMaskListArc(b.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader(), {entries[0], entries[2]}));
    EXPECT_EQ(Engine.FirstEntryPos, static_cast<int32_t>(leading));
    EXPECT_EQ(Engine.MainHeaderLength, static_cast<int32_t>(leading));

    // A second operation in the same session finds the entries.
    EXPECT_EQ(rwtest::ListNames(), (Strings{"a.txt", "c.txt"}));
    Masks a{"a.txt"};
    DeleteFileMaskListArc(a.get());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), ArchiveOf(MainHeader(), {entries[2]}));
}

TEST_F(Delete, RefusesWithoutAnArchiveOrAList) {
    Masks masks{"*.*"};
    // The call returns the status that it also stores, so both are compared.
    EXPECT_EQ(DeleteFileMaskListArc(masks.get()), 5);  // nothing attached
    EXPECT_EQ(GetArchiveStatus(), 5u);

    const Bytes archive = ArchiveOf(MainHeader(), {File("a.txt", "a")});
    Attach(archive);
    EXPECT_EQ(DeleteFileMaskListArc(nullptr), 5);
    EXPECT_EQ(Archive(), archive);

    // An archive that is gone since it was attached.
    ASSERT_EQ(std::remove(dir.NativeFile("test.arj").c_str()), 0);
    EXPECT_EQ(DeleteFileMaskListArc(masks.get()), 5);
    // The failed call must not leave a new, empty archive behind either.
    EXPECT_TRUE(dir.List().empty());
}

TEST_F(Delete, ATruncatedEntryStopsTheDeletion) {
    Bytes archive = ArchiveOf(MainHeader(), {File("a.txt", "a"), File("b.txt", std::string(100, 'b'))});
    // The end marker takes four of the 50 bytes, so 46 of the 100 data bytes are missing as well.
    archive.resize(archive.size() - 50);  // b.txt's data ends early, no end marker
    Attach(archive);
    // The selected entry is complete and lies before the cut; the deletion is refused all the
    // same.
    Masks masks{"a.txt"};
    DeleteFileMaskListArc(masks.get());
    // Refused before anything is copied: the walk found no end marker.
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveTruncated));
    EXPECT_EQ(Archive(), archive);
    EXPECT_TRUE(Leftovers().empty());
}

// An archive whose walk stops short of its end marker is never rewritten:
// every rewrite refuses it before making a temporary file, so that what the
// walk could not reach is not dropped for good.
TEST_F(Delete, ACutOrDamagedArchiveIsNeverRewritten) {
    const Bytes whole = ArchiveOf(MainHeader("kept"), {File("a.txt", "aaa", "note"), File("b.txt", "bbb")});
    Bytes damaged = whole;
    const std::string second = "b.txt";
    const auto name = std::search(damaged.begin(), damaged.end(), second.begin(), second.end());
    // Without a match the next line would write through the end iterator.
    ASSERT_NE(name, damaged.end());
    *name ^= 0x01;  // "c.txt": the header's CRC no longer matches
    // Removes just the four-byte end marker. Both entries are complete, so the missing marker
    // alone has to be enough for a refusal.
    const Bytes cut(whole.begin(), whole.end() - 4);
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("new.txt"), rwtest::BytesOf("new")));
    const std::string source = dir.EngineFile("new.txt");

    const struct { const char* what; const Bytes* archive; uint32_t status; } archives[] = {
        {"damaged", &damaged, StatusArchiveDamaged},
        {"cut", &cut, StatusArchiveTruncated},
    };
    // Each lambda builds its lists when it runs, within the session attached for it. The update
    // refers to the source string by reference, so that string must outlive this table.
    const struct { const char* what; std::function<void()> run; } operations[] = {
        {"delete", [] { Masks masks{"a.txt"}; DeleteFileMaskListArc(masks.get()); }},
        {"archive comment", [] { const ArcComment c = rwtest::CommentOf("new"); SetMainCommentArc(&c); }},
        {"entry comments", [] {
             Masks masks{"a.txt"};
             const ArcComment c = rwtest::CommentOf("new");
             SetFileCommentsArc(masks.get(), &c);
         }},
        {"update", [&source] { Masks paths{source}; CompressFileMaskListArc(paths.get()); }},
        {"directory entry", [] { CreateDirectoryArc("new\\dir"); }},
    };
    for (const auto& a : archives) {
        for (const auto& o : operations) {
            SCOPED_TRACE(std::string(a.what) + ", " + o.what);
            Attach(*a.archive);
            // The source file new.txt is in the directory too, so the list is compared with its
            // earlier state instead of being expected empty.
            const std::vector<std::string> before = Leftovers();
            o.run();
            EXPECT_EQ(GetArchiveStatus(), a.status);
            EXPECT_EQ(Archive(), *a.archive);
            EXPECT_EQ(Leftovers(), before);
            DoneArcFile();
        }
    }
    // The whole archive is rewritten as before.
    Attach(whole);
    // The same mask as in the delete operation above, now with success: the refusals came from the
    // state of the archives, not from the request.
    Masks masks{"a.txt"};
    DeleteFileMaskListArc(masks.get());
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(rwtest::ListNames(), Strings{"b.txt"});
}

}  // namespace
