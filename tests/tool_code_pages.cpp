// arjx with --code-page: names stored in a DOS code page other than 437 are
// read, extracted and added as the characters they are, on Linux as UTF-8
// names and on Windows through the system's wide names, whatever the
// system's own code pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture_entries.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

TEST(ToolCodePages, Cp866ArchiveExtractsAsCyrillicNames) {
    TempDir dir;
    const std::string archive = FixtureArchive("cp866.arj");
    const ToolRun extract = RunTool({"x", archive, "-o", "out", "--code-page", "866"}, dir.Native());
    ASSERT_EQ(extract.ExitCode, 0) << extract.Out << extract.Err;
    EXPECT_EQ(GetFileNamedUtf8(dir.Native(), "out/\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt"),
              "Hello in Russian.\n");
    EXPECT_EQ(GetFileNamedUtf8(dir.Native(), "out/\xD0\x9E\xD1\x82\xD1\x87\xD0\xB5\xD1\x82/"
                                          "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.txt"),
              "Report.\n");
    // Without the option the names are read as code page 437, as always.
    const ToolRun plain = RunTool({"x", archive, "-o", "plain"}, dir.Native());
    ASSERT_EQ(plain.ExitCode, 0) << plain.Out << plain.Err;
    EXPECT_TRUE(GetFileNamedUtf8(dir.Native(), "plain/\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt").empty());
}

TEST(ToolCodePages, UnknownCodePageIsAUsageError) {
    TempDir dir;
    for (const char* page : {"999", "1251", "", "86x"}) {
        const ToolRun run = RunTool({"l", FixtureArchive("cp866.arj"), "--code-page", page}, dir.Native());
        EXPECT_EQ(run.ExitCode, 2) << page;
        EXPECT_TRUE(Contains(run.Err, "the code page of --code-page is one of 437, 850")) << page << run.Err;
    }
}

#ifndef _WIN32
// A name in each pair's pages: added with the DOS page, listed and
// extracted back as the same UTF-8 name; under code page 437 the archive
// lists other characters.
TEST(ToolCodePages, NamesRoundTripInEveryCodePage) {
    struct Case {
        const char* page;
        const char* name;  // UTF-8
    };
    const Case cases[] = {
        {"437", "\xC3\x91" "and\xC3\xBA.txt"},                                  // Ñandú
        {"850", "\xC3\x87" "af\xC3\xA9 \xC3\x98re.txt"},                        // Çafé Øre
        {"852", "\xC5\x81\xC3\xB3" "d\xC5\xBA.txt"},                            // Łódź
        {"866", "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.txt"},        // Журнал
        {"737", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.txt"},                // Αθήνα
        {"857", "\xC4\xB0stanbul \xC4\x9F\xC5\x9F.txt"},                        // İstanbul ğş
        {"862", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt"},                        // שלום
        {"775", "R\xC4\xAB" "ga \xC5\xA0" "iauliai.txt"},                       // Rīga Šiauliai
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        TempDir dir;
        // déjà/ for the pages of Windows-1252, a plain folder for the others.
        const bool latin = std::string(c.page) == "437" || std::string(c.page) == "850";
        const std::string relative = std::string(latin ? "d\xC3\xA9j\xC3\xA0/" : "sub/") + c.name;
        PutFile(dir.Native(), "src/" + relative, c.name);
        const ToolRun add = RunTool({"a", "../n.arj", "-r", ".", "--code-page", c.page}, dir.NativeFile("src"));
        ASSERT_EQ(add.ExitCode, 0) << add.Out << add.Err;
        const ToolRun list = RunTool({"l", "n.arj", "--code-page", c.page}, dir.Native());
        EXPECT_TRUE(Contains(list.Out, relative)) << list.Out;
        const ToolRun extract = RunTool({"x", "n.arj", "-o", "out", "--code-page", c.page}, dir.Native());
        ASSERT_EQ(extract.ExitCode, 0) << extract.Out << extract.Err;
        EXPECT_EQ(GetFile(dir.Native(), "out/" + relative), c.name);
        if (std::string(c.page) != "437") {
            const ToolRun other = RunTool({"l", "n.arj"}, dir.Native());
            EXPECT_FALSE(Contains(other.Out, c.name)) << other.Out;
        }
    }
}

TEST(ToolCodePages, NameTheChosenPagesLackIsReportedWithThePage) {
    TempDir dir;
    PutFile(dir.Native(), "src/\xD0\x96.txt", "zhe\n");      // Ж: Cyrillic
    PutFile(dir.Native(), "src/\xCE\xA9.txt", "omega\n");    // Ω: Greek
    const ToolRun add = RunTool({"a", "../n.arj", "-r", ".", "--code-page", "866"}, dir.NativeFile("src"));
    EXPECT_EQ(add.ExitCode, 1);
    EXPECT_TRUE(Contains(add.Err, "U+03A9, which the archive's code page (Windows-1251) lacks")) << add.Err;
    const ToolRun list = RunTool({"l", "n.arj", "--code-page", "866"}, dir.Native());
    EXPECT_TRUE(Contains(list.Out, "\xD0\x96.txt")) << list.Out;
}
#endif

}  // namespace
}  // namespace arjtest
