// The scan: entries, names, comments and masks, the summary arithmetic, and
// archives whose bytes lie.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "format/archive_summary.h"
#include "platform/fault_injection.h"
#include "support/arj_builder.h"
#include "support/fixture_entries.h"
#include "support/test_files.h"

using arj::Engine;
using arjtest::Bytes;
using arjtest::EntrySpec;

namespace {

EntrySpec File(const std::string& name, const std::string& data = "data", const std::string& comment = "") {
    EntrySpec entry;
    entry.Name = name;
    entry.Comment = comment;
    entry.Data.assign(data.begin(), data.end());
    return entry;
}

class Scan : public ::testing::Test {
protected:
    void TearDown() override {
        arj::fault::Reset();
        DoneArcFileList(&list);
        DoneFileMaskList(&masks);
        DoneArcFile();
    }

    // Attaches to the archive and lists it with the given masks (none: all).
    std::vector<std::string> List(const Bytes& archive, std::initializer_list<const char*> maskTexts = {},
                                  bool comments = true) {
        arjtest::WriteWholeFile(dir.NativeFile("a.arj"), archive);
        InitArcFile(dir.EngineFile("a.arj").c_str());
        EXPECT_EQ(GetArchiveStatus(), 0u);
        Engine.ReadComments = comments ? 1 : 0;
        DoneArcFileList(&list);
        DoneFileMaskList(&masks);
        InitFileMaskList(&masks);
        for (const char* mask : maskTexts) AppendFileMask(mask, &masks);
        BuildArcFileList(&list, &masks);
        std::vector<std::string> names;
        for (const ArcFileItem* item = list.Head; item; item = item->Next) names.push_back(item->Name);
        return names;
    }

    arjtest::TempDir dir;
    ArcFileList list = {0, nullptr, nullptr};
    FileMaskList masks = {nullptr, nullptr};
};

using Names = std::vector<std::string>;

TEST_F(Scan, NamesAreNormalisedAndDirectoriesMarked) {
    EntrySpec typed = File("docs", "");
    typed.FileType = 3;
    EntrySpec attrDir = File("old", "");
    attrDir.AccessMode = 0x10;
    EXPECT_EQ(List(arjtest::MakeArchive({File("dir/sub/f.txt"), typed, attrDir, File("a\\b.c")})),
              (Names{"dir\\sub\\f.txt", "docs\\", "old\\", "a\\b.c"}));
}

TEST_F(Scan, LongNamesAreCutToTheirField) {
    const std::string n255(255, 'n'), n300(300, 'm');
    const Names names = List(arjtest::MakeArchive({File(n255), File(n300)}));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], n255);
    EXPECT_EQ(names[1], n300.substr(0, 254));
    EXPECT_EQ(+list.Tail->NameLength, 254);
}

TEST_F(Scan, MasksSelectAndSkippedCommentsAreReleased) {
    const Bytes archive = arjtest::MakeArchive(
        {File("a.txt", "x", "first"), File("b.c", "y"), File("docs/c.txt", "z", "third")});
    EXPECT_EQ(List(archive, {"*.c"}), (Names{"b.c"}));
    EXPECT_EQ(static_cast<const char*>(list.Head->Comment), nullptr);  // follows a skipped entry with a comment
    EXPECT_EQ(List(archive, {"nothing.*"}), Names{});
    EXPECT_EQ(+list.Count, 0);
    EXPECT_EQ(List(archive, {"docs\\*.*", "a.txt"}), (Names{"a.txt", "docs\\c.txt"}));
    EXPECT_STREQ(list.Tail->Comment, "third");
    EXPECT_EQ(List(archive, {}, false), (Names{"a.txt", "b.c", "docs\\c.txt"}));
    EXPECT_EQ(static_cast<const char*>(list.Head->Comment), nullptr);  // comments not wanted
}

TEST_F(Scan, SizesAreUnsigned) {
    EntrySpec big = File("big.bin", "");
    big.OriginalSize = 3000000000u;
    List(arjtest::MakeArchive({big}));
    ASSERT_EQ(+list.Count, 1);
    EXPECT_EQ(+list.Head->OriginalSize, 3000000000ull);
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    EXPECT_EQ(+info.TotalOriginal, 3000000000ll);
}

// Each entry carries its method twice: the ARJ number and the host's code.
TEST_F(Scan, EntriesCarryTheHostsCodeOfTheirMethod) {
    const struct { uint8_t method; int32_t host; } cases[] = {{0, 0}, {1, 24}, {2, 23}, {3, 22}, {4, 21}, {5, 19}, {9, 19}};
    std::vector<EntrySpec> entries;
    for (const auto& c : cases) {
        entries.push_back(File("m" + std::to_string(c.method)));
        entries.back().Method = c.method;
    }
    ASSERT_EQ(List(arjtest::MakeArchive(entries)).size(), std::size(cases));
    const ArcFileItem* item = list.Head;
    for (const auto& c : cases) {
        EXPECT_EQ(+item->Method, c.method) << item->Name;
        EXPECT_EQ(+item->HostMethod, c.host) << item->Name;
        item = item->Next;
    }
}

// The largest header and comment the format allows are read like any
// other: a basic header of exactly 2,600 bytes, an entry comment of exactly
// 2,048 characters; the walk goes on behind them.  A longer comment is not
// loaded, but its entry is listed.
TEST_F(Scan, TheLargestHeadersAndCommentsAreRead) {
    const struct { const char* what; std::string name; std::string comment; size_t listedComment; } cases[] = {
        {"basic header of 2600 bytes", std::string(2600 - 30 - 2, 'h'), "", 0},
        {"comment of 2048", "c.txt", std::string(2048, 'c'), 2048},
        {"basic header of 2600 with a comment of 2048", std::string(2600 - 30 - 2 - 2048, 'n'), std::string(2048, 'k'), 2048},
        {"comment of 2049", "d.txt", std::string(2049, 'd'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EntrySpec entry = File(c.name, "data", c.comment);
        ASSERT_LE(arjtest::MakeHeader(entry).size(), 4u + 2600 + 4 + 2);
        EXPECT_EQ(List(arjtest::MakeArchive({entry, File("after.txt")})),
                  (Names{c.name.substr(0, c.name.size() > 255 ? 254 : c.name.size()), "after.txt"}));
        EXPECT_EQ(GetArchiveStatus(), 0u);
        const ArcFileItem* first = list.Head;
        ASSERT_NE(first, nullptr);
        if (c.listedComment == 0) {
            EXPECT_EQ(static_cast<const char*>(first->Comment), nullptr);
        } else {
            ASSERT_NE(static_cast<const char*>(first->Comment), nullptr);
            EXPECT_EQ(std::string(first->Comment), c.comment);
            EXPECT_EQ(+first->CommentLength, static_cast<int32_t>(c.listedComment));
        }
    }
}

TEST(Summary, RatioAndHostCodes) {
    EXPECT_EQ(arj::CompressionRatio(1300, 3000), 43);
    EXPECT_EQ(arj::CompressionRatio(0, 0), 0);
    EXPECT_EQ(arj::CompressionRatio(5, 0), 0);
    // Large totals are halved until the compressed one is below 20 MiB.
    EXPECT_EQ(arj::CompressionRatio(3000000000ll, 6000000000ll), 50);
    // The halving drops low bits: 41943040 / 41943041 comes out as 100.
    EXPECT_EQ(arj::CompressionRatio(41943040ll, 41943041ll), 100);
    EXPECT_EQ(arj::CompressionRatio(0x7FFFFFFFFFFll, 0x7FFFFFFFFFFll), 100);
    const int32_t codes[] = {1, 0, 5, 10, 6, 2, 0, 8, 0, 9, 3, 0, 0};
    for (int host = 0; host < 13; ++host) EXPECT_EQ(arj::ConvertHostOs(host), codes[host]) << host;
    EXPECT_EQ(arj::ConvertHostOs(255), 0);
}

TEST_F(Scan, SummaryCountsFilesNotDirectories) {
    EntrySpec a = File("a", std::string(1000, 'a')), b = File("b", std::string(2000, 'b')), c = File("c", "");
    a.CompressedSize = 400;
    a.Data.resize(400);
    b.CompressedSize = 900;
    b.Data.resize(900);
    a.OriginalSize = 1000;
    b.OriginalSize = 2000;
    EntrySpec d = File("d", "");
    d.FileType = 3;
    d.HostSystem = 2;
    d.AccessMode = 0x41ed;
    d.MinVersion = 7;
    EXPECT_EQ(List(arjtest::MakeArchive({d, a, b, c})).size(), 4u);
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    EXPECT_EQ(+info.FileCount, 3);
    EXPECT_EQ(+info.TotalCompressed, 1300);
    EXPECT_EQ(+info.TotalOriginal, 3000);
    EXPECT_EQ(+info.Ratio, 43);
    EXPECT_EQ(+info.InfoMinVersion, 7);
    EXPECT_EQ(+list.Head->HostOs, 2);        // the directory keeps the header's byte
    EXPECT_EQ(+list.Head->Next->HostOs, 1);  // MS-DOS
    EXPECT_EQ(+info.LastHostOs, 1);

    List(arjtest::MakeArchive({d}));
    GetExtraInfoArc(&info);
    EXPECT_EQ(+info.FileCount, 0);
    EXPECT_EQ(+info.Ratio, 0);
    EXPECT_EQ(+info.LastHostOs, 0);
    EXPECT_EQ(+info.InfoMinVersion, 7);
}

TEST_F(Scan, InformationDescribesTheHostsListOrTheWholeArchive) {
    const Bytes archive = arjtest::MakeArchive({File("a.txt"), File("b.c")});
    List(archive, {"*.c"});
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    EXPECT_EQ(+info.FileCount, 1);  // the host's list, as long as it stands
    GetExtraInfoArc(&info);
    EXPECT_EQ(+info.FileCount, 1);
    InitArcFile(dir.EngineFile("a.arj").c_str());  // no list built since
    GetExtraInfoArc(&info);
    EXPECT_EQ(+info.FileCount, 2);
    EXPECT_EQ(Engine.InfoValid, 0);  // so the next call scans again
}

// Archives that lie: the scan ends where the bytes stop making sense, lists
// what it read before, and never reads outside what it holds.
TEST_F(Scan, HostileHeadersEndTheWalk) {
    const Bytes good = arjtest::MakeArchive({File("a.txt"), File("b.txt")});
    const size_t second = arjtest::MakeMainHeader("test.arj").size() + arjtest::MakeHeader(File("a.txt")).size() + 4;
    struct Case { const char* what; Bytes bytes; size_t listed; int32_t markerMissing = 1; };
    std::vector<Case> cases;
    {
        Bytes b = good;
        b[second + 2] = 0x29;  // basic size 2601
        b[second + 3] = 0x0A;
        cases.push_back({"basic size above 2600", b, 1});
    }
    {
        Bytes b = good;
        b[second + 4] = 200;  // the name would start past the basic header
        cases.push_back({"first header size too large", b, 1});
    }
    {
        Bytes b = good;
        b.resize(second + 20);
        cases.push_back({"cut inside a header", b, 1});
    }
    {
        Bytes b = good;
        b.resize(second);
        cases.push_back({"no end marker", b, 1});
    }
    {
        EntrySpec wrap = File("w.txt");
        wrap.CompressedSize = 0xFFFFFFF0u;  // would bring the position back
        cases.push_back({"size that wraps", arjtest::MakeArchive({wrap, File("b.txt")}), 1});
    }
    {
        EntrySpec ext = File("e.txt");
        ext.Extended = {Bytes(3, 1)};
        Bytes b = arjtest::MakeArchive({ext, File("b.txt")});
        cases.push_back({"an extended header is skipped", b, 2, 0});
    }
    for (const Case& c : cases) {
        List(c.bytes);
        EXPECT_EQ(GetArchiveStatus(), 0u) << c.what;
        EXPECT_EQ(static_cast<size_t>(list.Count), c.listed) << c.what;
        // Every walk that stops short of the end marker says so.
        ArchiveInfo info;
        GetExtraInfoArc(&info);
        EXPECT_EQ(info.EndMarkerMissing, c.markerMissing) << c.what;
    }
}

// A cut archive lists every entry whose basic header and its CRC lie before
// the cut (the size of the extended headers behind may be missing), in
// order, and flags the missing end marker; testing fails it, at the entry
// whose data is cut or as an archive cut short.  One cut inside its main
// header is no archive.
TEST_F(Scan, EveryTruncationOfARealArchiveListsTheEntriesBeforeTheCut) {
    const Bytes archive = arjtest::ReadWholeFile(arjtest::FixtureArchive("comments.arj"));
    const std::vector<arjtest::FixtureEntry> entries = arjtest::ReadFixtureEntries(archive);
    ASSERT_GE(entries.size(), 2u);
    const size_t mainEnd = entries[0].HeaderOffset - 2;  // the main header's CRC read
    // Every cut near the headers, and a spread of offsets through the data.
    for (size_t cut = 0; cut < archive.size(); cut += cut < 400 ? 1 : 997) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        arjtest::WriteWholeFile(dir.NativeFile("t.arj"), archive.data(), cut);
        InitArcFile(dir.EngineFile("t.arj").c_str());
        const uint32_t attached = GetArchiveStatus();
        ArcFileList cutList = {0, nullptr, nullptr};
        FileMaskList all = {nullptr, nullptr};
        BuildArcFileList(&cutList, &all);
        std::vector<std::string> listed;
        for (const ArcFileItem* item = cutList.Head; item; item = item->Next) listed.push_back(item->Name);
        DoneArcFileList(&cutList);
        if (cut < mainEnd) {
            EXPECT_NE(attached, 0u);
            EXPECT_TRUE(listed.empty());
        } else {
            EXPECT_EQ(attached, 0u);
            EXPECT_EQ(GetArchiveStatus(), 0u);
            std::vector<std::string> expected;
            bool dataCut = false;  // the last entry listed lacks some of its data
            for (const arjtest::FixtureEntry& e : entries)
                if (e.DataOffset - 2 <= cut) {
                    dataCut = e.DataOffset + e.CompressedSize > cut;
                    std::string name = e.Name;
                    for (char& c : name) c = c == '/' ? '\\' : c;
                    expected.push_back(name);
                }
            EXPECT_EQ(listed, expected);
            ArchiveInfo info;
            GetExtraInfoArc(&info);
            EXPECT_EQ(info.EndMarkerMissing, 1);
            // Testing fails the entry whose data is cut, or else the archive
            // as cut short.
            TestArc();
            if (dataCut) {
                EXPECT_NE(GetArchiveStatus(), 0u);
            } else {
                EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveTruncated));
            }
        }
        DoneArcFile();
    }
}

TEST_F(Scan, ReadFailureAfterTheFirstChunkKeepsTheEntriesBefore) {
    // Entries spread over more than one read-ahead chunk.
    std::vector<EntrySpec> entries;
    for (int i = 0; i < 4; ++i) entries.push_back(File("f" + std::to_string(i), std::string(40000, 'x')));
    List(arjtest::MakeArchive(entries));
    ASSERT_EQ(+list.Count, 4);
    DoneArcFileList(&list);
    SetArchiveStatus(0);
    arj::fault::FailAt(arj::FaultSite::Read, 2);
    BuildArcFileList(&list, &masks);
    arj::fault::Reset();
    EXPECT_EQ(GetArchiveStatus(), 5u);
    EXPECT_GE(+list.Count, 1);
    EXPECT_LT(+list.Count, 4);
}

TEST_F(Scan, FailuresKeepWhatWasRead) {
    const Bytes archive = arjtest::MakeArchive({File("a.txt", "x", "c1"), File("b.txt", "y", "c2")});
    List(archive);
    ASSERT_EQ(+list.Count, 2);
    // Item allocations: the comment of a is the first allocation, a's item
    // the second, b's comment the third.
    for (int nth = 1; nth <= 4; ++nth) {
        DoneArcFileList(&list);
        SetArchiveStatus(0);
        arj::fault::FailAt(arj::FaultSite::Alloc, nth);
        BuildArcFileList(&list, &masks);
        arj::fault::Reset();
        EXPECT_EQ(GetArchiveStatus(), 8u) << nth;
        EXPECT_EQ(+list.Count, (nth - 1) / 2) << nth;
    }
    DoneArcFileList(&list);
    SetArchiveStatus(0);
    arj::fault::FailAt(arj::FaultSite::Read, 1);
    BuildArcFileList(&list, &masks);
    arj::fault::Reset();
    EXPECT_EQ(GetArchiveStatus(), 5u);
    EXPECT_EQ(+list.Count, 0);

    DoneArcFileList(&list);
    SetArchiveStatus(0);
    arj::fault::FailAt(arj::FaultSite::Open, 1);
    BuildArcFileList(&list, &masks);
    arj::fault::Reset();
    EXPECT_EQ(GetArchiveStatus(), 5u);
    EXPECT_EQ(+list.Count, 0);
}

}  // namespace

// One flipped bit anywhere in a header, from its id to its CRC, makes that
// header damage: its entry is never listed under another name, the walk goes
// on at the next header, the listing flags the archive, and testing fails
// as damaged.  A damaged main header is never replaced by the first entry's
// header.
TEST_F(Scan, AFlippedHeaderBitEndsTheWalkAsDamage) {
    const Bytes good = arjtest::MakeArchive({File("docs/a.txt"), File("docs/b.txt"), File("docs/c.txt")});
    const size_t mainLength = arjtest::MakeMainHeader("test.arj").size();
    const size_t entryLength = arjtest::MakeHeader(File("docs/a.txt")).size() + 4;
    // The first entry's id is left whole: bytes without it behind the main
    // header are a gap, which the first entry may follow.
    const struct { const char* what; size_t start; size_t from; std::vector<std::string> listed; } headers[] = {
        {"the second entry", mainLength + entryLength, 0, {"docs\\a.txt", "docs\\c.txt"}},
        {"the first entry", mainLength, 2, {"docs\\b.txt", "docs\\c.txt"}},
    };
    for (const auto& h : headers) {
        // The id, the basic header and its CRC: all but the extended size.
        for (size_t at = h.start + h.from; at < h.start + entryLength - 4 - 2; ++at) {
            SCOPED_TRACE(std::string(h.what) + ", byte " + std::to_string(at - h.start));
            Bytes b = good;
            b[at] ^= 0x08;
            const std::vector<std::string> names = List(b);
            EXPECT_EQ(names, h.listed) << names.size();
            ArchiveInfo info;
            GetExtraInfoArc(&info);
            EXPECT_EQ(info.EndMarkerMissing, 1);
            // The damaged header's bytes up to the next header are skipped.
            uint32_t offset = 0, length = 0;
            EXPECT_EQ(GetSkippedRangeArc(0, nullptr, &offset, &length), 1);
            EXPECT_EQ(offset, h.start);
            EXPECT_EQ(length, entryLength);  // the header and its data
            TestArc();
            EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveDamaged));
            SetArchiveStatus(0);
        }
    }
    for (size_t at = 0; at < mainLength - 2; ++at) {
        SCOPED_TRACE("main header, byte " + std::to_string(at));
        Bytes b = good;
        b[at] ^= 0x08;
        arjtest::WriteWholeFile(dir.NativeFile("a.arj"), b);
        // The archive is read from its first entry, its start skipped.
        const std::vector<std::string> names = List(b);
        EXPECT_EQ(names, (std::vector<std::string>{"docs\\a.txt", "docs\\b.txt", "docs\\c.txt"}));
        uint32_t offset = 1, length = 0;
        EXPECT_EQ(GetSkippedRangeArc(0, nullptr, &offset, &length), 1);
        EXPECT_EQ(offset, 0u);
        EXPECT_EQ(length, mainLength);
        TestArc();
        EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveDamaged));
        SetArchiveStatus(0);
    }
    // A cut archive still tests as cut, a whole one as whole.
    List(Bytes(good.begin(), good.end() - 4));
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveTruncated));
    List(good);
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 0u);
}
