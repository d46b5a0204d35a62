// arjx l of every entry reads the archive's own headers where they tell what
// the engine would list, and the engine's list where they may not: either
// way the output, the messages and the exit code are those of the engine's
// list, which "arjx l ARCHIVE *.*" (a mask given) always uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/arj_builder.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

EntrySpec File(const std::string& name, uint8_t host = 0, uint16_t mode = 0x20, const std::string& comment = "") {
    EntrySpec entry;
    entry.Name = name;
    entry.HostSystem = host;
    entry.AccessMode = mode;
    entry.Comment = comment;
    entry.Data = Bytes(name.begin(), name.end());
    entry.OriginalSize = static_cast<uint32_t>(3 * name.size() + 7);
    entry.Method = 1;
    return entry;
}

EntrySpec Folder(const std::string& name, uint8_t host, uint16_t mode, const std::string& comment = "") {
    EntrySpec entry = File(name, host, mode, comment);
    entry.FileType = 3;
    entry.Data.clear();
    entry.OriginalSize = 0;
    entry.Method = 0;
    return entry;
}

// Lists archive (in dir) both ways; the listing must be whole (entries,
// totals) unless it shows no entries, which a mask given reports.
void ExpectSameListing(const TempDir& dir, const std::string& archive, const std::string& what) {
    SCOPED_TRACE(what);
    const ToolRun every = RunTool({"l", archive}, dir.Native());
    const ToolRun masked = RunTool({"l", archive, "*.*"}, dir.Native());
    EXPECT_EQ(every.Out, masked.Out);
    if (masked.Err.find("no entries match") == std::string::npos) {
        EXPECT_EQ(every.Err, masked.Err);
        EXPECT_EQ(every.ExitCode, masked.ExitCode);
    }
}

// The columns of an entry's line: the ratio, "-" for an entry of nothing,
// and the attributes as D, R, H, S and A in their places.
TEST(ToolList, RatioAndAttributeColumns) {
    const struct { EntrySpec entry; const char* ratio; const char* attributes; } cases[] = {
        {File("plain.txt", 0, 0x00), " 100%", "-----"},
        {File("readonly.txt", 0, 0x01), " 100%", "-R---"},
        {File("hidden.txt", 0, 0x02), " 100%", "--H--"},
        {File("system.txt", 0, 0x04), " 100%", "---S-"},
        {File("archive.txt", 0, 0x20), " 100%", "----A"},
        {File("every.txt", 0, 0x27), " 100%", "-RHSA"},
        {Folder("folder", 0, 0x10), "    -", "D----"},
        {Folder("marked", 0, 0x30), "    -", "D---A"},
        {[] { EntrySpec e = File("empty.txt", 0, 0x20); e.Data.clear(); e.OriginalSize = 0; e.Method = 0; return e; }(),
         "    -", "----A"},
    };
    std::vector<EntrySpec> entries;
    for (const auto& c : cases) {
        entries.push_back(c.entry);
        entries.back().OriginalSize = c.entry.Data.empty() ? 0 : static_cast<uint32_t>(c.entry.Data.size());
    }
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.NativeFile("cols.arj"), MakeArchive(entries)));
    const ToolRun list = RunTool({"l", "cols.arj"}, dir.Native());
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    // "  Original     Packed Ratio Date       Time     Attr  Meth CG Name"
    for (const auto& c : cases) {
        const std::string name = Shown(c.entry.FileType == 3 ? c.entry.Name + "/" : c.entry.Name);
        SCOPED_TRACE(name);
        const size_t end = list.Out.find(" " + name + "\n");
        ASSERT_NE(end, std::string::npos) << list.Out;
        const std::string line = list.Out.substr(list.Out.rfind('\n', end) + 1, end - list.Out.rfind('\n', end) - 1);
        ASSERT_GE(line.size(), 53u) << line;
        EXPECT_EQ(line.substr(22, 5), c.ratio) << line;
        EXPECT_EQ(line.substr(48, 5), c.attributes) << line;
    }
}

TEST(ToolList, EveryEntryListsAsTheEnginesListDoes) {
    TempDir dir;
    for (const char* fixture : {"method0.arj", "method1.arj", "method2.arj", "method3.arj", "method4.arj",
                                "dos-headers.arj", "behind-50000.arj", "comments.arj", "dirs-dos.arj",
                                "dirs-unix.arj", "garbled-mid.arj", "oem-name.arj", "unix-names.arj"})
        ExpectSameListing(dir, DataFile(std::string("fixtures/archives/") + fixture), fixture);

    // UNIX-host stamps (before 1980, 2001, 2106) and permission
    // bits with and without owner write; a DOS folder known by its
    // attribute only and one by its file type only; a file whose name ends
    // with a slash; comments on files and folders, with CR LF and a tab, one
    // too long to load; a garbled entry, an extended header, a name behind
    // a first header size of 46, one of 25 whose basic header (28 bytes)
    // ends with the fixed fields, the longest name the engine keeps whole.
    EntrySpec early = File("unix/early.txt", 2, 0x81A4);
    early.Stamp = 0;
    EntrySpec late = File("unix/late.txt", 2, 0x8124);  // no owner write: read-only
    late.Stamp = 0xFFFFFFF0u;
    EntrySpec unixFolder = Folder("unix/sub", 2, 0x41ED, "a folder\r\nof UNIX\tfiles");
    unixFolder.Stamp = 1000000000;
    EntrySpec garbled = File("secret.bin");
    garbled.Flags = 0x01;
    EntrySpec extended = File("extended.txt", 0, 0x21);
    extended.Extended = {Bytes{'a', 'b', 'c'}, Bytes(40, 'e')};
    EntrySpec wide = File("wide/first-header.txt", 0, 0x26);
    wide.FirstHeaderSize = 46;
    EntrySpec tight = File("t");
    tight.FirstHeaderSize = 25;
    EntrySpec untyped = Folder("dos/by-attribute", 0, 0x10);
    untyped.FileType = 0;
    const std::vector<EntrySpec> walked = {
        Folder("unix", 2, 0x41ED), File("unix/a.txt", 2, 0x81A4, "a UNIX comment"), early, late, unixFolder,
        Folder("dos", 0, 0x20, "typed only"), untyped, File("dos/slash/", 0, 0x20), garbled, extended, wide, tight,
        File("long-comment.txt", 0, 0x20, std::string(2049, 'c')), File(std::string(251, 'n') + ".txt")};
    const std::vector<std::vector<EntrySpec>> fallbacks = {
        {},                                               // no entry: the engine looks on behind the main header
        {File("a.txt"), File("caf\x82.txt")},             // OEM
        {File("a.txt"), File("tab\there.txt")},           // a control character
        {File("a.txt"), File("c.txt", 0, 0x20, "caf\x82")},  // an OEM comment
        {File("a.txt"), File(std::string(252, 'n') + ".txt")},  // a name the engine cuts
        {File("a.txt"), Folder(std::string(255, 'd'), 0, 0x10)},  // listed longer than "*.*" selects
    };
    const Bytes whole = MakeArchive(walked, "The archive's comment.\r\n");
    WriteWholeFile(dir.NativeFile("walked.arj"), whole);
    ExpectSameListing(dir, "walked.arj", "walked");
    for (const char* zone : {"UTC", "America/New_York", "Australia/Lord_Howe"}) {
#ifndef _WIN32
        setenv("TZ", zone, 1);
        ExpectSameListing(dir, "walked.arj", zone);
        unsetenv("TZ");
#else
        (void)zone;
#endif
    }
    for (size_t k = 0; k < fallbacks.size(); ++k) {
        WriteWholeFile(dir.NativeFile("fallback.arj"), MakeArchive(fallbacks[k]));
        ExpectSameListing(dir, "fallback.arj", "fallback " + std::to_string(k));
    }

    // Damaged, cut, without an end marker, behind a program, with data
    // behind the end marker, with a main header whose name lacks its zero
    // (the engine takes it without a comment).
    const size_t second = MakeMainHeader("test.arj").size() + MakeHeader(walked[0]).size();
    Bytes damaged = whole;
    damaged[second + 12] ^= 0x01;
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(second + 20));
    Bytes noMarker(whole.begin(), whole.end() - 4);
    Bytes behind(3000, 'M');
    Append(behind, whole);
    Bytes trailing = whole;
    Append(trailing, Bytes(100, 'T'));
    EntrySpec unendedMain;
    unendedMain.Name = "test.arj";
    unendedMain.FileType = 2;
    unendedMain.NameEnds = false;
    unendedMain.CompressedSize = 0;
    Bytes unnamed = MakeHeader(unendedMain);
    const size_t mainLength = MakeMainHeader("test.arj", "The archive's comment.\r\n").size();
    Append(unnamed, Bytes(whole.begin() + static_cast<long>(mainLength), whole.end()));
    const struct {
        const char* what;
        const Bytes& bytes;
    } changed[] = {{"damaged", damaged}, {"cut", cut}, {"no end marker", noMarker}, {"behind", behind},
                   {"trailing", trailing}, {"main header without its name's zero", unnamed}};
    for (const auto& c : changed) {
        WriteWholeFile(dir.NativeFile("changed.arj"), c.bytes);
        ExpectSameListing(dir, "changed.arj", c.what);
    }
}

// Sets a byte of the header whose id lies at start, and its CRC-32 again.
void SetHeaderByte(Bytes& archive, size_t start, size_t offset, uint8_t value) {
    archive[start + offset] = value;
    const size_t size = archive[start + 2] | archive[start + 3] << 8;
    const uint32_t crc = Crc32(&archive[start + 4], size);
    for (size_t i = 0; i < 4; ++i) archive[start + 4 + size + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// The marks of chapters and volume sets (a current chapter and the
// entries' chapters, the main header's volume flag, a piece that goes on
// or one that goes on from a volume before, a chapter label) are read by
// the engine's list only, which shows the chapters and volumes.
TEST(ToolList, ChapterAndVolumeMarksAreListedAsTheEnginesListDoes) {
    TempDir dir;
    const std::vector<EntrySpec> entries = {File("a.txt"), File("b.txt")};
    const Bytes plain = MakeArchive(entries);
    const size_t first = MakeMainHeader("test.arj").size();
    const size_t second = first + MakeHeader(entries[0]).size() + entries[0].Data.size();
    const size_t kFlags = 8, kFirstChapter = 32, kLastChapter = 33;
    Bytes chapters = plain;
    SetHeaderByte(chapters, 0, kLastChapter, 1);
    for (const size_t at : {first, second}) {
        SetHeaderByte(chapters, at, kFirstChapter, 1);
        SetHeaderByte(chapters, at, kLastChapter, 1);
    }
    Bytes goesOn = plain;
    SetHeaderByte(goesOn, 0, kFlags, 0x04);
    Bytes splitOn = goesOn;
    SetHeaderByte(splitOn, second, kFlags, 0x04);
    Bytes splitBefore = plain;
    SetHeaderByte(splitBefore, first, kFlags, 0x08);
    EntrySpec label = File("<<<001>>>");
    label.FileType = 5;
    label.Data.clear();
    label.OriginalSize = 0;
    label.Method = 0;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {{"chapters", chapters},
                 {"the set goes on", goesOn},
                 {"a file goes on", splitOn},
                 {"a file goes on from before", splitBefore},
                 {"a label", MakeArchive({File("a.txt"), label, File("b.txt")})}};
    for (const auto& c : cases) {
        WriteWholeFile(dir.NativeFile("marked.arj"), c.bytes);
        ExpectSameListing(dir, "marked.arj", c.what);
    }
    const ToolRun listed = RunTool({"l", "marked.arj"}, dir.Native());
    WriteWholeFile(dir.NativeFile("marked.arj"), chapters);
    const ToolRun chapter = RunTool({"l", "marked.arj"}, dir.Native());
    EXPECT_TRUE(chapter.Out.find(" a.txt  [ch 1]\n") != std::string::npos) << chapter.Out;
    EXPECT_TRUE(listed.Out.find("<<<") == std::string::npos) << listed.Out;
}

TEST(ToolList, ManyEntriesListAsTheEnginesListDoes) {
    TempDir dir;
    std::vector<EntrySpec> entries;
    for (int i = 0; i < 5000; ++i) {
        if (i % 500 == 0) entries.push_back(Folder("dir" + std::to_string(i / 500), i % 1000 == 0 ? 2 : 0, 0x10));
        entries.push_back(File("dir" + std::to_string(i / 500) + "/file" + std::to_string(i) + ".txt",
                               i % 3 == 0 ? 2 : 0, i % 2 == 0 ? 0x81A4 : 0x20));
    }
    WriteWholeFile(dir.NativeFile("many.arj"), MakeArchive(entries));
    ExpectSameListing(dir, "many.arj", "many");
}

}  // namespace
}  // namespace arjtest
