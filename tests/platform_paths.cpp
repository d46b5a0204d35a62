// Path helpers, directory trees and output paths: the pure rules through
// tables, the directory services on real directories of a fresh temporary
// directory, and the stored-name rule against hostile names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/output_paths.h"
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

// ---- Output paths ------------------------------------------------------------------

// Saves and restores the engine fields the stored-name rule reads.
class OutputPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(savedOutput_, arj::Engine.OutputPath, sizeof(savedOutput_));
        std::memcpy(savedBase_, arj::Engine.BasePath, sizeof(savedBase_));
        savedMode_ = arj::Engine.Decomp.PathMode;
        savedStatus_ = arj::Engine.ArchiveStatus;
        arj::Engine.ArchiveStatus = 0;
    }
    void TearDown() override {
        std::memcpy(arj::Engine.OutputPath, savedOutput_, sizeof(savedOutput_));
        std::memcpy(arj::Engine.BasePath, savedBase_, sizeof(savedBase_));
        arj::Engine.Decomp.PathMode = savedMode_;
        arj::Engine.ArchiveStatus = savedStatus_;
    }
    static void Configure(const std::string& output, int32_t mode, const std::string& base) {
        arj::CopyString(arj::Engine.OutputPath, output.c_str(), sizeof(arj::Engine.OutputPath));
        arj::CopyString(arj::Engine.BasePath, base.c_str(), sizeof(arj::Engine.BasePath));
        arj::Engine.Decomp.PathMode = mode;
    }
    static std::string Build(const std::string& stored) {
        char dst[arj::PathBufferSize];
        std::memset(dst, '#', sizeof(dst));
        return arj::BuildOutputPath(stored.c_str(), dst);
    }

private:
    char savedOutput_[arj::EnginePathSize];
    char savedBase_[arj::EnginePathSize];
    int32_t savedMode_ = 0;
    uint32_t savedStatus_ = 0;
};

TEST_F(OutputPathTest, EveryPathMode) {
    struct Case {
        int32_t mode;
        const char* base;
        const char* stored;
        const char* expected;  // below the output directory
    } cases[] = {
        // 0: the last component only.
        {0, "", "docs/read.me", "read.me"},
        {0, "", "docs\\sub\\", ""},
        {0, "docs", "docs\\read.me", "read.me"},
        {0, "", "plain", "plain"},
        // 1: the base path and its separator go from names that begin with it.
        {1, "docs", "docs\\read.me", "read.me"},
        {1, "docs", "docs/sub/read.me", "sub\\read.me"},
        {1, "docs", "\\docs\\read.me", "read.me"},
        {1, "docs", "Docs\\read.me", "Docs\\read.me"},
        {1, "docs", "docsx\\a", "a"},  // base and next character go, no doubled separator
        {1, "docs", "docs", ""},
        {1, "docs", "docs\\", ""},
        {1, "docs", "other\\read.me", "other\\read.me"},
        {1, "", "docs\\read.me", "docs\\read.me"},
        // 2 and any other value: the full stored path.
        {2, "docs", "docs/read.me", "docs\\read.me"},
        {2, "", "\\docs\\read.me", "docs\\read.me"},
        {2, "", "docs\\sub\\", "docs\\sub\\"},
        {7, "docs", "docs\\read.me", "docs\\read.me"},
        {-1, "", "a/b", "a\\b"},
    };
    for (const Case& c : cases) {
        Configure("C:\\out\\", c.mode, c.base);
        EXPECT_EQ(Build(c.stored), std::string("C:\\out\\") + c.expected)
            << "mode " << c.mode << " base '" << c.base << "' stored '" << c.stored << "'";
    }
}

// A result is inside the output directory when it begins with it and the
// rest holds only plain components: no drive or stream colon, no empty
// component (but a final backslash), no component of dots and spaces.
::testing::AssertionResult StaysInside(const std::string& result, const std::string& output) {
    if (result.compare(0, output.size(), output) != 0) return ::testing::AssertionFailure() << result;
    std::string rest = result.substr(output.size());
    if (rest.find(':') != std::string::npos) return ::testing::AssertionFailure() << result;
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (rest.empty()) return ::testing::AssertionSuccess();
    size_t start = 0;
    for (;;) {
        size_t end = rest.find('\\', start);
        std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part.find_first_not_of(". ") == std::string::npos)
            return ::testing::AssertionFailure() << result;
        if (end == std::string::npos) return ::testing::AssertionSuccess();
        start = end + 1;
    }
}

TEST_F(OutputPathTest, HostileNamesStayInsideTheOutputDirectory) {
    struct Case {
        const char* stored;
        const char* full;  // expected below the output directory with path mode 2
    } cases[] = {
        {"..\\x", "x"},
        {"a\\..\\..\\x", "a\\x"},
        {"\\\\srv\\s\\x", "srv\\s\\x"},
        {"C:\\x", "C_\\x"},
        {"x:y", "x_y"},
        {"/abs", "abs"},
        {"///x", "x"},
        {"../../etc/passwd", "etc\\passwd"},
        {"a\\.\\b", "a\\b"},
        {"a\\\\b", "a\\b"},
        {"..", ""},
        {"..\\", ""},
        {"a\\..", "a"},
        {"...\\x", "x"},
        {".. \\x", "x"},
        {"a\\. .\\x", "a\\x"},
        {"\\\\?\\C:\\x", "?\\C_\\x"},
        {"file.txt:stream", "file.txt_stream"},
        {"..\\..\\", ""},
        {".hidden\\..x", ".hidden\\..x"},
    };
    const std::string output = "C:\\out\\";
    for (const Case& c : cases) {
        Configure(output, 2, "");
        EXPECT_EQ(Build(c.stored), output + c.full) << c.stored;
        for (int32_t mode : {0, 1, 2}) {
            for (const char* base : {"", "a", "x", ".."}) {
                Configure(output, mode, base);
                EXPECT_TRUE(StaysInside(Build(c.stored), output)) << c.stored << " mode " << mode << " base " << base;
            }
        }
    }
}

TEST_F(OutputPathTest, RemovingTheBasePathCannotMakeAParentComponent) {
    // "a..." is a plain name, but without "a" and the character after it the
    // rest would begin with "..".
    Configure("C:\\out\\", 1, "a");
    EXPECT_EQ(Build("a...\\x"), "C:\\out\\x");
    EXPECT_EQ(Build("a.\\x"), "C:\\out\\x");
    Configure("C:\\out\\", 1, "d");
    EXPECT_EQ(Build("d\\\\..\\x"), "C:\\out\\x");
}

TEST_F(OutputPathTest, ResultsThatDoNotFitAreRefused) {
    std::string output = "C:\\" + std::string(200, 'o') + "\\";
    Configure(output, 2, "");
    std::string fits(arj::MaxPathLength - output.size(), 'n');
    EXPECT_EQ(Build(fits), output + fits);
    EXPECT_EQ(Build(fits + "n"), "");
    EXPECT_EQ(Build(std::string(300, 'n')), "");
    // A long stored path whose last component fits is still refused: the
    // stored name itself exceeds a path.
    Configure("C:\\out\\", 0, "");
    EXPECT_EQ(Build(std::string(300, 'd') + "\\f"), "");
    // An output directory that fills its field leaves no room for a name.
    Configure("C:\\" + std::string(arj::EnginePathSize - 5, 'o') + "\\", 2, "");
    EXPECT_EQ(Build("f"), "");
}

TEST_F(OutputPathTest, CreateOutputFileMakesTheDirectoryAndTheFile) {
    TempDir dir;
    Configure(dir.Engine() + "\\out\\", 2, "");
    std::string path = Build("..\\..\\sub/deeper\\f.txt");
    ASSERT_EQ(path, dir.Engine() + "\\out\\sub\\deeper\\f.txt");

    arj::FileHandle handle = arj::InvalidHandle;
    ASSERT_EQ(arj::CreateOutputFile(&handle, path.c_str()), 1);
    ASSERT_NE(handle, arj::InvalidHandle);
    EXPECT_EQ(arj::WriteBytes("abc", 3, handle), 3);
    EXPECT_EQ(arj::CloseFile(handle), 1);
    EXPECT_EQ(arj::Engine.ArchiveStatus, 0u);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out"});

    // An existing file is truncated.
    ASSERT_EQ(arj::CreateOutputFile(&handle, path.c_str()), 1);
    EXPECT_EQ(arj::GetFileLength(handle), 0);
    EXPECT_EQ(arj::CloseFile(handle), 1);
}

TEST_F(OutputPathTest, CreateOutputFileFailuresSetFileError) {
    TempDir dir;
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("plain"), "x", 1));
    struct Case {
        std::string path;
    } cases[] = {
        {dir.Engine() + "\\plain\\f.txt"},  // the directory is a file
        {""},                               // a refused output path
        {"f.txt"},                          // no directory part
        {dir.Engine() + "\\"},             // no file name
    };
    for (const Case& c : cases) {
        arj::Engine.ArchiveStatus = 0;
        arj::FileHandle handle = 12345;
        EXPECT_EQ(arj::CreateOutputFile(&handle, c.path.c_str()), 0) << c.path;
        EXPECT_EQ(handle, arj::InvalidHandle) << c.path;
        EXPECT_EQ(arj::Engine.ArchiveStatus, static_cast<uint32_t>(StatusFileError)) << c.path;
    }
}

}  // namespace
