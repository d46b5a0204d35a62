// Path helpers and directory trees: the pure rules through tables, and the
// directory services on real directories of a fresh temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/test_files.h"

namespace {

using arjtest::DirectoryExists;
using arjtest::FileExists;
using arjtest::TempDir;

// ---- Pure helpers ------------------------------------------------------------

TEST(PathHelpers, AddTrailingBackslash) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\out", "C:\\out\\"}, {"C:\\out\\", "C:\\out\\"}, {"", "\\"}, {"a", "a\\"}, {"\\\\srv\\s", "\\\\srv\\s\\"},
    };
    for (const Case& c : cases) {
        char dst[arj::EnginePathSize];
        EXPECT_STREQ(arj::AddTrailingBackslash(c.in, dst), c.out) << c.in;
        char inPlace[arj::EnginePathSize];
        std::strcpy(inPlace, c.in);
        EXPECT_STREQ(arj::AddTrailingBackslash(inPlace, inPlace), c.out) << c.in;
    }
    // A path that already fills the buffer is left as it is; an over-long
    // source is cut to the buffer, never written past it.
    std::string full(arj::EnginePathSize - 1, 'x');
    char dst[arj::EnginePathSize];
    EXPECT_EQ(std::string(arj::AddTrailingBackslash(full.c_str(), dst)), full);
    std::string longer(400, 'y');
    EXPECT_EQ(std::strlen(arj::AddTrailingBackslash(longer.c_str(), dst)), arj::EnginePathSize - 1);
    std::string almost(arj::EnginePathSize - 2, 'z');
    EXPECT_EQ(std::string(arj::AddTrailingBackslash(almost.c_str(), dst)), almost + "\\");
}

TEST(PathHelpers, StripTrailingBackslash) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\", "C:\\"}, {"ab\\", "ab\\"}, {"abc\\", "abc"}, {"abc", "abc"},
        {"C:\\out\\", "C:\\out"}, {"\\", "\\"}, {"", ""}, {"C:\\a\\\\", "C:\\a\\"},
    };
    for (const Case& c : cases) {
        char dst[arj::EnginePathSize];
        EXPECT_STREQ(arj::StripTrailingBackslash(c.in, dst), c.out) << c.in;
        char inPlace[arj::EnginePathSize];
        std::strcpy(inPlace, c.in);
        EXPECT_STREQ(arj::StripTrailingBackslash(inPlace, inPlace), c.out) << c.in;
    }
}

TEST(PathHelpers, FindNthBackslash) {
    struct Case {
        const char* path;
        int32_t n;
        int32_t index;
    } cases[] = {
        {"C:\\a\\b", 1, 2}, {"C:\\a\\b", 2, 4}, {"C:\\a\\b", 3, 6}, {"C:\\a\\b", 0, 6},
        {"C:\\a\\b", -1, 6}, {"", 1, 0}, {"abc", 1, 3}, {"\\\\srv\\share\\d", 2, 1},
        {"\\\\srv\\share\\d", 4, 11}, {"\\\\srv\\share\\d", 5, 13}, {"a\\", 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(arj::FindNthBackslash(c.path, c.n), c.index) << c.path << " " << c.n;
}

TEST(PathHelpers, CopyStringCutsAndTerminates) {
    char buffer[4];
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(arj::CopyString(buffer, "abcdef", sizeof(buffer)), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(arj::CopyString(buffer, "ab", sizeof(buffer)), 2u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(arj::CopyString(buffer, "ab", 1), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(PathHelpers, SplitPath) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\dir\\name.ext", "C:", "\\dir\\", "name", ".ext"},
        {"a/b.c/d", "", "a/b.c/", "d", ""},
        {"x.tar.gz", "", "", "x.tar", ".gz"},
        {"dir\\", "", "dir\\", "", ""},
        {".profile", "", "", "", ".profile"},
        {"C:name", "C:", "", "name", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        arj::PathParts parts;
        arj::SplitPath(c.path, &parts);
        EXPECT_STREQ(parts.Drive, c.drive) << c.path;
        EXPECT_STREQ(parts.Dir, c.dir) << c.path;
        EXPECT_STREQ(parts.Name, c.name) << c.path;
        EXPECT_STREQ(parts.Ext, c.ext) << c.path;
    }
    // Over-long parts are cut to their fields.
    std::string longName = "d\\" + std::string(500, 'n') + "." + std::string(500, 'e');
    arj::PathParts parts;
    arj::SplitPath(longName.c_str(), &parts);
    EXPECT_EQ(std::strlen(parts.Name), arj::MaxPathLength);
    EXPECT_EQ(std::strlen(parts.Ext), arj::MaxPathLength);
}

// ---- Directory trees -------------------------------------------------------------

class DirectoryTreeTest : public ::testing::Test {
protected:
    std::string Engine(const std::string& relative) const { return dir_.EngineFile(relative); }
    std::string Native(const std::string& relative) const { return dir_.NativeFile(relative); }
    TempDir dir_;
};

TEST_F(DirectoryTreeTest, CreatesEveryMissingLevel) {
    ASSERT_EQ(arj::CreateDirectoryTree(Engine("a\\b\\c").c_str()), 1);
    EXPECT_TRUE(DirectoryExists(Native("a/b/c")));
    // Existing levels are passed over; a later branch reuses them.
    ASSERT_EQ(arj::CreateDirectoryTree(Engine("a\\x").c_str()), 1);
    EXPECT_TRUE(DirectoryExists(Native("a/x")));
    EXPECT_EQ(arj::IsExistingDirectory(Engine("a\\b").c_str()), 1);
    EXPECT_EQ(arj::IsExistingFile(Engine("a\\b").c_str()), 0);
}

TEST_F(DirectoryTreeTest, ExistingDirectoryIsSuccessWithoutChange) {
    EXPECT_EQ(arj::CreateDirectoryTree(dir_.Engine().c_str()), 1);
    EXPECT_TRUE(dir_.List().empty());
    EXPECT_EQ(arj::EnsureDirectory((dir_.Engine() + "\\").c_str()), 1);
    EXPECT_TRUE(dir_.List().empty());
}

TEST_F(DirectoryTreeTest, EnsureDirectoryTakesATrailingBackslash) {
    EXPECT_EQ(arj::EnsureDirectory(Engine("p\\q\\").c_str()), 1);
    EXPECT_TRUE(DirectoryExists(Native("p/q")));
}

TEST_F(DirectoryTreeTest, ALevelThatIsAPlainFileFails) {
    ASSERT_TRUE(arjtest::WriteWholeFile(Native("f"), "x", 1));
    EXPECT_EQ(arj::CreateDirectoryTree(Engine("f\\sub").c_str()), 0);
    EXPECT_EQ(arj::CreateDirectoryTree(Engine("f").c_str()), 0);
    EXPECT_TRUE(FileExists(Native("f")));
    EXPECT_EQ(arj::IsExistingFile(Engine("f").c_str()), 1);
    EXPECT_EQ(arj::IsExistingDirectory(Engine("f").c_str()), 0);
}

TEST_F(DirectoryTreeTest, EmptyAndOverLongPathsFail) {
    EXPECT_EQ(arj::CreateDirectoryTree(""), 0);
    EXPECT_EQ(arj::EnsureDirectory(""), 0);
    std::string deep = dir_.Engine();
    while (deep.size() <= arj::MaxPathLength) deep += "\\d";
    EXPECT_EQ(arj::CreateDirectoryTree(deep.c_str()), 0);
    EXPECT_EQ(arj::EnsureDirectory((deep + std::string(300, 'e')).c_str()), 0);
}

// A \\server\share to test on, naming a directory the test may fill.  On
// Linux a path that starts with two slashes is a root path, so \\A\B is /A/B:
// usable when the temporary directory is /A/B itself.  Under Wine,
// \\server\share is $WINEPREFIX/dosdevices/unc/server/share; elsewhere on
// Windows a UNC path needs a real server, and the test is skipped.
struct UncShare {
    std::string prefix;   // \\server\share
    std::string real;     // the same directory as a drive or root path (engine form)
    std::string cleanup;  // directory to remove afterwards (engine form), if any
};

bool FindUncShare(const TempDir& dir, UncShare* share, std::string* why) {
#ifdef _WIN32
    (void)dir;
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr || prefix[0] != '/') {
        *why = "not under Wine: a UNC path needs a real server";
        return false;
    }
    std::string unc = std::string(prefix) + "/dosdevices/unc";
    std::string server = unc + "/arjtest-srv";
    share->prefix = "\\\\arjtest-srv\\share";
    share->real = arjtest::EnginePath(server + "/share");
    // Whatever the test makes inside the prefix goes again afterwards.
    share->cleanup = arjtest::EnginePath(arj::IsExistingDirectory(arjtest::EnginePath(unc).c_str()) ? server : unc);
    if (arj::CreateDirectoryTree(share->real.c_str()) != 1) {
        *why = "cannot make the share directory " + share->real;
        return false;
    }
    if (!arj::IsExistingDirectory(share->prefix.c_str())) {
        *why = "this Wine does not map \\\\server\\share to dosdevices/unc";
        return false;
    }
    return true;
#else
    const std::string& native = dir.Native();
    size_t second = native.find('/', 1);
    if (native.empty() || native[0] != '/' || second == std::string::npos ||
        native.find('/', second + 1) != std::string::npos) {
        *why = "the temporary directory is not two levels below the root: " + native;
        return false;
    }
    share->prefix = "\\" + arjtest::EnginePath(native);
    share->real = arjtest::EnginePath(native);
    return true;
#endif
}

TEST_F(DirectoryTreeTest, UncPathCreatesNothingAboveTheShare) {
    UncShare share;
    std::string why;
    bool found = FindUncShare(dir_, &share, &why);
    struct Cleanup {
        std::vector<std::string> paths;
        ~Cleanup() {
            std::error_code ec;
            for (const std::string& path : paths) std::filesystem::remove_all(arjtest::NativePath(path), ec);
        }
    } cleanup;
    if (!share.cleanup.empty()) cleanup.paths.push_back(share.cleanup);
    if (!found) GTEST_SKIP() << why;

    // \\server\share\a\b creates \\server\share\a and then the whole path.
    ASSERT_EQ(arj::CreateDirectoryTree((share.prefix + "\\a\\b").c_str()), 1);
    EXPECT_EQ(arj::IsExistingDirectory((share.real + "\\a\\b").c_str()), 1);

    // A missing share is never created: the tree fails and leaves nothing.
    std::string missing = share.real + "-missing";
    cleanup.paths.push_back(missing);
    EXPECT_EQ(arj::CreateDirectoryTree((share.prefix + "-missing\\a").c_str()), 0);
    EXPECT_EQ(arj::GetAttributes(missing.c_str()), arj::InvalidAttributes);
}

}  // namespace
