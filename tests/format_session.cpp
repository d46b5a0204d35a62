// Attaching to archives: the header searches, the first entry, the archive
// comment, new archives and the resets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arjengine.h"
#include "core/engine_state.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

using arj::Engine;
using arjtest::Bytes;
using arjtest::EntrySpec;

namespace {

// Every test drives the one global Engine, so the fixture detaches in TearDown. That runs even
// when an ASSERT ends a test early, and no attached archive, option or path carries over into the
// next test.
class Session : public ::testing::Test {
protected:
    void TearDown() override { DoneArcFile(); }

    // Writes through the native path but returns the engine's spelling of the same file, which is
    // the form InitArcFile and CreateArcFile are given. The loops below reuse one name, so each
    // detaches before the next Put replaces the file.
    std::string Put(const std::string& name, const Bytes& bytes) {
        arjtest::WriteWholeFile(dir.NativeFile(name), bytes);
        return dir.EngineFile(name);
    }

    arjtest::TempDir dir;
};

EntrySpec File(const std::string& name, const std::string& data) {
    EntrySpec entry;
    entry.Name = name;
    entry.Data.assign(data.begin(), data.end());
    return entry;
}

// The main header is looked for within the search window only; an archive
// whose main header lies beyond it is taken as one whose start is lost: from
// its first sound local header, the bytes before it skipped.
TEST_F(Session, MainHeaderIsFoundOnlyWithinTheSearchWindow) {
    const Bytes archive = arjtest::MakeArchive({File("a.txt", "hello")});
    // The last start still found lies between 92000 and 92130, and these two rows pin the window's
    // edge from both sides.
    const struct { size_t padding; bool mainFound; } cases[] = {
        {0, true}, {50000, true}, {92000, true}, {92130, false}, {100000, false}};
    const size_t mainLength = arjtest::MakeMainHeader("test.arj").size();
    for (const auto& c : cases) {
        Bytes bytes(c.padding, 0x60);  // id-like filler must not confuse the search
        arjtest::Append(bytes, archive);
        const std::string path = Put("padded.arj", bytes);
        InitArcFile(path.c_str());
        EXPECT_EQ(GetArchiveStatus(), 0u) << c.padding;
        EXPECT_EQ(Engine.MainHeaderPos, c.mainFound ? static_cast<int32_t>(c.padding) : -1);
        EXPECT_EQ(Engine.HeadLost, c.mainFound ? 0 : 1);
        // The same sum holds in both outcomes. With 92130 bytes of padding the main header is
        // passed over unrecognised, and the first sound local header still begins mainLength bytes
        // after the padding.
        EXPECT_EQ(Engine.FirstEntryPos, static_cast<int32_t>(c.padding + mainLength));
        EXPECT_STREQ(Engine.ArchivePath, path.c_str());
        DoneArcFile();
    }
}

TEST_F(Session, FilesThatAreNoArchives) {
    // Apart from the first two, each case spoils one thing in sound bytes. The size case writes
    // 0x29, 0x0A, low byte first: 0x0A29 is 2601.
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"empty", {}},
        {"30 bytes", Bytes(30, 0)},
        {"bad CRC", [] { Bytes b = arjtest::MakeArchive({}); b[10] ^= 1; return b; }()},
        {"basic size 2601", [] { Bytes b = arjtest::MakeArchive({}); b[2] = 0x29; b[3] = 0x0A; return b; }()},
        {"header cut before its CRC", [] { Bytes b = arjtest::MakeMainHeader(std::string(60, 'n')); b.resize(b.size() - 8); return b; }()},
    };
    for (const auto& c : cases) {
        InitArcFile(Put("x.arj", c.bytes).c_str());
        // None of these holds a local header to fall back on, so the attach fails, whereas a lost
        // main header with an entry behind it gives status 0.
        EXPECT_EQ(GetArchiveStatus(), 9968u) << c.what;
        EXPECT_EQ(Engine.MainHeaderPos, -1) << c.what;
        DoneArcFile();
    }
}

TEST_F(Session, ArchiveWithoutEntriesStartsAtTheEndMarker) {
    const Bytes archive = arjtest::MakeArchive({});
    InitArcFile(Put("empty.arj", archive).c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    // The end marker is four bytes long, so with no entries the first entry position is where the
    // marker starts.
    EXPECT_EQ(Engine.FirstEntryPos, static_cast<int32_t>(archive.size() - 4));
    ArcFileList list;
    InitArcFileList(&list);
    // A mask list without masks selects every entry, so the count of 0 comes from the archive and
    // not from the filter.
    FileMaskList all = {nullptr, nullptr};
    EXPECT_EQ(BuildArcFileList(&list, &all), 0);
    EXPECT_EQ(+list.Count, 0);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    ArchiveInfo info;
    // The filler makes any byte that GetExtraInfoArc leaves unwritten show up in the whole-struct
    // comparison below.
    std::memset(&info, 0x77, sizeof info);
    GetExtraInfoArc(&info);
    ArchiveInfo expected;
    std::memset(&expected, 0, sizeof expected);
    expected.InfoKind = 2;
    expected.InfoConstant = 16;
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
}

TEST_F(Session, ArchiveCommentRules) {
    // 2048 is the longest comment kept. One character more and the comment is dropped whole, not
    // cut to fit.
    const struct { size_t length; bool kept; } cases[] = {{0, false}, {5, true}, {226, true}, {2048, true}, {2049, false}};
    for (const auto& c : cases) {
        const std::string text(c.length, 'c');
        InitArcFile(Put("c.arj", arjtest::MakeArchive({}, text)).c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u) << c.length;
        ArcComment comment;
        std::memset(&comment, 0x55, sizeof comment);
        GetMainCommentArc(&comment);
        if (c.kept) {
            ASSERT_EQ(comment.Length, static_cast<int32_t>(c.length));
            EXPECT_EQ(std::string(comment.Text, comment.Length), text);
            EXPECT_EQ(+comment.Reserved8, 0);
            // The text handed over belongs to the caller, who must free it.
            free(comment.Text);
        } else {
            EXPECT_EQ(+comment.Text, nullptr) << c.length;
            EXPECT_EQ(+comment.Length, 0);
        }
        DoneArcFile();
    }
}

TEST_F(Session, MissingPathsAndNewArchives) {
    const std::string missing = dir.EngineFile("missing.arj");
    InitArcFile(missing.c_str());
    EXPECT_EQ(GetArchiveStatus(), 2u);
    EXPECT_EQ(Engine.NewArchive, 1);
    EXPECT_STREQ(Engine.ArchivePath, "");

    InitArcFile(dir.Engine().c_str());  // a directory is not an archive file
    EXPECT_EQ(GetArchiveStatus(), 2u);

    CreateArcFile(missing.c_str());
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Engine.NewArchive, 1);
    EXPECT_STREQ(Engine.ArchivePath, missing.c_str());
    EXPECT_FALSE(arjtest::FileExists(dir.NativeFile("missing.arj")));  // nothing created yet

    const std::string existing = Put("there.arj", arjtest::MakeArchive({}));
    SetOutputPath("D:\\out");
    // Both settings are made before the refused create, so that its reset has something to clear.
    arOptionsOn(0x10);
    CreateArcFile(existing.c_str());
    EXPECT_EQ(GetArchiveStatus(), 5u);
    EXPECT_EQ(arOptionsAreOn(0x10), 0);  // the full reset cleared it
    EXPECT_STREQ(Engine.OutputPath, "");
    EXPECT_STREQ(Engine.ArchivePath, "");

    const std::string tooLong(300, 'a');
    InitArcFile(tooLong.c_str());
    EXPECT_EQ(GetArchiveStatus(), 5u);
    EXPECT_STREQ(Engine.ArchivePath, "");
}

TEST_F(Session, ResetsKeepWhatTheyShould) {
    const std::string path = Put("a.arj", arjtest::MakeArchive({File("a.txt", "x")}, "note"));
    SetOutputPath("D:\\out");
    arOptionsOn(0x10);
    InitArcFile(path.c_str());
    // The key has to be set after attaching, since InitArcFile clears it, while the output path
    // and options survive until DoneArcFile.
    SetCryptKey("key");
    InitArcFile(path.c_str());  // per-archive reset
    EXPECT_EQ(Engine.CryptKeySet, 0);
    EXPECT_STREQ(Engine.OutputPath, "D:\\out\\");
    EXPECT_EQ(arOptionsAreOn(0x10), 1);
    EXPECT_EQ(Engine.MainCommentLength, 4);

    DoneArcFile();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Engine.MainComment, nullptr);
    EXPECT_EQ(Engine.MainHeaderPos, -1);
    EXPECT_STREQ(Engine.OutputPath, "");
    EXPECT_EQ(arOptionsAreOn(0x10), 0);
    DoneArcFile();  // twice: nothing to release, status 0
    EXPECT_EQ(GetArchiveStatus(), 0u);
}

}  // namespace
