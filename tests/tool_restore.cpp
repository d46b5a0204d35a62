// arjx x restores folder stamps and UNIX permission bits after extracting:
// from the archive's own headers, matched to the entries the engine named
// (all of them, or those the masks select, also behind a program), or from
// the engine's list when a name named cannot be matched to its header (one
// that is not plain ASCII).  Both ways must restore the same.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/arj_builder.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {
namespace {

const uint32_t kFolderStamp = ((2001u - 1980) << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u;

int64_t LocalTimeOf(uint32_t stamp) {
    std::tm parts{};
    parts.tm_year = static_cast<int>(1980 + (stamp >> 25) - 1900);
    parts.tm_mon = static_cast<int>(((stamp >> 21) & 15) - 1);
    parts.tm_mday = static_cast<int>((stamp >> 16) & 31);
    parts.tm_hour = static_cast<int>((stamp >> 11) & 31);
    parts.tm_min = static_cast<int>((stamp >> 5) & 63);
    parts.tm_sec = static_cast<int>((stamp & 31) * 2);
    parts.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&parts));
}

EntrySpec File(const std::string& name, uint8_t host, uint16_t mode) {
    EntrySpec entry;
    entry.Name = name;
    entry.HostSystem = host;
    entry.AccessMode = mode;
    entry.Data = Bytes(name.begin(), name.end());
    return entry;
}

// A UNIX host keeps a folder's stamp as seconds since 1970.
const uint32_t kUnixFolderStamp = 1000000000;

// A DOS-host folder before its files (writing them changes its time), UNIX
// files with their modes, one behind an extended header, a DOS file, and a
// UNIX-host folder with a file in it.
Bytes MixedArchive(bool oemName) {
    EntrySpec folder;
    folder.Name = "tree";
    folder.FileType = 3;
    folder.AccessMode = 0x10;
    folder.Stamp = kFolderStamp;
    EntrySpec script = File("tree/run.sh", 2, 0x81ED);  // 0755
    script.Extended = {Bytes{'x', 'y', 'z'}};
    EntrySpec unixFolder;
    unixFolder.Name = "tree/sub";
    unixFolder.HostSystem = 2;
    unixFolder.FileType = 3;
    unixFolder.AccessMode = 0x41ED;  // 0755
    unixFolder.Stamp = kUnixFolderStamp;
    std::vector<EntrySpec> entries = {folder, script, File("tree/data.txt", 2, 0x8180) /* 0600 */,
                                      File("tree/dos.txt", 0, 0x20), unixFolder, File("tree/sub/in.txt", 2, 0x81A4)};
    if (oemName) entries.push_back(File("tree/caf\x82.txt", 0, 0x20));  // e acute in the OEM code page
    return MakeArchive(entries);
}

TEST(ToolExtract, MetadataIsRestoredFromTheHeadersAndFromTheList) {
    struct Case {
        const char* what;
        size_t stubBytes;  // bytes of a program before the archive
        std::vector<std::string> masks;
        bool folderRestored;
        bool dataSelected;
        bool oemName = false;
    };
    const Case cases[] = {
        {"every entry", 0, {}, true, true},
        {"every entry, by masks", 0, {"tree", "tree/*.*", "tree/sub/*.*"}, true, true},
        {"behind a program", 1000, {}, true, true},
        {"one file", 0, {"tree/run.sh"}, false, false},
        {"one file, behind a program", 1000, {"tree/run.sh"}, false, false},
        {"by masks, a name not in ASCII", 0, {"tree", "tree/*.*", "tree/sub/*.*"}, true, true, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Bytes bytes(c.stubBytes, 'M');
        Append(bytes, MixedArchive(c.oemName));
        ASSERT_TRUE(WriteWholeFile(dir.NativeFile("m.arj"), bytes));
        std::vector<std::string> args = {"x", "m.arj"};
        args.insert(args.end(), c.masks.begin(), c.masks.end());
        args.insert(args.end(), {"-o", "out"});
        const ToolRun run = RunTool(args, dir.Native());
        ASSERT_EQ(run.ExitCode, 0) << c.what << "\n" << run.Err;
        EXPECT_EQ(GetFile(dir.Native(), "out/tree/run.sh"), "tree/run.sh") << c.what;

        struct stat info {};
        ASSERT_EQ(stat(dir.NativeFile("out/tree").c_str(), &info), 0) << c.what;
        if (c.folderRestored) EXPECT_EQ(static_cast<int64_t>(info.st_mtime), LocalTimeOf(kFolderStamp)) << c.what;
        else EXPECT_NE(static_cast<int64_t>(info.st_mtime), LocalTimeOf(kFolderStamp)) << c.what;
        if (c.folderRestored) {
            ASSERT_EQ(stat(dir.NativeFile("out/tree/sub").c_str(), &info), 0) << c.what;
            EXPECT_EQ(static_cast<int64_t>(info.st_mtime), kUnixFolderStamp) << c.what;
        }
#ifndef _WIN32
        const mode_t mask = umask(0);
        umask(mask);
        ASSERT_EQ(stat(dir.NativeFile("out/tree/run.sh").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0755u & ~mask) << c.what;
        if (c.dataSelected) {
            ASSERT_EQ(stat(dir.NativeFile("out/tree/data.txt").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u & ~mask) << c.what;
        }
#endif
    }
}

}  // namespace
}  // namespace arjtest
