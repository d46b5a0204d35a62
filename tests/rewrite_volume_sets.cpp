// Volume sets are read, never rewritten: every export that writes an archive
// anew refuses a volume of a set before it makes any file, whether the
// volume says so in its main header (the set goes on) or only in its first
// entry (a piece that goes on from the volume before).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "arjengine.h"
#include "platform/paths.h"
#include "rewrite_harness.h"
#include "support/fixture_entries.h"
#include "support/test_files.h"

using rwtest::Masks;

namespace {

const std::vector<std::string> kVolumes = {"vol.a01", "vol.a02", "vol.arj"};

class VolumeSetRewrites : public ::testing::Test {
protected:
    void TearDown() override {
        DoneArcFile();
        CompExtraFeatures clean;
        std::memset(&clean, 0, sizeof clean);
        SetCompExtraFeatures(&clean);
    }

    arjtest::TempDir source;
};

TEST_F(VolumeSetRewrites, EveryRewriteRefusesAVolume) {
    ASSERT_TRUE(arjtest::WriteWholeFile(source.NativeFile("new.txt"), rwtest::BytesOf("a file to add")));

    const uint32_t refused = StatusVolumeSet;
    const struct {
        const char* Export;
        std::function<void(const arjtest::TempDir& folder)> Run;  // on the session of a volume in folder
    } rewrites[] = {
        {"DeleteFileMaskListArc",
         [&](const arjtest::TempDir&) {
             Masks masks{"sum.bin"};
             EXPECT_EQ(static_cast<uint32_t>(DeleteFileMaskListArc(masks.get())), refused);
         }},
        {"SetMainCommentArc",
         [](const arjtest::TempDir&) {
             const ArcComment comment = rwtest::CommentOf("A comment.");
             SetMainCommentArc(&comment);
         }},
        {"SetFileCommentsArc",
         [](const arjtest::TempDir&) {
             Masks masks{"*.*"};
             const ArcComment comment = rwtest::CommentOf("A comment.");
             SetFileCommentsArc(masks.get(), &comment);
         }},
        {"CompressFileMaskListArc",
         [&](const arjtest::TempDir&) {
             CompExtraFeatures options;
             std::memset(&options, 0, sizeof options);
             options.CompressionMethod = 1;
             options.PathMode = 1;
             arj::CopyString(options.SourceBaseDir, source.Engine().c_str(), sizeof options.SourceBaseDir);
             SetCompExtraFeatures(&options);
             Masks list{"new.txt"};
             EXPECT_EQ(CompressFileMaskListArc(list.get()), refused);
         }},
        {"CreateDirectoryArc",
         [&](const arjtest::TempDir&) {
             EXPECT_EQ(static_cast<uint32_t>(CreateDirectoryArc("newdir")), refused);
         }},
        {"CreateExeArc",
         [](const arjtest::TempDir& folder) {
             SfxOptions options;
             std::memset(&options, 0, sizeof options);
             options.StubKind = 2;
             options.StubVariant = 3;
             CreateExeArc(folder.EngineFile("vol.exe").c_str(), &options);
         }},
    };
    // The first volume (main header flags 0x04) and the last one (no 0x04,
    // but its first entry has 0x08).
    for (const char* attached : {"vol.arj", "vol.a02"}) {
        for (const auto& rewrite : rewrites) {
            SCOPED_TRACE(std::string(rewrite.Export) + " on " + attached);
            arjtest::TempDir folder;
            for (const std::string& volume : kVolumes)
                ASSERT_TRUE(arjtest::WriteWholeFile(folder.NativeFile(volume),
                                                    arjtest::ReadWholeFile(arjtest::FixtureArchive(volume))));
            DoneArcFile();
            InitArcFile(folder.EngineFile(attached).c_str());
            ASSERT_EQ(GetArchiveStatus(), 0u);
            rewrite.Run(folder);
            EXPECT_EQ(GetArchiveStatus(), refused);
            EXPECT_EQ(folder.List(), kVolumes);
            for (const std::string& volume : kVolumes)
                EXPECT_TRUE(arjtest::ReadWholeFile(folder.NativeFile(volume)) ==
                            arjtest::ReadWholeFile(arjtest::FixtureArchive(volume)))
                    << volume << " was changed";
            SetArchiveStatus(0);
        }
    }
}

}  // namespace
