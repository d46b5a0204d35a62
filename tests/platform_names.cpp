// Names between the engine's ANSI code page and the outside: UTF-8 decoding,
// text that UNIX hosts store, and the posix backend's UTF-8 boundary at the
// system call.  A name with a non-ASCII character goes into an archive in
// the OEM code page and comes back out under the same name on disk, on
// both backends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "arjengine.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/unicode_text.h"
#include "support/test_files.h"
#ifndef _WIN32
#include "platform/posix/native_path.h"
#endif

namespace {

using arjtest::TempDir;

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

TEST(Utf8, WellFormedTextOnly) {
    const struct {
        const char* bytes;
        bool valid;
        std::vector<uint16_t> units;
    } cases[] = {
        {"", true, {}},
        {"abc", true, {'a', 'b', 'c'}},
        {"caf\xC3\xA9", true, {'c', 'a', 'f', 0xE9}},
        {"\xE2\x82\xAC", true, {0x20AC}},
        {"\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},  // outside the BMP: a surrogate pair
        {"\xEF\xBF\xBF", true, {0xFFFF}},
        {"caf\xE9", false, {}},             // ISO-8859-1
        {"\xC3", false, {}},                // cut short
        {"\xC3(", false, {}},               // no continuation byte
        {"\xC0\xAF", false, {}},            // overlong '/'
        {"\xE0\x80\xAF", false, {}},        // overlong '/'
        {"\xED\xA0\x80", false, {}},        // a surrogate
        {"\xF4\x90\x80\x80", false, {}},    // above U+10FFFF
        {"\x80", false, {}},                // a lone continuation byte
        {"\xF8\x88\x80\x80\x80", false, {}},
    };
    for (const auto& c : cases) {
        const size_t length = std::strlen(c.bytes);
        std::vector<uint16_t> out(length + 1);
        size_t count = 99;
        ASSERT_EQ(arj::DecodeUtf8(c.bytes, length, out.data(), &count), c.valid) << c.bytes;
        if (!c.valid) continue;
        out.resize(count);
        EXPECT_EQ(out, c.units) << c.bytes;
    }
}

TEST(UnixText, Utf8ElseLatin1ThenAnsi) {
    const struct {
        const char* stored;
        const char* ansi;
    } cases[] = {
        {"ok.txt", "ok.txt"},
        {"r\xC3\xA9sum\xC3\xA9.txt", "r\xE9sum\xE9.txt"},
        {"\xC3\x86r\xC3\xB8", "\xC6r\xF8"},
        {"caf\xE9-latin1.txt", "caf\xE9-latin1.txt"},        // not UTF-8: ISO-8859-1
        {"\xC3\xA9 and \xE9", "\xC3\xA9 and \xE9"},          // one bad byte makes all of it ISO-8859-1
        {"\xE2\x82\xAC \xC5\x93", "\x80 \x9C"},              // the euro and oe of Windows-1252
        {"snow\xE2\x98\x83", "snow_"},                       // a character ANSI lacks
        {"\xF0\x9F\x98\x80.txt", "_.txt"},                   // one '_' for a pair
        {"\x80x", "_x"},                                     // ISO-8859-1 control U+0080
    };
    for (const auto& c : cases) {
        char out[64];
        const size_t length = arj::ToAnsiFromUnixText(c.stored, std::strlen(c.stored), out, sizeof out);
        EXPECT_EQ(std::string(out), c.ansi) << c.stored;
        EXPECT_EQ(length, std::strlen(c.ansi)) << c.stored;
    }
    // Cut at a whole character to the room given.
    char small[4];
    EXPECT_EQ(arj::ToAnsiFromUnixText("r\xC3\xA9sum\xC3\xA9", 8, small, sizeof small), 3u);
    EXPECT_STREQ(small, "r\xE9s");
}

TEST(UnixText, AnsiTextWrittenForUnixHostsReadsBack) {
    std::string every;
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7F && (b >= 0xA0 || b < 0x80)) every.push_back(static_cast<char>(b));
    every += "\x80\x8A\x9C\x9F";  // Windows-1252 letters and signs above U+00FF
    char utf8[3 * 256 + 1];
    const size_t length = arj::ToUnixTextFromAnsi(every.data(), every.size(), utf8, sizeof utf8);
    std::vector<uint16_t> units(length);
    size_t count = 0;
    ASSERT_TRUE(arj::DecodeUtf8(utf8, length, units.data(), &count));
    char back[300];
    arj::ToAnsiFromUnixText(utf8, length, back, sizeof back);
    EXPECT_EQ(std::string(back), every);
    EXPECT_EQ(arj::ToUnixTextFromAnsi("caf\xE9", 4, utf8, sizeof utf8), 5u);
    EXPECT_STREQ(utf8, "caf\xC3\xA9");
}

// A file named with an ANSI é goes into an archive as code page 437 and
// comes back out under its own name: one archived file, one extracted file.
TEST(NamesOnDisk, AnAnsiNameRoundTripsThroughTheExports) {
    TempDir src, work, out;
    const std::string name = "caf\xE9.txt";
    ASSERT_TRUE(arjtest::WriteWholeFile(src.NativeFile(OnDisk(name)), "du lait", 7));
    ASSERT_EQ(src.List(), std::vector<std::string>{OnDisk(name)});

    const std::string archive = work.EngineFile("a.arj");
    CreateArcFile(archive.c_str());
    CompExtraFeatures adding;
    std::memset(&adding, 0, sizeof adding);
    adding.PathMode = 1;
    arj::CopyString(adding.SourceBaseDir, src.Engine().c_str(), sizeof adding.SourceBaseDir);
    SetCompExtraFeatures(&adding);
    FileMaskList masks;
    InitFileMaskList(&masks);
    AppendFileMask(name.c_str(), &masks);
    CompressFileMaskListArc(&masks);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DoneFileMaskList(&masks);
    DoneArcFile();

    const std::vector<uint8_t> bytes = arjtest::ReadWholeFile(work.NativeFile("a.arj"));
    const std::vector<uint8_t> stored = {'c', 'a', 'f', 0x82, '.', 't', 'x', 't', 0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end()), bytes.end());

    InitArcFile(archive.c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DecompExtraFeatures extracting;
    std::memset(&extracting, 0, sizeof extracting);
    extracting.PathMode = 2;
    arj::CopyString(extracting.OutputDir, (out.Engine() + "\\").c_str(), sizeof extracting.OutputDir);
    SetDecompExtraFeatures(&extracting);
    FileMaskList all = {nullptr, nullptr};
    ExtractFileMaskListArc(&all);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();
    EXPECT_EQ(out.List(), std::vector<std::string>{OnDisk(name)});
    EXPECT_EQ(arjtest::ReadWholeFile(out.NativeFile(OnDisk(name))), (std::vector<uint8_t>{'d', 'u', ' ', 'l', 'a', 'i', 't'}));
}

#ifndef _WIN32
TEST(NativePath, AnsiGoesInAsUtf8) {
    const struct {
        const char* engine;
        const char* native;
    } cases[] = {
        {"dir\\caf\xE9.txt", "dir/caf\xC3\xA9.txt"},
        {"\x80", "\xE2\x82\xAC"},
        {"\x81\x9D", "\xC2\x81\xC2\x9D"},  // bytes Windows-1252 leaves undefined: the C1 controls
        {"\xFF", "\xC3\xBF"},
        {"a*b", "a*b"},  // legal in a posix name
        {"a?b:c", "a?b:c"},
    };
    for (const auto& c : cases) {
        char out[arj::NativePathSize];
        EXPECT_EQ(arj::ToNativePath(c.engine, arj::PathBufferSize, out), c.native != nullptr) << c.engine;
        EXPECT_STREQ(out, c.native != nullptr ? c.native : "") << c.engine;
    }
    // The limit counts ANSI characters, not UTF-8 bytes.
    char out[arj::NativePathSize];
    const std::string full(arj::MaxPathLength, '\xE9');
    EXPECT_TRUE(arj::ToNativePath(full.c_str(), arj::PathBufferSize, out));
    EXPECT_EQ(std::strlen(out), 2 * arj::MaxPathLength);
    EXPECT_FALSE(arj::ToNativePath((full + "x").c_str(), arj::PathBufferSize, out));
}

TEST(NativePath, NamesComeBackAsAnsiOrNotAtAll) {
    const struct {
        const char* native;
        const char* engine;  // null: no ANSI form
    } cases[] = {
        {"/tmp/caf\xC3\xA9", "\\tmp\\caf\xE9"},
        {"\xE2\x82\xAC\xC2\x81", "\x80\x81"},
        {"caf\xE9", nullptr},          // not UTF-8
        {"snow\xE2\x98\x83", nullptr},  // not in Windows-1252
        {"\xF0\x9F\x98\x80", nullptr},
    };
    for (const auto& c : cases) {
        char out[arj::PathBufferSize];
        EXPECT_EQ(arj::ToEnginePath(c.native, out, sizeof out), c.engine != nullptr) << c.native;
        EXPECT_STREQ(out, c.engine != nullptr ? c.engine : "") << c.native;
    }
    char tiny[4];
    EXPECT_FALSE(arj::ToEnginePath("abcd", tiny, sizeof tiny));
    // Every ANSI byte has a native form that comes back as the same byte.
    for (int b = 1; b < 256; ++b) {
        if (b == '*' || b == '?' || b == '\\' || b == '/') continue;
        const char ansi[2] = {static_cast<char>(b), 0};
        char native[arj::NativePathSize], back[8];
        ASSERT_TRUE(arj::ToNativePath(ansi, arj::PathBufferSize, native)) << b;
        ASSERT_TRUE(arj::ToEnginePath(native, back, sizeof back)) << b;
        EXPECT_STREQ(back, ansi) << b;
    }
}

TEST(NativePath, AFileWithoutAnAnsiNameIsNotReachedUnderAnother) {
    TempDir dir;
    // On disk: the ISO-8859-1 byte for e acute, not UTF-8.
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("caf\xE9"), "x", 1));
    const std::string engine = dir.Engine() + "\\caf\xE9";
    EXPECT_EQ(arj::IsExistingFile(engine.c_str()), 0);
    EXPECT_EQ(arj::OpenFile(engine.c_str(), "rb"), arj::InvalidHandle);

    // A temporary directory without an ANSI name is no directory.
    const char* saved = std::getenv("TMPDIR");
    const std::string keep = saved != nullptr ? saved : "";
    setenv("TMPDIR", "/tmp/snow\xE2\x98\x83", 1);
    char buffer[arj::PathBufferSize];
    EXPECT_EQ(arj::GetTempDirectory(buffer, sizeof buffer), 0);
    setenv("TMPDIR", "/tmp/caf\xC3\xA9", 1);
    EXPECT_EQ(arj::GetTempDirectory(buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "\\tmp\\caf\xE9\\");
    if (saved != nullptr)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
#endif

}  // namespace
