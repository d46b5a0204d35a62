// arjx x and entries whose output names an earlier entry of the same run
// took: the later one is written beside it as NAME (2).EXT and the tool says
// so; a file that was there before the run is replaced only with -y, as
// always.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/arj_builder.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

TEST(ToolExtract, AnEntryWhoseNameWasTakenIsRenamedAndReported) {
    TempDir dir;
    std::vector<EntrySpec> entries;
    for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
             {"x.", "dot"}, {"x", "plain"}, {"a:b", "colon"}, {"a_b", "underscore"}, {"r.txt", "one"},
             {"r.txt", "two"}}) {
        EntrySpec entry;
        entry.Name = name;
        entry.Data.assign(data.begin(), data.end());
        entries.push_back(entry);
    }
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("c.arj"), MakeArchive(entries)));
    PutFile(dir.Native(), "out/r (2).txt", "was there");

    const ToolRun run = RunTool({"x", "c.arj", "-o", "out", "-y"}, dir.Native());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "r.txt: renamed to " + Shown("out/r (3).txt") + ": an earlier entry had its name"))
        << run.Err;
    EXPECT_EQ(GetFile(dir.NativeFile("out"), "r.txt"), "one");
    EXPECT_EQ(GetFile(dir.NativeFile("out"), "r (3).txt"), "two");
    EXPECT_EQ(GetFile(dir.NativeFile("out"), "r (2).txt"), "was there");
#ifdef _WIN32
    EXPECT_TRUE(Contains(run.Err, "x: renamed to " + Shown("out/x (2)") + ": an earlier entry had its name")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "a_b: renamed to " + Shown("out/a_b (2)"))) << run.Err;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a_b", "colon"}, {"a_b (2)", "underscore"}, {"x", "dot"}, {"x (2)", "plain"}};
#else
    // Four names on Linux, nothing renamed among them.
    EXPECT_FALSE(Contains(run.Err, "x: renamed")) << run.Err;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a:b", "colon"}, {"a_b", "underscore"}, {"x", "plain"}, {"x.", "dot"}};
#endif
    for (const auto& [name, data] : expected) EXPECT_EQ(GetFile(dir.NativeFile("out"), name), data) << name;
    EXPECT_EQ(Tree(dir.NativeFile("out")).size(), expected.size() + 3);

    // Into the current folder the new name stands alone.
    const ToolRun here = RunTool({"x", "c.arj", "r.txt", "-y"}, dir.Native());
    EXPECT_EQ(here.ExitCode, 0) << here.Err;
    EXPECT_TRUE(Contains(here.Err, "r.txt: renamed to r (2).txt: an earlier entry had its name")) << here.Err;
}

}  // namespace
}  // namespace arjtest
