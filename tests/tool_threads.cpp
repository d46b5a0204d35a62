// arjx a, t and x -j N: the thread count it hands the engine, checked on
// the command line; any count writes the same archive, and tests and
// extracts alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_files.h"
#include "tool_harness.h"

namespace {

using arjtest::GetFile;
using arjtest::PutFile;
using arjtest::RunTool;
using arjtest::TempDir;
using arjtest::ToolRun;

// The archive behind its main header, whose stamp tells when it was written.
std::string Entries(const std::string& archive) {
    if (archive.size() < 4) return archive;
    // The header size is little-endian at offsets 2 and 3: bytes 2B 00 give 43.
    const size_t basic = static_cast<uint8_t>(archive[2]) | static_cast<uint8_t>(archive[3]) << 8;
    // Two id bytes and two size bytes, the basic header, its 4-byte CRC and the 2-byte size of an
    // extended header, taken to be zero: a basic size of 43 puts the first entry at 53.
    const size_t end = 4 + basic + 4 + 2;
    return end < archive.size() ? archive.substr(end) : std::string();
}

TEST(ToolThreads, AnyThreadCountWritesTheSameArchive) {
    TempDir dir;
    for (int i = 0; i < 6; ++i) PutFile(dir.Native(), "f" + std::to_string(i) + ".txt", arjtest::WordText(20000 + i * 3000, i));
    std::string first;
    for (const char* threads : {"1", "4", "0"}) {
        SCOPED_TRACE(threads);
        const std::string name = std::string("t") + threads + ".arj";
        // Each count writes its own archive (t1.arj, t4.arj, t0.arj), so no run finds one left by
        // the run before.
        const ToolRun add = RunTool({"a", name, "-j", threads, "f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"},
                                    dir.Native());
        ASSERT_EQ(add.ExitCode, 0) << add.Err;
        const std::string entries = Entries(GetFile(dir.Native(), name));
        // Entries gives an empty string when nothing follows the main header; without this stop,
        // empty results would match each other and pass.
        ASSERT_FALSE(entries.empty());
        if (first.empty()) first = entries;
        // A plain bool keeps gtest from printing both binary archives on a mismatch.
        EXPECT_TRUE(entries == first);
    }
    // A count out of range, one that is no number, and one left out: the options go in last, so
    // nothing follows the bare -j.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"-j", "65"}, {"-jx"}, {"-j"}}) {
        std::vector<std::string> args = {"a", "bad.arj", "f0.txt"};
        args.insert(args.end(), bad.begin(), bad.end());
        const ToolRun run = RunTool(args, dir.Native());
        EXPECT_EQ(run.ExitCode, 2) << bad[0];
        EXPECT_NE(run.Err.find("-j"), std::string::npos) << run.Err;
    }
    // All three refused runs name bad.arj, so one look after the loop covers them.
    EXPECT_TRUE(GetFile(dir.Native(), "bad.arj").empty());
    const ToolRun help = RunTool({"--help"}, dir.Native());
    EXPECT_NE(help.Out.find("-j N"), std::string::npos);
}

TEST(ToolThreads, AnyThreadCountTestsAndExtractsAlike) {
    TempDir dir;
    std::vector<std::string> add = {"a", "t.arj"};
    for (int i = 0; i < 12; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        PutFile(dir.Native(), name, arjtest::WordText(3000 + i * 4000, i));
        add.push_back(name);
    }
    ASSERT_EQ(RunTool(add, dir.Native()).ExitCode, 0);
    std::string listed;
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        const ToolRun test = RunTool({"t", "t.arj", "-j", threads}, dir.Native());
        EXPECT_EQ(test.ExitCode, 0) << test.Err;
        // Separate directories, out1 and out8, so the second extraction can't pass on files left
        // by the first.
        const std::string out = std::string("out") + threads;
        const ToolRun extract = RunTool({"x", "t.arj", "-o", out, "-j", threads}, dir.Native());
        EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
        // The run with one thread sets the expected text; the order of the lines must then hold
        // with eight, and the output directory can't appear in it.
        if (listed.empty()) listed = test.Out + extract.Out;
        EXPECT_EQ(test.Out + extract.Out, listed);
        for (int i = 0; i < 12; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            EXPECT_EQ(GetFile(dir.Native(), out + "/" + name), GetFile(dir.Native(), name)) << name;
        }
    }
    EXPECT_EQ(RunTool({"t", "t.arj", "-j", "65"}, dir.Native()).ExitCode, 2);
    // 2 lies within the counts accepted above, so it is the l command that refuses the option.
    EXPECT_EQ(RunTool({"l", "t.arj", "-j", "2"}, dir.Native()).ExitCode, 2);
}

}  // namespace
