// arjx end to end: each command run as its own process on real files, its
// output, its exit code and what it leaves on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture_entries.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A small tree in root/tree: six files (one of them empty) in three folders.
void MakeTree(const std::string& root) {
    // Other tests count on this shape: the folders tree, docs and sub with six files make the 9
    // paths of the round trip, and the delete test expects 5 of them to go and 3 files and 1
    // folder to stay. A file added or moved here changes those numbers too.
    PutFile(root, "tree/readme.txt", "A small tree to archive.\n");
    // Text that compresses well: the round trip looks for this file under method 1 after an add
    // with any of -m1 to -m4, so contents that do not shrink would break it.
    PutFile(root, "tree/data.txt", WordText(60000, 1));
    PutFile(root, "tree/empty.dat", "");
    PutFile(root, "tree/docs/guide.txt", WordText(9000, 2));
    PutFile(root, "tree/docs/sub/notes.txt", "Second level.\n");
    PutFile(root, "tree/docs/sub/one.dat", "A");
}

// The names in the result are relative to the folder given, so two trees in different places
// compare equal when their files do, as back/tree and tree do after an extraction.
Files TreeBelow(const TempDir& dir, const std::string& relative) { return Tree(dir.NativeFile(relative)); }

// Counts matches that do not overlap, since each search starts behind the match before it: "aa" is
// found once in "aaa". part must not be empty, or the search would stay at the same place and not
// end.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Names left in dir that an interrupted rewrite would leave: its temporary files.
int TemporaryFiles(const TempDir& dir) {
    int n = 0;
    // The length test comes first because size() - 4 would wrap around for a shorter name and
    // compare would throw. The whole condition is added as 0 or 1.
    for (const std::string& name : dir.List()) n += name.size() > 4 && name.compare(name.size() - 4, 4, ".$TQ") == 0;
    return n;
}

// ---- Usage -------------------------------------------------------------------

TEST(ToolUsage, BadCommandLinesExitWithTwo) {
    TempDir dir;
    // Neither a.arj nor f.txt exists in the folder. A missing archive alone ends with exit code 1
    // (see ToolArchiveErrors), so the 2 expected here shows that the command line itself is
    // refused before any file matters. The cases cover a missing or unknown command, missing or
    // surplus operands, options the command does not take, two comment sources at once, and option
    // values that are missing or out of range, in both spellings (--chapter 0 and --chapter=251).
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"z", "a.arj"},
        {"l"},
        {"l", "a.arj", "-q"},
        {"t", "a.arj", "*.txt"},
        {"x", "a.arj", "-o"},
        {"a", "a.arj"},
        {"a", "a.arj", "f.txt", "-m9"},
        {"a", "a.arj", "f.txt", "-y"},
        {"d", "a.arj"},
        {"c", "a.arj"},
        {"c", "a.arj", "-t", "one", "-z-"},
        {"l", "a.arj", "--chapter", "0"},
        {"x", "a.arj", "--chapter=251"},
        {"t", "a.arj", "--chapter", "last"},
        {"t", "a.arj", "--chapter"},
        {"d", "a.arj", "x.txt", "--chapter", "1"},
        {"--version", "extra"},
    };
    for (const auto& args : cases) {
        // The arguments are joined for the trace, because the loop would otherwise not tell which
        // command line failed.
        std::string shown;
        for (const std::string& arg : args) shown += arg + " ";
        SCOPED_TRACE(shown);
        const ToolRun run = RunTool(args, dir.Native());
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(Contains(run.Err, "arjx --help")) << run.Err;
        // A refused command line writes to standard error alone, so a caller that reads standard
        // output gets nothing it could take for a result.
        EXPECT_TRUE(run.Out.empty()) << run.Out;
    }
    EXPECT_TRUE(dir.List().empty());  // nothing was created
}

// "--" ends the options: what follows is the archive and its operands, even
// where it looks like an option; the options before it still count.
TEST(ToolUsage, DoubleDashEndsTheOptions) {
    TempDir dir;
    PutFile(dir.Native(), "-m0", "a file named like an option\n");
    PutFile(dir.Native(), "-y", "another\n");
    const ToolRun add = RunTool({"a", "-q", "--", "-d.arj", "-m0", "-y"}, dir.Native());
    EXPECT_EQ(add.ExitCode, 0) << add.Err;
    // Empty output shows that -q, given before the double dash, still took effect; without it an
    // add prints a closing line such as "Added 1 path to m.arj".
    EXPECT_EQ(add.Out, "");
    const ToolRun list = RunTool({"l", "--", "-d.arj"}, dir.Native());
    EXPECT_EQ(list.ExitCode, 0) << list.Err;
    // The space before the name and the line end behind it pin the whole name, so a longer name
    // that merely contains -m0 does not match.
    EXPECT_TRUE(Contains(list.Out, " -m0\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, " -y\n")) << list.Out;
    const ToolRun extract = RunTool({"x", "-o", "out", "--", "-d.arj", "-y"}, dir.Native());
    EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
    EXPECT_EQ(GetFile(dir.Native(), "out/-y"), "another\n");
    // This tells the two readings of -y apart: as an operand it selects one entry, while as an
    // option it would select nothing and both files would be extracted.
    EXPECT_FALSE(FileExists(dir.NativeFile("out/-m0")));
}

TEST(ToolUsage, HelpAndVersion) {
    TempDir dir;
    const ToolRun help = RunTool({"--help"}, dir.Native());
    EXPECT_EQ(help.ExitCode, 0);
    for (const char* command : {"arjx l ", "arjx t ", "arjx x ", "arjx a ", "arjx d ", "arjx c "})
        EXPECT_TRUE(Contains(help.Out, command)) << command;
    const ToolRun version = RunTool({"--version"}, dir.Native());
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_TRUE(Contains(version.Out, "arjx ")) << version.Out;
}

// ---- Reading the reference archives -----------------------------------------

TEST(ToolList, ShowsEntriesTotalsMarksAndComments) {
    TempDir dir;
    const ToolRun run = RunTool({"l", FixtureArchive("comments.arj")}, dir.Native());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // name, sizes, ratio, date and time, attributes, method, the comment mark
    EXPECT_TRUE(Contains(run.Out, "    152089      55124   36% 2001-02-03 04:05:06 ----A    1 C  alice29.txt"))
        << run.Out;
    EXPECT_TRUE(Contains(run.Out, Shown("docs/sub/xargs.1"))) << run.Out;
    // The closing line sums the sizes of the listed entries and works out the ratio from the sums:
    // 135650 / 299256 is 45.3%, shown as 45%.
    EXPECT_TRUE(Contains(run.Out, "    299256     135650   45% 10 files")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Comment of alice29.txt:\nA comment on one entry.")) << run.Out;
    // CR LF line ends are shown as plain line ends.
    EXPECT_TRUE(Contains(run.Out, "Archive comment:\nThis archive holds sample files.\nSecond line of the archive comment.\n"))
        << run.Out;
    EXPECT_TRUE(run.Err.empty()) << run.Err;
}

TEST(ToolList, MasksSelectEntriesAndTotalsFollowThem) {
    TempDir dir;
    const ToolRun run = RunTool({"l", FixtureArchive("method1.arj"), "docs/*.*"}, dir.Native());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, Shown("docs/fields.c"))) << run.Out;
    EXPECT_TRUE(Contains(run.Out, Shown("docs/sub/xargs.1"))) << run.Out;
    EXPECT_FALSE(Contains(run.Out, "alice29.txt")) << run.Out;
    // The ratio is the packed size over the original size, cut to a whole number and not rounded:
    // 4855 / 15377 is 31.57%, and 31% is expected.
    EXPECT_TRUE(Contains(run.Out, "     15377       4855   31% 2 files")) << run.Out;
}

// Listing needs no more than the headers, so a garbled archive lists with exit code 0 although
// testing the same archive fails in the next test.
TEST(ToolList, MarksGarbledEntriesAndShowsFolders) {
    TempDir dir;
    const ToolRun garbled = RunTool({"l", FixtureArchive("garbled-mid.arj")}, dir.Native());
    ASSERT_EQ(garbled.ExitCode, 0) << garbled.Err;
    // Two columns for marks follow the method, first C for a comment, then G for garbled, with a
    // space on either side of the pair. An entry with G alone therefore has two spaces before it,
    // where "1 C  alice29.txt" has them behind the C.
    EXPECT_TRUE(Contains(garbled.Out, "1  G alice29.txt")) << garbled.Out;
    const ToolRun folders = RunTool({"l", FixtureArchive("dirs-dos.arj")}, dir.Native());
    ASSERT_EQ(folders.ExitCode, 0) << folders.Err;
    EXPECT_TRUE(Contains(folders.Out, Shown("D---A    0    docs/sub/"))) << folders.Out;
    // Folders are counted apart from files, so the 2 files here do not include docs/sub/.
    EXPECT_TRUE(Contains(folders.Out, "2 files, 1 folder")) << folders.Out;
}

TEST(ToolTest, PassesEveryReferenceArchiveAndStopsAtFaults) {
    TempDir dir;
    for (const char* name : {"method0.arj", "method1.arj", "method2.arj", "method3.arj", "method4.arj",
                             "behind-50000.arj", "dirs-unix.arj"}) {
        SCOPED_TRACE(name);
        const ToolRun run = RunTool({"t", FixtureArchive(name)}, dir.Native());
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_TRUE(Contains(run.Out, "no errors")) << run.Out;
    }
    const ToolRun garbled = RunTool({"t", FixtureArchive("garbled-mid.arj")}, dir.Native());
    EXPECT_EQ(garbled.ExitCode, 1);
    EXPECT_TRUE(Contains(garbled.Err, "encrypted (garbled)")) << garbled.Err;
    EXPECT_TRUE(Contains(garbled.Err, "(engine status 9961)")) << garbled.Err;

    // A damaged copy: one byte of alice29.txt's compressed data changed.
    std::vector<uint8_t> bytes = ReadWholeFile(FixtureArchive("method1.arj"));
    // Guards the index used next: a shorter fixture stops the test here instead of being written
    // to out of bounds.
    ASSERT_GT(bytes.size(), 20000u);
    // An exclusive or with a value other than zero is sure to change the byte, whatever it was,
    // and the length of the file stays the same.
    bytes[20000] ^= 0x55;
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("damaged.arj"), bytes));
    const ToolRun damaged = RunTool({"t", "damaged.arj"}, dir.Native());
    EXPECT_EQ(damaged.ExitCode, 1);
    EXPECT_TRUE(Contains(damaged.Err, "damaged.arj: alice29.txt: ")) << damaged.Err;  // the entry is named
    // The number is cut short on purpose: any status that begins with 99 passes, as the changed
    // byte may show up as either kind of error.
    EXPECT_TRUE(Contains(damaged.Err, "engine status 99")) << damaged.Err;            // CRC or table error
}

TEST(ToolArchiveErrors, ExitWithOneAndAClearMessage) {
    TempDir dir;
    PutFile(dir.Native(), "text.arj", "This is not an archive, only some text that is long enough.\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each case needs at least two arguments, since the trace below reads args[0] and args[1].
    // Where a message leaves out the status number, only the wording is checked.
    const std::vector<Case> cases = {
        {{"l", "missing.arj"}, "missing.arj: file not found (engine status 2)"},
        {{"t", "text.arj"}, "text.arj: not an ARJ archive (engine status 9968)"},
        {{"x", "text.arj"}, "not an ARJ archive"},
        {{"a", "text.arj", "text.arj"}, "not an ARJ archive"},
        {{"d", "missing.arj", "*.*"}, "file not found"},
        {{"c", "text.arj", "-t", "hello"}, "not an ARJ archive"},
        {{"l", "."}, "a folder, not an archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ToolRun run = RunTool(c.args, dir.Native());
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(Contains(run.Err, c.message)) << run.Err;
    }
    // The a and c cases above were asked to change text.arj. A refusal must come before anything
    // is written to it, so its contents are compared in full.
    EXPECT_EQ(GetFile(dir.Native(), "text.arj"), "This is not an archive, only some text that is long enough.\n");
}

TEST(ToolExtract, ReferenceArchiveMatchesTheOriginals) {
    for (const char* name : {"method1.arj", "method4.arj"}) {
        SCOPED_TRACE(name);
        // A new folder for each archive: files left in out by the first run would be refused as
        // existing by the second, which has neither -y nor a terminal.
        TempDir dir;
        const ToolRun run = RunTool({"x", FixtureArchive(name), "-o", "out"}, dir.Native());
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_TRUE(Contains(run.Out, Shown("Extracting docs/sub/xargs.1"))) << run.Out;
        // Names and contents are compared for the whole tree, so a missing file, a surplus one and
        // a changed one all fail here.
        EXPECT_EQ(TreeBelow(dir, "out"), Tree(DataFile("fixtures/originals")));
    }
}

// A mask that selects nothing is no error while another mask selects something: xargs.1 finds no
// entry here and the run still ends with 0. When no mask selects any entry, as with nothing.*
// below, the exit code is 1.
TEST(ToolExtract, MasksAndWithoutPaths) {
    TempDir dir;
    const ToolRun run = RunTool({"x", FixtureArchive("method2.arj"), "*.c", "xargs.1", "-e"}, dir.Native());
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // *.c selects in every folder, xargs.1 only at the top, where there is none.
    const Files expected = {{"fields.c", GetFile(DataDir(), "fixtures/originals/docs/fields.c")}};
    // No -o is given, so the files land in the working folder itself. fields.c comes from docs/ in
    // the archive and must lie at the top because of -e; a docs folder holding it would make the
    // comparison fail.
    EXPECT_EQ(Tree(dir.Native()), expected);

    const ToolRun none = RunTool({"x", FixtureArchive("method2.arj"), "nothing.*"}, dir.Native());
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(Contains(none.Err, "no entries match")) << none.Err;
}

// ---- Writing -----------------------------------------------------------------

TEST(ToolRoundTrip, EveryMethodAddsTestsAndExtractsTheTree) {
    for (const char* method : {"-m0", "-m1", "-m2", "-m3", "-m4"}) {
        SCOPED_TRACE(method);
        TempDir dir;
        MakeTree(dir.Native());
        const ToolRun add = RunTool({"a", "out.arj", "tree", "-r", method}, dir.Native());
        ASSERT_EQ(add.ExitCode, 0) << add.Err;
        EXPECT_TRUE(Contains(add.Out, "Added 9 paths to out.arj")) << add.Out;  // 3 folders, 6 files

        const ToolRun list = RunTool({"l", "out.arj"}, dir.Native());
        ASSERT_EQ(list.ExitCode, 0) << list.Err;
        EXPECT_TRUE(Contains(list.Out, Shown("tree/docs/sub/notes.txt"))) << list.Out;
        EXPECT_TRUE(Contains(list.Out, "6 files, 3 folders")) << list.Out;
        // Method 0 stores; the others compress the text (recorded as method 1).
        const bool stored = std::string(method) == "-m0";
        // The four spaces behind the method are the two empty mark columns and the spaces around
        // them, so this also checks that the entry has neither a comment nor a garbled mark.
        EXPECT_TRUE(Contains(list.Out, Shown(stored ? "    0    tree/data.txt" : "    1    tree/data.txt")))
            << list.Out;

        const ToolRun test = RunTool({"t", "out.arj"}, dir.Native());
        EXPECT_EQ(test.ExitCode, 0) << test.Err;
        const ToolRun extract = RunTool({"x", "out.arj", "-o", "back"}, dir.Native());
        ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
        // The tree includes an empty file and one of a single byte, so each method is also checked
        // at its smallest inputs.
        EXPECT_EQ(TreeBelow(dir, "back/tree"), TreeBelow(dir, "tree"));
    }
}

TEST(ToolAdd, StoresCleanRelativePathsAndNeverTheArchiveItself) {
    TempDir dir;
    MakeTree(dir.Native());
    // "./tree//docs/../readme.txt" is stored as tree/readme.txt; the archive
    // lies inside the walked folder and must not be added to itself.
    ASSERT_EQ(RunTool({"a", "tree/self.arj", "tree/readme.txt"}, dir.Native()).ExitCode, 0);
    // The archive exists by now, so the walk of "." meets tree/self.arj like any other file and
    // has to leave it out. The first path reduces to tree/docs, which the walk then reaches a
    // second time.
    const ToolRun add = RunTool({"a", "tree/self.arj", "-r", "./tree//docs/../docs", "."}, dir.Native());
    ASSERT_EQ(add.ExitCode, 0) << add.Err;
    const ToolRun list = RunTool({"l", "tree/self.arj"}, dir.Native());
    EXPECT_TRUE(Contains(list.Out, Shown(" tree/docs/guide.txt\n"))) << list.Out;
    EXPECT_EQ(Count(list.Out, "self.arj"), 1) << list.Out;  // the heading only
    EXPECT_FALSE(Contains(list.Out, Shown("./"))) << list.Out;
    EXPECT_FALSE(Contains(list.Out, "..")) << list.Out;
    // tree/docs came twice (by name and below "."): added once.
    EXPECT_EQ(Count(list.Out, Shown(" tree/docs/guide.txt\n")), 1) << list.Out;
}

TEST(ToolAdd, UpdateReplacesAnEntryOfTheSameName) {
    TempDir dir;
    PutFile(dir.Native(), "a.txt", "first version\n");
    PutFile(dir.Native(), "b.txt", "other file\n");
    ASSERT_EQ(RunTool({"a", "u.arj", "a.txt", "b.txt"}, dir.Native()).ExitCode, 0);
    // The new text differs in length from the old, so a size or data kept from the first version
    // would show up in the extracted file.
    PutFile(dir.Native(), "a.txt", "second, longer version\n");
    ASSERT_EQ(RunTool({"a", "u.arj", "a.txt"}, dir.Native()).ExitCode, 0);

    const ToolRun list = RunTool({"l", "u.arj"}, dir.Native());
    EXPECT_EQ(Count(list.Out, " a.txt\n"), 1) << list.Out;
    // The second add named a.txt alone: b.txt has to be carried over, and a.txt must take the
    // place of its old entry, or there would be 3 files.
    EXPECT_TRUE(Contains(list.Out, "2 files")) << list.Out;
    ASSERT_EQ(RunTool({"x", "u.arj", "-o", "out"}, dir.Native()).ExitCode, 0);
    EXPECT_EQ(GetFile(dir.Native(), "out/a.txt"), "second, longer version\n");
    EXPECT_EQ(GetFile(dir.Native(), "out/b.txt"), "other file\n");
    EXPECT_EQ(TemporaryFiles(dir), 0);
}

TEST(ToolAdd, MissingFileIsReportedAndSkipped) {
    TempDir dir;
    PutFile(dir.Native(), "here.txt", "present\n");
    const ToolRun add = RunTool({"a", "m.arj", "here.txt", "gone.txt"}, dir.Native());
    // A skipped path gives exit code 1 even though the archive is written with the rest. The run
    // below, which writes no archive, ends with 1 as well, so the code alone does not tell the two
    // apart.
    EXPECT_EQ(add.ExitCode, 1);
    EXPECT_TRUE(Contains(add.Err, "gone.txt: not found; skipped")) << add.Err;
    EXPECT_TRUE(Contains(add.Err, "1 path was not added")) << add.Err;
    EXPECT_TRUE(Contains(add.Out, "Added 1 path to m.arj")) << add.Out;
    const ToolRun list = RunTool({"l", "m.arj"}, dir.Native());
    EXPECT_TRUE(Contains(list.Out, " here.txt\n")) << list.Out;
    EXPECT_FALSE(Contains(list.Out, "gone.txt")) << list.Out;

    // Nothing there at all: no archive is left behind.
    const ToolRun none = RunTool({"a", "n.arj", "gone.txt", "also-gone.txt"}, dir.Native());
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(Contains(none.Err, "also-gone.txt: not found; skipped")) << none.Err;
    EXPECT_FALSE(FileExists(dir.NativeFile("n.arj")));
}

TEST(ToolExtract, ExistingFilesAreRefusedWithoutTerminalAndReplacedWithY) {
    TempDir dir;
    PutFile(dir.Native(), "a.txt", "archived a\n");
    PutFile(dir.Native(), "b.txt", "archived b\n");
    ASSERT_EQ(RunTool({"a", "o.arj", "a.txt", "b.txt"}, dir.Native()).ExitCode, 0);
    PutFile(dir.Native(), "out/a.txt", "local a\n");

    // Standard input is not a terminal: nobody can be asked.
    const ToolRun refused = RunTool({"x", "o.arj", "-o", "out"}, dir.Native(), "y\ny\n");
    // The piped y lines must not count as answers. One refused file is enough for exit code 1,
    // although b.txt is still extracted.
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(Contains(refused.Err, "a.txt: exists; not replaced")) << refused.Err;
    EXPECT_TRUE(Contains(refused.Err, "give -y")) << refused.Err;
    EXPECT_EQ(GetFile(dir.Native(), "out/a.txt"), "local a\n");
    EXPECT_EQ(GetFile(dir.Native(), "out/b.txt"), "archived b\n");  // the others are extracted

    // Both files are in out by now, b.txt from the run before, so -y has to replace two existing
    // files for the run to end with 0.
    const ToolRun replaced = RunTool({"x", "o.arj", "-y", "-o", "out"}, dir.Native());
    EXPECT_EQ(replaced.ExitCode, 0) << replaced.Err;
    EXPECT_EQ(GetFile(dir.Native(), "out/a.txt"), "archived a\n");
}

TEST(ToolDelete, RemovesSelectedEntriesAndRefusesMasksThatSelectNothing) {
    TempDir dir;
    MakeTree(dir.Native());
    ASSERT_EQ(RunTool({"a", "d.arj", "-r", "tree"}, dir.Native()).ExitCode, 0);
    const ToolRun del = RunTool({"d", "d.arj", "tree/docs/*.*"}, dir.Native());
    ASSERT_EQ(del.ExitCode, 0) << del.Err;
    EXPECT_TRUE(Contains(del.Out, Shown("Deleting tree/docs/sub/notes.txt"))) << del.Out;
    EXPECT_TRUE(Contains(del.Out, "Deleted 5 entries")) << del.Out;  // docs/, sub/ and three files
    const ToolRun list = RunTool({"l", "d.arj"}, dir.Native());
    EXPECT_FALSE(Contains(list.Out, "docs")) << list.Out;
    // Of the 9 entries added, 5 are deleted and 4 stay: readme.txt, data.txt, empty.dat and the
    // folder tree itself.
    EXPECT_TRUE(Contains(list.Out, "3 files, 1 folder")) << list.Out;

    // Taken after the first delete, so that the comparison below shows whether the refused delete
    // rewrote the archive.
    const std::string before = GetFile(dir.Native(), "d.arj");
    const ToolRun none = RunTool({"d", "d.arj", "nothing.txt"}, dir.Native());
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(Contains(none.Err, "no entries match")) << none.Err;
    EXPECT_EQ(GetFile(dir.Native(), "d.arj"), before);
    EXPECT_EQ(TemporaryFiles(dir), 0);
}

TEST(ToolComment, SetsAndRemovesArchiveAndEntryComments) {
    TempDir dir;
    PutFile(dir.Native(), "a.txt", "some text\n");
    PutFile(dir.Native(), "b.txt", "more text\n");
    PutFile(dir.Native(), "comment.txt", "From a file,\nin two lines.\n");
    ASSERT_EQ(RunTool({"a", "c.arj", "a.txt", "b.txt"}, dir.Native()).ExitCode, 0);

    // Without a mask, c sets the comment of the archive; with one, as in the b.* run below, it
    // sets the comment of the entries selected.
    ASSERT_EQ(RunTool({"c", "c.arj", "-z", "comment.txt"}, dir.Native()).ExitCode, 0);
    ToolRun list = RunTool({"l", "c.arj"}, dir.Native());
    EXPECT_TRUE(Contains(list.Out, "Archive comment:\nFrom a file,\nin two lines.\n")) << list.Out;

    const ToolRun entry = RunTool({"c", "c.arj", "-t", "About b.", "b.*"}, dir.Native());
    ASSERT_EQ(entry.ExitCode, 0) << entry.Err;
    EXPECT_TRUE(Contains(entry.Out, "comment of 1 entry")) << entry.Out;
    list = RunTool({"l", "c.arj"}, dir.Native());
    // b.txt shows method 0 although no method was given: its ten bytes were stored rather than
    // compressed.
    EXPECT_TRUE(Contains(list.Out, "0 C  b.txt")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "Comment of b.txt:\nAbout b.\n")) << list.Out;
    // Setting the comment of an entry rewrites the archive and must keep the archive's own
    // comment.
    EXPECT_TRUE(Contains(list.Out, "Archive comment:")) << list.Out;

    // Two runs are needed to clear everything: -z- alone removes the archive comment, and -z- with
    // *.* removes those of the entries.
    ASSERT_EQ(RunTool({"c", "c.arj", "-z-"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"c", "c.arj", "-z-", "*.*"}, dir.Native()).ExitCode, 0);
    list = RunTool({"l", "c.arj"}, dir.Native());
    // In lower case this catches the heading "Archive comment:" but not "Comment of b.txt:", which
    // begins with a capital; a comment left on an entry is caught by its C mark in the next check.
    EXPECT_FALSE(Contains(list.Out, "comment")) << list.Out;
    EXPECT_FALSE(Contains(list.Out, " C ")) << list.Out;
    EXPECT_EQ(RunTool({"t", "c.arj"}, dir.Native()).ExitCode, 0);
}

TEST(ToolComment, RefusesTooLongCommentsAndLeavesTheArchive) {
    TempDir dir;
    PutFile(dir.Native(), "a.txt", "some text\n");
    ASSERT_EQ(RunTool({"a", "c.arj", "a.txt"}, dir.Native()).ExitCode, 0);
    const std::string before = GetFile(dir.Native(), "c.arj");
    // One character over the limit of 2048. The file of exactly 2048 further down must be
    // accepted, so the two together fix the limit from both sides.
    PutFile(dir.Native(), "long.txt", std::string(2049, 'x'));
    // The same file is tried as the comment of the archive and as that of an entry, as the limit
    // holds for both.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"c", "c.arj", "-z", "long.txt"},
                                                 std::vector<std::string>{"c", "c.arj", "-z", "long.txt", "a.txt"}}) {
        const ToolRun run = RunTool(args, dir.Native());
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(Contains(run.Err, "too long (at most 2048 characters) (engine status 9956)")) << run.Err;
    }
    EXPECT_EQ(GetFile(dir.Native(), "c.arj"), before);
    PutFile(dir.Native(), "max.txt", std::string(2048, 'y'));
    EXPECT_EQ(RunTool({"c", "c.arj", "-z", "max.txt"}, dir.Native()).ExitCode, 0);
}

TEST(ToolOutput, NoProgressBarWithoutTerminal) {
    TempDir dir;
    PutFile(dir.Native(), "big.txt", WordText(400000, 3));
    const ToolRun add = RunTool({"a", "p.arj", "big.txt"}, dir.Native());
    ASSERT_EQ(add.ExitCode, 0) << add.Err;
    const ToolRun test = RunTool({"t", "p.arj"}, dir.Native());
    ASSERT_EQ(test.ExitCode, 0) << test.Err;
    for (const ToolRun* run : {&add, &test}) {
        EXPECT_TRUE(run->Err.empty()) << run->Err;
        // Neither a nor t prints a percent sign of its own, so one in the output could only come
        // from the bar. The same check would not work for l, whose ratios contain it.
        EXPECT_FALSE(Contains(run->Out, "%")) << run->Out;
        EXPECT_FALSE(Contains(run->Out, "\r")) << run->Out;
    }
}

}  // namespace
}  // namespace arjtest
