// Output paths of extraction: the stored name reduced to plain components
// below the output directory in every path mode, hostile names, results that
// do not fit, and creating the output file with its directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "extract/output_path.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "support/arj_builder.h"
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

#ifdef _WIN32
constexpr bool kWindowsNames = true;
#else
constexpr bool kWindowsNames = false;
#endif

// A result is inside the output directory when it begins with it and the
// rest holds only plain components: no empty component (but a final
// backslash), no "." or ".."; on Windows also no drive or stream colon and
// no component of dots and spaces.
::testing::AssertionResult StaysInside(const std::string& result, const std::string& output) {
    if (result.compare(0, output.size(), output) != 0) return ::testing::AssertionFailure() << result;
    std::string rest = result.substr(output.size());
    if (kWindowsNames && rest.find(':') != std::string::npos) return ::testing::AssertionFailure() << result;
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    if (rest.empty()) return ::testing::AssertionSuccess();
    size_t start = 0;
    for (;;) {
        size_t end = rest.find('\\', start);
        std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == ".." ||
            (kWindowsNames && part.find_first_not_of(". ") == std::string::npos))
            return ::testing::AssertionFailure() << result;
        if (end == std::string::npos) return ::testing::AssertionSuccess();
        start = end + 1;
    }
}

TEST_F(OutputPathTest, HostileNamesStayInsideTheOutputDirectory) {
    struct Case {
        const char* stored;
        const char* windows;  // expected below the output directory with path mode 2
        const char* posix;    // the same where names keep every character
    } cases[] = {
        {"..\\x", "x", "x"},
        {"a\\..\\..\\x", "a\\x", "a\\x"},
        {"\\\\srv\\s\\x", "srv\\s\\x", "srv\\s\\x"},
        {"C:\\x", "C_\\x", "C:\\x"},
        {"x:y", "x_y", "x:y"},
        {"/abs", "abs", "abs"},
        {"///x", "x", "x"},
        {"../../etc/passwd", "etc\\passwd", "etc\\passwd"},
        {"a\\.\\b", "a\\b", "a\\b"},
        {"a\\\\b", "a\\b", "a\\b"},
        {"..", "", ""},
        {"..\\", "", ""},
        {"a\\..", "a", "a"},
        {"...\\x", "x", "...\\x"},
        {".. \\x", "x", ".. \\x"},
        {"a\\. .\\x", "a\\x", "a\\. .\\x"},
        {"\\\\?\\C:\\x", "_\\C_\\x", "?\\C:\\x"},
        {"file.txt:stream", "file.txt_stream", "file.txt:stream"},
        {"..\\..\\", "", ""},
        {".hidden\\..x", ".hidden\\..x", ".hidden\\..x"},
        {"a/./../b", "a\\b", "a\\b"},
    };
    const std::string output = "C:\\out\\";
    for (const Case& c : cases) {
        Configure(output, 2, "");
        EXPECT_EQ(Build(c.stored), output + (kWindowsNames ? c.windows : c.posix)) << c.stored;
        for (int32_t mode : {0, 1, 2}) {
            for (const char* base : {"", "a", "x", ".."}) {
                Configure(output, mode, base);
                EXPECT_TRUE(StaysInside(Build(c.stored), output)) << c.stored << " mode " << mode << " base " << base;
            }
        }
    }
}

// Windows refuses these names; a posix file system holds every one of them
// as it is (a name there cannot hold only '/' and the zero byte).
TEST_F(OutputPathTest, NamesWindowsCannotHoldAreMadeCreatableThere) {
    struct Case {
        const char* stored;
        const char* full;  // below the output directory with path mode 2, on Windows
    } cases[] = {
        {"what?.txt", "what_.txt"},
        {"a<b>c\"d|e*f", "a_b_c_d_e_f"},
        {"tab\there\x01\x1F", "tab_here__"},
        {"dir?\\f*.txt", "dir_\\f_.txt"},
        {"name. . ", "name"},
        {"dots...\\x.", "dots\\x"},
        {"  \\x", "x"},                  // nothing left of the first component
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"Aux.tar.gz", "_Aux.tar.gz"},
        {"nul\\x", "_nul\\x"},
        {"prn.", "_prn"},
        {"COM1.log", "_COM1.log"},
        {"lpt9", "_lpt9"},
        {"CON .txt", "_CON .txt"},
        {"COM\xB9", "_COM\xB9"},          // superscript one
        {"conin$", "_conin$"},
        {"CONOUT$.x", "_CONOUT$.x"},
        {"docs\\CON\\", "docs\\_CON\\"},  // a directory entry keeps its backslash
        {"COM0", "COM0"},
        {"LPT10", "LPT10"},
        {"CONSOLE", "CONSOLE"},
        {"xCON", "xCON"},
        {"NULL.txt", "NULL.txt"},
        {"CO", "CO"},
        {"caf\xE9.txt", "caf\xE9.txt"},
    };
    Configure("C:\\out\\", 2, "");
    for (const Case& c : cases) {
        std::string kept = c.stored;
        for (char& ch : kept)
            if (ch == '/') ch = '\\';
        EXPECT_EQ(Build(c.stored), std::string("C:\\out\\") + (kWindowsNames ? c.full : kept.c_str())) << c.stored;
    }
    // Path mode 0 keeps the last component, made creatable the same way;
    // removing the base path can bring a device name to the front.
    Configure("C:\\out\\", 0, "");
    EXPECT_EQ(Build("docs\\aux.c"), kWindowsNames ? "C:\\out\\_aux.c" : "C:\\out\\aux.c");
    Configure("C:\\out\\", 1, "a");
    EXPECT_EQ(Build("a.CON\\x"), kWindowsNames ? "C:\\out\\_CON\\x" : "C:\\out\\CON\\x");
    // Device names may lengthen a name past a path: refused.
    std::string many;
    while (many.size() + 4 <= arj::MaxPathLength - 8) many += "CON\\";
    Configure("C:\\out\\", 2, "");
    EXPECT_EQ(Build(many + "f"), kWindowsNames ? "" : "C:\\out\\" + many + "f");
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
    const std::string out = dir.Engine() + "\\out\\";
    Configure(out, 2, "");
    std::string path = Build("..\\..\\sub/deeper\\f.txt");
    ASSERT_EQ(path, dir.Engine() + "\\out\\sub\\deeper\\f.txt");
    const std::string directory = dir.NativeFile("out/sub/deeper");
    const auto namesIn = [&directory] {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(directory)) names.push_back(item.path().filename().string());
        return names;
    };

    // A new file is written under a name of its own until it is placed.
    arj::FileHandle handle = arj::InvalidHandle;
    arj::OutputTarget target;
    ASSERT_EQ(arj::CreateOutputFile(&handle, path.c_str(), out.size(), arj::NothingKnown, &target),
              arj::OutputCreation::Created);
    ASSERT_NE(handle, arj::InvalidHandle);
    EXPECT_EQ(namesIn(), std::vector<std::string>{target.TempName});
    EXPECT_EQ(arj::WriteBytes("abc", 3, handle), 3);
    EXPECT_EQ(arj::CloseFile(handle), 1);
    EXPECT_EQ(arj::PlaceOutputFile(&target), 1);
    arj::ReleaseOutputTarget(&target);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out"});
    EXPECT_EQ(namesIn(), std::vector<std::string>{"f.txt"});

    // An existing file stays whole while its replacement is made beside it,
    // and the replacement takes its name once placed.
    ASSERT_EQ(arj::CreateOutputFile(&handle, path.c_str(), out.size(), arj::NothingKnown, &target),
              arj::OutputCreation::Created);
    EXPECT_EQ(arj::GetFileLength(handle), 0);
    EXPECT_EQ(arj::WriteBytes("de", 2, handle), 2);
    EXPECT_EQ(arj::CloseFile(handle), 1);
    EXPECT_EQ(arjtest::ReadWholeFile(directory + "/f.txt"), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_TRUE(target.Replaces);
    EXPECT_EQ(arj::PlaceOutputFile(&target), 1);
    arj::ReleaseOutputTarget(&target);
    EXPECT_EQ(arjtest::ReadWholeFile(directory + "/f.txt"), (std::vector<uint8_t>{'d', 'e'}));
    EXPECT_EQ(namesIn(), std::vector<std::string>{"f.txt"});  // nothing left beside it
    arj::CloseKeptFolder();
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
        arj::OutputTarget target;
        EXPECT_EQ(arj::CreateOutputFile(&handle, c.path.c_str(), dir.Engine().size() + 1, arj::NothingKnown, &target),
                  arj::OutputCreation::Failed)
            << c.path;
        arj::ReleaseOutputTarget(&target);
        arj::CloseKeptFolder();
        EXPECT_EQ(handle, arj::InvalidHandle) << c.path;
        EXPECT_EQ(arj::Status(), static_cast<uint32_t>(StatusOk)) << c.path;
    }
    arj::SetStatus(statusBefore);
}

// ---- Through the exports -------------------------------------------------------

// The name a file with this ANSI name has on disk: the same bytes on
// Windows, UTF-8 on Linux (only Latin-1 characters are used here).
std::string OnDisk(const std::string& ansi) {
#ifdef _WIN32
    return ansi;
#else
    std::string out;
    for (char c : ansi) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | b >> 6));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
#endif
}

// Extracts every entry of the archive at archivePath with full paths into
// out; returns the status.
uint32_t ExtractEverything(const std::string& archivePath, const TempDir& out) {
    InitArcFile(archivePath.c_str());
    DecompExtraFeatures record;
    std::memset(&record, 0, sizeof record);
    record.PathMode = 2;
    arj::CopyString(record.OutputDir, (out.Engine() + "\\").c_str(), sizeof record.OutputDir);
    SetDecompExtraFeatures(&record);
    FileMaskList all = {nullptr, nullptr};
    ExtractFileMaskListArc(&all);
    const uint32_t status = GetArchiveStatus();
    DoneArcFile();
    return status;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(NamesOnExtraction, ANameWindowsCannotHoldNoLongerEndsTheRun) {
    TempDir work, out;
    std::vector<arjtest::EntrySpec> entries;
    for (const char* name : {"what?.txt", "next.txt", "CON.txt", "sub/aux"}) {
        arjtest::EntrySpec entry;
        entry.Name = name;
        entry.Data.assign(name, name + std::strlen(name));
        entries.push_back(entry);
    }
    ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("a.arj"), arjtest::MakeArchive(entries)));
    EXPECT_EQ(ExtractEverything(work.EngineFile("a.arj"), out), 0u);
#ifdef _WIN32
    EXPECT_EQ(out.List(), (std::vector<std::string>{"_CON.txt", "next.txt", "sub", "what_.txt"}));
    EXPECT_EQ(Text(arjtest::ReadWholeFile(out.NativeFile("what_.txt"))), "what?.txt");
    EXPECT_EQ(Text(arjtest::ReadWholeFile(out.NativeFile("_CON.txt"))), "CON.txt");
    EXPECT_TRUE(arjtest::FileExists(out.NativeFile("sub/_aux")));
#else
    // On Linux every one of them is a name as it is.
    EXPECT_EQ(out.List(), (std::vector<std::string>{"CON.txt", "next.txt", "sub", "what?.txt"}));
    EXPECT_EQ(Text(arjtest::ReadWholeFile(out.NativeFile("what?.txt"))), "what?.txt");
    EXPECT_EQ(Text(arjtest::ReadWholeFile(out.NativeFile("CON.txt"))), "CON.txt");
    EXPECT_TRUE(arjtest::FileExists(out.NativeFile("sub/aux")));
#endif
    EXPECT_EQ(Text(arjtest::ReadWholeFile(out.NativeFile("next.txt"))), "next.txt");
}

// What a run told the host: the output path of each entry named, how many
// entries came out under a new name, and the replace questions asked.
struct RunReport {
    std::vector<std::string> Destinations;
    int Renamed = 0;
    int Asked = 0;
};

// Entries whose output paths an earlier entry of the run took are written
// beside it as NAME (2).EXT, NAME (3).EXT, ... (skipping names something
// has on disk), the host hearing the new name and then a warning; a file
// that was there before the run still gets the replace question.  "x." and
// "x", "a:b" and "a_b" are one name each on Windows, two on Linux.
TEST(NamesOnExtraction, AnEarlierEntrysNameIsNeverWrittenOver) {
    TempDir work, out;
    const std::pair<const char*, const char*> stored[] = {
        {"x.", "first x."}, {"x", "second x"}, {"a:b", "colon"}, {"a_b", "underscore"},
        {"d/same.txt", "one"}, {"d/same.txt", "two"}, {"d/same.txt", "three"}, {"keep.txt", "from the archive"},
    };
    std::vector<arjtest::EntrySpec> entries;
    for (const auto& s : stored) {
        arjtest::EntrySpec entry;
        entry.Name = s.first;
        entry.Data.assign(s.second, s.second + std::strlen(s.second));
        entries.push_back(entry);
    }
    ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("a.arj"), arjtest::MakeArchive(entries)));
    ASSERT_TRUE(arjtest::WriteWholeFile(out.NativeFile("keep.txt"), "was there", 9));
    std::filesystem::create_directory(out.NativeFile("d"));
    ASSERT_TRUE(arjtest::WriteWholeFile(out.NativeFile("d/same (2).txt"), "was there", 9));

    InitArcFile(work.EngineFile("a.arj").c_str());
    DecompExtraFeatures record;
    std::memset(&record, 0, sizeof record);
    record.PathMode = 2;
    arj::CopyString(record.OutputDir, (out.Engine() + "\\").c_str(), sizeof record.OutputDir);
    SetDecompExtraFeatures(&record);
    RunReport report;
    SetSetFileNameProc(&report, [](void* user, const char*, const char* destination) {
        static_cast<RunReport*>(user)->Destinations.push_back(destination);
    });
    SetSetRenamedProc(&report, [](void* user, const char*, const char*) { ++static_cast<RunReport*>(user)->Renamed; });
    SetOkToReplaceProc(&report, [](void* user, const FindDataRecord*, const FindDataRecord*) -> int32_t {
        ++static_cast<RunReport*>(user)->Asked;
        return 1;  // keep the existing file
    });
    FileMaskList all = {nullptr, nullptr};
    ExtractFileMaskListArc(&all);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();

    const std::vector<std::pair<std::string, std::string>> files = {
#ifdef _WIN32
        {"x", "first x."}, {"x (2)", "second x"}, {"a_b", "colon"}, {"a_b (2)", "underscore"},
#else
        {"x.", "first x."}, {"x", "second x"}, {"a:b", "colon"}, {"a_b", "underscore"},
#endif
        {"d/same.txt", "one"}, {"d/same (3).txt", "two"}, {"d/same (4).txt", "three"},
        {"d/same (2).txt", "was there"}, {"keep.txt", "was there"},
    };
    for (const auto& f : files) EXPECT_EQ(Text(arjtest::ReadWholeFile(out.NativeFile(f.first))), f.second) << f.first;
    std::vector<std::string> top = {files[0].first, files[1].first, files[2].first, files[3].first, "d", "keep.txt"};
    std::sort(top.begin(), top.end());
    EXPECT_EQ(out.List(), top);
    size_t inFolder = 0;
    for (const auto& item : std::filesystem::directory_iterator(out.NativeFile("d"))) inFolder += item.is_regular_file();
    EXPECT_EQ(inFolder, 4u);
    EXPECT_EQ(report.Renamed, kWindowsNames ? 4 : 2);
    EXPECT_EQ(report.Asked, 1);
    ASSERT_EQ(report.Destinations.size(), 8u);
    EXPECT_EQ(report.Destinations[5], out.Engine() + "\\d\\same (3).txt");
    EXPECT_EQ(report.Destinations[6], out.Engine() + "\\d\\same (4).txt");
    EXPECT_EQ(report.Destinations[1], out.Engine() + (kWindowsNames ? "\\x (2)" : "\\x"));
}

// Names from a UNIX host: UTF-8 and ISO-8859-1 names come out under their
// own characters, and a star stays one on Linux and becomes '_' on Windows.
TEST(NamesOnExtraction, TheUnixHostFixtureExtractsUnderItsNames) {
    TempDir out;
    EXPECT_EQ(ExtractEverything(arjtest::EnginePath(arjtest::DataFile("fixtures/archives/unix-names.arj")), out), 0u);
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"ok.txt", "Plain ASCII.\n"},
        {"r\xE9sum\xE9.txt", "R\xC3\xA9sum\xC3\xA9 of the project.\n"},
        {"\xC6r\xF8/sm\xF8rrebr\xF8" "d.txt", "Open sandwiches.\n"},
        {kWindowsNames ? "why_.txt" : "why*.txt", "A star in the name.\n"},
        {"caf\xE9-latin1.txt", "Named in ISO-8859-1.\n"},
    };
    for (const auto& f : files) {
        const std::string native = out.NativeFile(OnDisk(f.name));
        ASSERT_TRUE(arjtest::FileExists(native)) << native;
        EXPECT_EQ(Text(arjtest::ReadWholeFile(native)), f.text) << native;
    }
    EXPECT_EQ(out.List().size(), 5u);  // four files and one folder
}

}  // namespace
