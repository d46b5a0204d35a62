// Nothing lost while building a self-extracting program: every allocation,
// open, read, write, seek, close and rename the engine makes on either way in
// is failed in turn.  A failure leaves the source archive byte for byte as it
// was and no stub, temporary or partly built file; a build that still
// succeeds gives exactly the finished program.  The library is released in
// every run.  A kill at any call leaves nothing under the program's name but
// the whole program, and the next build removes what the dead one left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "sfx/sfx_block.h"
#include "sfx_harness.h"

using arj::FaultSite;
using sfxtest::Bytes;

namespace {

const struct {
    FaultSite Site;
    const char* Name;
} Sites[] = {
    {FaultSite::Alloc, "alloc"}, {FaultSite::Open, "open"},   {FaultSite::Read, "read"},
    {FaultSite::Write, "write"}, {FaultSite::ShortWrite, "short"}, {FaultSite::Seek, "seek"},
    {FaultSite::Close, "close"}, {FaultSite::Rename, "rename"},
};

class SfxSweep : public sfxtest::SfxTest {
protected:
    // prepare sets the session up (not counted), build runs the operation,
    // which writes setup.exe in dir; others are the names dir holds besides
    // it.  stampFree: the finished program's bytes do not depend on the clock,
    // so a build that succeeds despite a fault must give them exactly; else
    // it must be as long and its block must check.
    void Run(const std::function<void()>& prepare, const std::function<void()>& build,
             const std::vector<std::string>& others, bool stampFree) {
        std::vector<std::string> withResult = others;
        withResult.push_back("setup.exe");
        std::sort(withResult.begin(), withResult.end());

        prepare();
        build();
        ASSERT_EQ(GetArchiveStatus(), 0u);
        const Bytes finished = arjtest::ReadWholeFile(dir.NativeFile("setup.exe"));
        DoneArcFile();
        std::remove(dir.NativeFile("setup.exe").c_str());

        prepare();
        arj::fault::Reset();
        arj::fault::StartCounting();
        build();
        int64_t calls[static_cast<int>(FaultSite::Count)];
        for (const auto& s : Sites) calls[static_cast<int>(s.Site)] = arj::fault::Calls(s.Site);
        arj::fault::Reset();
        DoneArcFile();
        std::remove(dir.NativeFile("setup.exe").c_str());

        int failures = 0;
        for (const auto& s : Sites) {
            for (int64_t n = 1; n <= calls[static_cast<int>(s.Site)]; ++n) {
                SCOPED_TRACE(std::string(s.Name) + " #" + std::to_string(n));
                prepare();
                arj::fault::Reset();
                arj::fault::FailAt(s.Site, n);
                build();
                const int64_t loaded = arj::fault::ModulesLoaded(), released = arj::fault::ModulesReleased();
                arj::fault::Reset();
                const uint32_t status = GetArchiveStatus();
                EXPECT_EQ(loaded, released);
                if (status != 0) {
                    ++failures;
                    EXPECT_EQ(dir.List(), others) << "status " << status;
                } else {
                    EXPECT_EQ(dir.List(), withResult);
                    const Bytes now = arjtest::ReadWholeFile(dir.NativeFile("setup.exe"));
                    if (stampFree) {
                        EXPECT_TRUE(now == finished);
                    } else {
                        arj::SfxBlockValues values{};
                        EXPECT_EQ(now.size(), finished.size());
                        EXPECT_EQ(arj::CheckSfxBlock(now.data(), now.size(), stubBlockEnd, &values),
                                  arj::SfxBlockGood);
                    }
                }
                if (!source.empty()) {
                    EXPECT_TRUE(arjtest::ReadWholeFile(SourceNative()) == source);
                }
                DoneArcFile();
                for (const std::string& name : dir.List())
                    if (name != "source.arj") std::remove(dir.NativeFile(name).c_str());
            }
        }
        EXPECT_GT(failures, 10);

        // A kill at any call: the program's name is free or holds the whole
        // program, and the next build removes what the dead one left.
        for (const auto& s : Sites) {
            for (int64_t n = 1; n <= calls[static_cast<int>(s.Site)]; ++n) {
                SCOPED_TRACE(std::string("killed at ") + s.Name + " #" + std::to_string(n));
                prepare();
                arj::fault::Reset();
                arj::fault::KillAt(s.Site, n);
                build();
                arj::fault::Reset();
                DoneArcFile();
                const Bytes now = arjtest::ReadWholeFile(dir.NativeFile("setup.exe"));
                if (!now.empty()) {
                    if (stampFree) {
                        EXPECT_TRUE(now == finished);
                    } else {
                        arj::SfxBlockValues values{};
                        EXPECT_EQ(now.size(), finished.size());
                        EXPECT_EQ(arj::CheckSfxBlock(now.data(), now.size(), stubBlockEnd, &values),
                                  arj::SfxBlockGood);
                    }
                    std::remove(dir.NativeFile("setup.exe").c_str());
                }
                prepare();
                build();
                EXPECT_EQ(GetArchiveStatus(), 0u);
                EXPECT_EQ(dir.List(), withResult);
                DoneArcFile();
                for (const std::string& name : dir.List())
                    if (name != "source.arj") std::remove(dir.NativeFile(name).c_str());
            }
        }
    }

    size_t stubBlockEnd = 0;
};

TEST_F(SfxSweep, FromArchive) {
    const SfxOptions options = sfxtest::OptionsFor(2, 3);
    Run([&] { AttachSource(); },
        [&] { CreateExeArc(dir.EngineFile("setup.exe").c_str(), &options); }, {"source.arj"}, true);
}

// The add list is built anew before each run, outside the sweep, and
// released by the build when it succeeds.
TEST_F(SfxSweep, FromList) {
    arjtest::TempDir files;
    const sfxtest::Bytes data(50000, 'x');
    arjtest::WriteWholeFile(files.NativeFile("a.txt"), data);
    arjtest::WriteWholeFile(files.NativeFile("b.txt"), sfxtest::Bytes{'b'});
    FileMaskList list = {nullptr, nullptr};
    auto prepare = [&] {
        DoneFileMaskList(&list);
        CreateArcFile(dir.EngineFile("setup.exe").c_str());
        CompExtraFeatures comp = {};
        comp.CompressionMethod = 1;
        comp.PathMode = 1;
        (files.Engine() + "\\").copy(comp.SourceBaseDir, sizeof comp.SourceBaseDir - 1);
        comp.MakeSelfExtracting = 1;
        comp.Sfx = sfxtest::OptionsFor(2, 3);
        SetCompExtraFeatures(&comp);
        InitFileMaskList(&list);
        AppendFileMask("a.txt", &list);
        AppendFileMask("b.txt", &list);
    };
    // The clock stamps the main header.
    stubBlockEnd = sfxtest::StubFor(2, 3).size() - arj::SfxTrailingLength;
    Run(prepare, [&] { CompressFileMaskListArc(&list); }, {}, false);
    DoneFileMaskList(&list);
}

}  // namespace
