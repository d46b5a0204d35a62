// Reading the reference archives: every listing, summary and comment must be
// exactly what the manifest of the independent archiver says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "support/fixture_entries.h"
#include "support/manifest.h"
#include "support/test_files.h"

using arj::Engine;
using arjtest::ManifestRow;

namespace {

uint32_t LocalDosStamp(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    const std::tm* tm = std::localtime(&t);
    return static_cast<uint32_t>((tm->tm_year + 1900 - 1980) << 25 | (tm->tm_mon + 1) << 21 | tm->tm_mday << 16 |
                                 tm->tm_hour << 11 | tm->tm_min << 5 | tm->tm_sec / 2);
}

// The ANSI form of a UNIX host's name: the fixtures' UTF-8 names hold only
// two-byte characters of ISO-8859-1, and a name that is not UTF-8 is
// ISO-8859-1, which ANSI holds as it is.
std::string FromUnixHost(const std::string& stored) {
    std::string decoded;
    for (size_t i = 0; i < stored.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(stored[i]);
        if (b < 0x80) {
            decoded.push_back(stored[i]);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < stored.size() &&
                   (static_cast<uint8_t>(stored[i + 1]) & 0xC0) == 0x80) {
            decoded.push_back(static_cast<char>((b & 0x03) << 6 | (static_cast<uint8_t>(stored[++i]) & 0x3F)));
        } else {
            return stored;
        }
    }
    return decoded;
}

// The name a host sees: slashes as backslashes, a final one for directories,
// a UNIX host's bytes decoded, the OEM bytes of the others in the ANSI code
// page ("caf\x82.txt", and cp866.arj's names, which the engine reads as code
// page 437 like every DOS name).
std::string ListedName(const ManifestRow& row) {
    std::string name = row.Host == 2 ? FromUnixHost(row.Name) : arjtest::AnsiFromOem(row.Name);
    for (char& c : name)
        if (c == '/') c = '\\';
    if (row.FileType == 3 && name.back() != '\\') name += '\\';
    return name;
}

int32_t ConvertedHostOs(int host) {
    return host == 0 ? 1 : host == 2 ? 5 : -1;
}

class FixtureListing : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override { DoneArcFile(); }
};

TEST_P(FixtureListing, MatchesTheManifest) {
    const std::string archive = GetParam();
    const std::vector<ManifestRow> rows = arjtest::LoadManifest();
    std::vector<ManifestRow> main;
    for (const ManifestRow& row : rows)
        if (row.Archive == archive && row.IsMain) main.push_back(row);
    ASSERT_EQ(main.size(), 1u);
    const std::vector<ManifestRow> entries = arjtest::DefaultEntryRows(rows, archive);

    const std::string path = arjtest::EnginePath(arjtest::DataFile("fixtures/archives/" + archive));
    InitArcFile(path.c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Engine.MainHeaderPos, main[0].MainOffset);

    ArchiveInfo info;
    GetExtraInfoArc(&info);  // also turns on the loading of entry comments
    ASSERT_EQ(GetArchiveStatus(), 0u);

    FileMaskList masks;
    InitFileMaskList(&masks);
    ASSERT_EQ(AppendFileMask("*.*", &masks), 1);
    ArcFileList list;
    InitArcFileList(&list);
    const int32_t ratio = BuildArcFileList(&list, &masks);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    ASSERT_EQ(+list.Count, static_cast<int32_t>(entries.size()));

    int64_t compressed = 0, original = 0;
    int files = 0;
    const ArcFileItem* item = list.Head;
    for (const ManifestRow& row : entries) {
        ASSERT_NE(item, nullptr);
        SCOPED_TRACE(archive + " " + row.Name);
        const bool directory = row.FileType == 3;
        EXPECT_EQ(std::string(item->Name), ListedName(row));
        EXPECT_EQ(+item->NameLength, static_cast<int32_t>(ListedName(row).size()));
        EXPECT_EQ(+item->CompressedSize, row.Compressed);
        EXPECT_EQ(+item->OriginalSize, row.Original);
        EXPECT_EQ(+item->FileCrc, row.Crc);
        EXPECT_EQ(+item->Method, row.Method);
        EXPECT_EQ(+item->Flags, static_cast<uint32_t>(row.Flags));
        EXPECT_EQ(+item->Garbled, row.Flags & 1);
        EXPECT_EQ(+item->Valid, 1);
        if (row.Host == 2) {
            // UNIX headers hold a POSIX time and permission bits.
            EXPECT_EQ(+item->DosStamp, LocalDosStamp(row.StampRaw));
            EXPECT_EQ(+item->Attributes, directory ? 0x10u : (row.AccessMode & 0x80) ? 0x20u : 0x01u);
        } else {
            EXPECT_EQ(+item->DosStamp, row.StampRaw);
            EXPECT_EQ(+item->Attributes, row.AccessMode);
        }
        // Files get the host's code, directories (file type 3 or the
        // directory attribute) keep the header's byte.
        const bool countedAsDirectory = directory || (item->Attributes & 0x10) != 0;
        EXPECT_EQ(+item->HostOs, countedAsDirectory ? row.Host : ConvertedHostOs(row.Host));
        if (row.Comment.empty()) {
            EXPECT_EQ(static_cast<const char*>(item->Comment), nullptr);
            EXPECT_EQ(+item->CommentLength, 0);
        } else {
            ASSERT_NE(static_cast<const char*>(item->Comment), nullptr);
            EXPECT_EQ(std::string(item->Comment), row.Comment);
        }
        EXPECT_EQ(+item->FirstChapter, row.FirstChapter);
        EXPECT_EQ(+item->LastChapter, row.LastChapter);
        EXPECT_EQ(+item->ChapterLabel, 0);
        EXPECT_EQ(+item->Pieces, 0);
        EXPECT_EQ(+item->FirstVolume, 0);
        EXPECT_EQ(+item->LastVolume, 0);
        EXPECT_EQ(+item->HeaderLength, 10 + row.FirstHeaderSize + static_cast<int32_t>(row.Name.size()) + 2 +
                                          static_cast<int32_t>(row.Comment.size()));
        if (!countedAsDirectory) {
            compressed += row.Compressed;
            original += row.Original;
            ++files;
        }
        item = item->Next;
    }
    EXPECT_EQ(item, nullptr);

    const int32_t expectedRatio = original ? static_cast<int32_t>(compressed * 100 / original) : 0;
    EXPECT_EQ(ratio, expectedRatio);
    GetExtraInfoArc(&info);  // now the summary of the list just built
    EXPECT_EQ(+info.InfoKind, 2);
    EXPECT_EQ(+info.InfoConstant, 16);
    EXPECT_EQ(+info.FileCount, files);
    EXPECT_EQ(+info.TotalCompressed, compressed);
    EXPECT_EQ(+info.TotalOriginal, original);
    EXPECT_EQ(+info.Ratio, expectedRatio);
    EXPECT_EQ(+info.AnyGarbled, archive == "garbled-mid.arj" ? 1 : 0);
    EXPECT_EQ(+info.CommentFlags, archive == "comments.arj" ? 3 : 0);
    EXPECT_EQ(+info.EndMarkerMissing, 0);
    EXPECT_EQ(+info.VolumeCount, 0);
    EXPECT_EQ(+info.CurrentChapter, arjtest::CurrentChapterOf(arjtest::ReadWholeFile(arjtest::FixtureArchive(archive))));
    EXPECT_EQ(+info.PartialFiles, 0);

    ArcComment comment;
    std::memset(&comment, 0x55, sizeof comment);
    GetMainCommentArc(&comment);
    EXPECT_EQ(std::string(comment.Text ? comment.Text : "", comment.Length), main[0].Comment);
    std::free(comment.Text);  // the engine's heap is the C runtime's here

    DoneArcFileList(&list);
    EXPECT_EQ(+list.Count, 0);
    EXPECT_EQ(+list.Head, nullptr);
    DoneFileMaskList(&masks);
}

// A volume set lists as one archive, not as its volumes' rows:
// extract_volume_sets.cpp lists the fixtures' set.
INSTANTIATE_TEST_SUITE_P(EveryArchive, FixtureListing, ::testing::ValuesIn(arjtest::SingleArchives(arjtest::LoadManifest())),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param.substr(0, param.param.find('.'));
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(FixtureListingRules, CommentsAreLoadedOnlyWhenAsked) {
    const std::string path = arjtest::EnginePath(arjtest::DataFile("fixtures/archives/comments.arj"));
    InitArcFile(path.c_str());
    ArcFileList list;
    InitArcFileList(&list);
    FileMaskList everything = {nullptr, nullptr};
    BuildArcFileList(&list, &everything);
    ASSERT_EQ(+list.Count, 10);
    EXPECT_EQ(static_cast<const char*>(list.Head->Comment), nullptr);  // ReadComments is 0 after InitArcFile
    EXPECT_EQ(+list.Head->CommentLength, 0);
    DoneArcFileList(&list);
    DoneArcFile();
}

}  // namespace
