// Output paths of extraction: the stored name reduced to plain components
// below the output directory in every path mode, hostile names, results that
// do not fit, and creating the output file with its directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "decode/output_path.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "support/test_files.h"

namespace {

using arjtest::TempDir;

// The settings BuildOutputPath takes, as the extraction passes them.
class OutputPathTest : public ::testing::Test {
protected:
    void Configure(const std::string& output, int32_t mode, const std::string& base) {
        output_ = output;
        mode_ = mode;
        base_ = base;
    }
    std::string Build(const std::string& stored) const {
        char dst[arj::PathBufferSize];
        std::memset(dst, '#', sizeof(dst));
        return arj::BuildOutputPath(stored.c_str(), output_.c_str(), base_.c_str(), mode_, dst);
    }

private:
    std::string output_, base_;
    int32_t mode_ = 0;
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
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out"});

    // An existing file is truncated.
    ASSERT_EQ(arj::CreateOutputFile(&handle, path.c_str()), 1);
    EXPECT_EQ(arj::GetFileLength(handle), 0);
    EXPECT_EQ(arj::CloseFile(handle), 1);
}

// Failures are the return value alone: the extraction that called sets
// StatusFileError.
TEST_F(OutputPathTest, CreateOutputFileFailuresAreReported) {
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
    const uint32_t statusBefore = arj::Status();
    arj::SetStatus(StatusOk);
    for (const Case& c : cases) {
        arj::FileHandle handle = 12345;
        EXPECT_EQ(arj::CreateOutputFile(&handle, c.path.c_str()), 0) << c.path;
        EXPECT_EQ(handle, arj::InvalidHandle) << c.path;
        EXPECT_EQ(arj::Status(), static_cast<uint32_t>(StatusOk)) << c.path;
    }
    arj::SetStatus(statusBefore);
}

}  // namespace
