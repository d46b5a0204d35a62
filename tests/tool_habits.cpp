// arjx as users of archivers type it: masks with the meaning they have to
// those archivers, wildcards in the paths to add, the commands e, p and v,
// a destination folder as the last operand, NAME for NAME.arj, and the
// listing as JSON.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

// The order matters: MakeFiveFiles adds the files in this order and Listed reports them in it, so
// the expected strings in the tests must follow it too. The listing test also relies on a name's
// length: "tree/sub/b.txt" has 14 characters, and with its line feed the file holds the 15 bytes
// checked as original_size.
const char* const kNames[] = {"top.txt", "tree/a.txt", "tree/cafe.doc", "tree/noext", "tree/sub/b.txt"};

// m.arj with the five files of kNames, each holding "<name>\n".
void MakeFiveFiles(const TempDir& dir) {
    std::vector<std::string> args = {"a", "m.arj", "-q"};
    for (const char* name : kNames) {
        PutFile(dir.Native(), name, std::string(name) + "\n");
        // All names go into one command, so the archive is built in a single run and the entries
        // keep the order of kNames.
        args.push_back(name);
    }
    ASSERT_EQ(RunTool(args, dir.Native()).ExitCode, 0);
}

// The names of kNames that a listing shows, space-separated.
std::string Listed(const std::string& listing) {
    std::string names;
    // A name counts only with a blank before it and the line end after it. Without the blank, a
    // longer path that ends in the same characters would pass as the name.
    for (const char* name : kNames)
        if (Contains(listing, " " + Shown(name) + "\n")) names += (names.empty() ? "" : " ") + std::string(name);
    return names;
}

TEST(ToolMasks, MasksMeanWhatTheyMeanToArchivers) {
    TempDir dir;
    MakeFiveFiles(dir);
    // An asterisk also crosses folder borders, so *.txt reaches tree/sub/b.txt. The pattern *.*
    // takes names without a dot as well, which is why tree/noext is in its row and is what
    // tree/n*.* finds. Letter case does not count.
    const struct { const char* mask; const char* selected; } cases[] = {
        {"*", "top.txt tree/a.txt tree/cafe.doc tree/noext tree/sub/b.txt"},
        {"*.*", "top.txt tree/a.txt tree/cafe.doc tree/noext tree/sub/b.txt"},
        {"*caf*", "tree/cafe.doc"},
        {"*.txt", "top.txt tree/a.txt tree/sub/b.txt"},
        {"tree/*", "tree/a.txt tree/cafe.doc tree/noext tree/sub/b.txt"},
        {"tree/n*.*", "tree/noext"},
        {"tree/?.txt", "tree/a.txt"},
        {"TREE/A.TXT", "tree/a.txt"},
    };
    for (const auto& c : cases) {
        const ToolRun list = RunTool({"l", "m.arj", c.mask}, dir.Native());
        EXPECT_EQ(list.ExitCode, 0) << c.mask << "\n" << list.Err;
        EXPECT_EQ(Listed(list.Out), c.selected) << c.mask;
    }
    // A mask that selects nothing is reported as exit code 1 with a message, not as an empty
    // listing that succeeded.
    const ToolRun none = RunTool({"l", "m.arj", "*zzz*"}, dir.Native());
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(Contains(none.Err, "m.arj: no entries match the masks given")) << none.Err;

    // The other commands select alike.
    ASSERT_EQ(RunTool({"x", "m.arj", "*caf*", "-o", "out"}, dir.Native()).ExitCode, 0);
    EXPECT_EQ(dir.Files().size(), 6u + 1u);  // the five, the archive and out/tree/cafe.doc
    EXPECT_TRUE(FileExists(dir.NativeFile("out/tree/cafe.doc")));
    // Deletion comes last because it changes the archive. The mask has no folder in it, yet it
    // must remove tree/cafe.doc and leave the other four entries.
    ASSERT_EQ(RunTool({"d", "m.arj", "*caf*"}, dir.Native()).ExitCode, 0);
    EXPECT_EQ(Listed(RunTool({"l", "m.arj"}, dir.Native()).Out), "top.txt tree/a.txt tree/noext tree/sub/b.txt");
}

TEST(ToolMasks, WildcardsInPathsToAddAreExpanded) {
    TempDir dir;
    for (const char* name : kNames) PutFile(dir.Native(), name, "x\n");
    const ToolRun txt = RunTool({"a", "t.arj", "tree/*.txt"}, dir.Native());
    EXPECT_EQ(txt.ExitCode, 0) << txt.Err;
    EXPECT_EQ(Listed(RunTool({"l", "t.arj"}, dir.Native()).Out), "tree/a.txt");
    const ToolRun below = RunTool({"a", "r.arj", "tree/*", "-r"}, dir.Native());
    EXPECT_EQ(below.ExitCode, 0) << below.Err;
    EXPECT_EQ(Listed(RunTool({"l", "r.arj"}, dir.Native()).Out), "tree/a.txt tree/cafe.doc tree/noext tree/sub/b.txt");
    // A pattern without a match turns the exit code to 1, but the other operands are still added:
    // top.txt must be in the archive afterwards.
    const ToolRun none = RunTool({"a", "n.arj", "tree/*.zip", "top.txt"}, dir.Native());
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(Contains(none.Err, "*.zip: no file or folder matches")) << none.Err;
    EXPECT_EQ(Listed(RunTool({"l", "n.arj"}, dir.Native()).Out), "top.txt");
}

TEST(ToolCommands, ExtractFlatPrintVerboseAndTheArchivesOwnHabits) {
    TempDir dir;
    MakeFiveFiles(dir);
    // This comment on tree/a.txt is what the check of the v command further down looks for as
    // "about a".
    ASSERT_EQ(RunTool({"c", "m.arj", "-t", "about a", "tree/a.txt", "-q"}, dir.Native()).ExitCode, 0);

    // e drops the stored folders; a last operand with a final / is the folder.
    const ToolRun flat = RunTool({"e", "m.arj", "tree/sub/b.txt", "flat/"}, dir.Native());
    EXPECT_EQ(flat.ExitCode, 0) << flat.Err;
    EXPECT_EQ(GetFile(dir.Native(), "flat/b.txt"), "tree/sub/b.txt\n");
    EXPECT_EQ(RunTool({"x", "m.arj", "into/"}, dir.Native()).ExitCode, 0);
    EXPECT_EQ(GetFile(dir.Native(), "into/tree/sub/b.txt"), "tree/sub/b.txt\n");

    // p: the contents alone on standard output, in archive order.
    const ToolRun print = RunTool({"p", "m.arj", "tree/a.txt", "top.txt"}, dir.Native());
    EXPECT_EQ(print.ExitCode, 0) << print.Err;
    // The operands name tree/a.txt first, but top.txt was stored first and so is printed first.
    // Each file holds its own name, so the output shows the order directly.
    EXPECT_EQ(print.Out, "top.txt\ntree/a.txt\n");
    EXPECT_EQ(print.Err, "");
    // Printing must leave nothing on disk: only the sources, the archive and the two folders
    // extracted above are present.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"flat", "into", "m.arj", "top.txt", "tree"}));

    // v: every detail of each entry.
    const ToolRun verbose = RunTool({"v", "m.arj", "tree/a.txt"}, dir.Native());
    EXPECT_EQ(verbose.ExitCode, 0) << verbose.Err;
    for (const char* part : {"CRC-32: ", "Host: MS-DOS", "Header at offset ", "Method: ", "Comment:  about a"})
        EXPECT_TRUE(Contains(verbose.Out, part)) << part << "\n" << verbose.Out;

    // The help names every command with its options.
    const std::string help = RunTool({"--help"}, dir.Native()).Out;
    for (const char* usage : {"arjx e ARCHIVE", "arjx p ARCHIVE", "arjx v ARCHIVE", "--json", "arjx d ARCHIVE MASK... [-q]",
                              "-z-) [MASK...] [-q]", "arjx s ARCHIVE PROGRAM [-v SIZE] [-y] [-q]"})
        EXPECT_TRUE(Contains(help, usage)) << usage;

    // NAME stands for NAME.arj when NAME does not exist.
    ASSERT_EQ(RunTool({"a", "backup", "top.txt", "-q"}, dir.Native()).ExitCode, 0);
    EXPECT_TRUE(FileExists(dir.NativeFile("backup.arj")));
    // Still no file called backup exists, so listing has to find backup.arj by the same rule as
    // adding did.
    EXPECT_EQ(Listed(RunTool({"l", "backup"}, dir.Native()).Out), "top.txt");
}

// A JSON value from text[*at] on (RFC 8259, without number exponents);
// false when text is not JSON there.
bool JsonValue(const std::string& text, size_t* at);

// The cast matters because isspace is undefined for negative values, which a plain char can hold
// for bytes of 0x80 and above.
void SkipSpace(const std::string& text, size_t* at) {
    while (*at < text.size() && std::isspace(static_cast<unsigned char>(text[*at]))) ++*at;
}

// On success *at is just past the closing quote. On failure its position means nothing, and
// callers give up at once.
bool JsonString(const std::string& text, size_t* at) {
    if (text[*at] != '"') return false;
    for (++*at; *at < text.size(); ++*at) {
        const unsigned char c = static_cast<unsigned char>(text[*at]);
        if (c == '"') {
            ++*at;
            return true;
        }
        // A raw control character inside a string is refused, so a tab or line feed that the
        // listing failed to escape makes the whole check fail.
        if (c < 0x20) return false;
        if (c == '\\') {
            const char e = ++*at < text.size() ? text[*at] : '\0';
            if (e == 'u') {
                for (int k = 0; k < 4; ++k)
                    if (++*at >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[*at]))) return false;
            } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos || e == '\0') {
                return false;
            }
        }
    }
    return false;
}

// Calls itself for nested values. On true, *at is just past the value, so the caller can go on
// with a comma or a closing bracket.
bool JsonValue(const std::string& text, size_t* at) {
    SkipSpace(text, at);
    if (*at >= text.size()) return false;
    const char c = text[*at];
    if (c == '"') return JsonString(text, at);
    if (c == '{' || c == '[') {
        const char close = c == '{' ? '}' : ']';
        ++*at;
        SkipSpace(text, at);
        // Empty objects and arrays are settled here because the loop below requires a value on
        // every round. That is also how [1,] is refused: after the comma a value must come, and
        // the closing bracket is not one.
        if (*at < text.size() && text[*at] == close) return ++*at, true;
        for (;;) {
            if (c == '{') {
                SkipSpace(text, at);
                if (*at >= text.size() || !JsonString(text, at)) return false;
                SkipSpace(text, at);
                if (*at >= text.size() || text[(*at)++] != ':') return false;
            }
            if (!JsonValue(text, at)) return false;
            SkipSpace(text, at);
            if (*at >= text.size()) return false;
            if (text[*at] == close) return ++*at, true;
            if (text[(*at)++] != ',') return false;
        }
    }
    for (const char* word : {"true", "false", "null"}) {
        // Near the end of the text compare takes only the characters left, so a cut-off word such
        // as "tru" is unequal and is not read past the end.
        if (text.compare(*at, std::string(word).size(), word) == 0) return *at += std::string(word).size(), true;
    }
    const size_t start = *at;
    if (text[*at] == '-') ++*at;
    while (*at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at]))) ++*at;
    // If no character was taken, nothing known starts here and the result is false.
    return *at > start;
}

// The text must be exactly one value. Space after it, such as a final line feed, is allowed, but
// anything else leaves at short of the end.
bool IsJson(const std::string& text) {
    size_t at = 0;
    if (!JsonValue(text, &at)) return false;
    SkipSpace(text, &at);
    return at == text.size();
}

TEST(ToolJson, TheListingIsValidJsonWithEveryFieldEscaped) {
    TempDir dir;
    MakeFiveFiles(dir);
#ifndef _WIN32
    // Windows does not allow a quotation mark in a file name, so this entry and its check further
    // down exist only elsewhere.
    PutFile(dir.Native(), "say \"hi\".txt", "quoted\n");
    ASSERT_EQ(RunTool({"a", "m.arj", "say \"hi\".txt", "-q"}, dir.Native()).ExitCode, 0);
#endif
    PutFile(dir.Native(), "comment.txt", "tab\there \"quoted\" back\\slash\nline\x01");
    ASSERT_EQ(RunTool({"c", "m.arj", "-z", "comment.txt", "top.txt", "-q"}, dir.Native()).ExitCode, 0);
    ASSERT_EQ(RunTool({"c", "m.arj", "-t", "the archive's own", "-q"}, dir.Native()).ExitCode, 0);
    const ToolRun json = RunTool({"l", "m.arj", "--json"}, dir.Native());
    EXPECT_EQ(json.ExitCode, 0) << json.Err;
    EXPECT_TRUE(IsJson(json.Out)) << json.Out;
    for (const char* part :
         {"\"name\": \"tree/sub/b.txt\"", "\"original_size\": 15", "\"attributes\": \"----A\"", "\"method\": 0",
          "\"host\": \"MS-DOS\"", "\"comment\": \"tab\\there \\\"quoted\\\" back\\\\slash\\nline\\u0001\"",
          "\"summary\": {\"files\": ", "\"comment\": \"the archive's own\"}"})
        EXPECT_TRUE(Contains(json.Out, part)) << part << "\n" << json.Out;
    // The stamp in ISO form: 2027-01-02T05:53:30.
    const size_t stamp = json.Out.find("\"modified\": \"") + 13;
    // The offset of 13 skips the key, colon, blank and opening quote, so stamp is the first digit
    // of the year. This guard keeps the substr calls below inside the text.
    ASSERT_LT(stamp + 20, json.Out.size());
    // Only the shape is checked. Counted from the year, place 4 is the dash after it, place 10 the
    // T and place 19 the closing quote, so a stamp of another length fails.
    EXPECT_EQ(json.Out.substr(stamp + 4, 1) + json.Out.substr(stamp + 10, 1) + json.Out.substr(stamp + 19, 1), "-T\"")
        << json.Out.substr(stamp, 20);
#ifndef _WIN32
    EXPECT_TRUE(Contains(json.Out, "\"name\": \"say \\\"hi\\\".txt\"")) << json.Out;
#endif
    EXPECT_EQ(json.Err, "");
}

}  // namespace
}  // namespace arjtest
