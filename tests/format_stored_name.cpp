// The stored-name rule: the stored form a written header carries, the
// comparison form rewrites recognise names by, and the steps they share.
#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "format/stored_name.h"
#include "platform/paths.h"

namespace {

std::string Stored(const char* name, const char* base, int32_t pathMode, uint8_t* host) {
    char stored[arj::StoredNameSize];
    arj::MakeStoredName(name, base, pathMode, stored, host);
    return stored;
}

TEST(StoredName, FromPathBasePathAndPathMode) {
    const struct { const char* name; const char* base; int32_t mode; const char* stored; uint8_t host; } cases[] = {
        {"\\\\srv\\share\\dir\\f.txt", "", 2, "dir/f.txt", 0},
        {"\\\\srv", "", 2, "srv", 0},
        {"\\\\srv\\share\\C:\\x", "", 2, "C:/x", 0},  // behind a network prefix a drive stays
        {"C:\\x\\y.txt", "", 2, "x/y.txt", 0},
        {"..\\a.txt", "", 2, "a.txt", 0},
        {"..\\..\\a.txt", "", 2, "../a.txt", 0},      // one parent level only
        {"\\top\\a.txt", "", 2, "top/a.txt", 0},
        {"x\\y.txt", "", 0, "y.txt", 0},
        {"x\\y.", "", 0, "y", 0},                     // a lone dot goes in path mode 0
        {"x\\y.", "", 1, "x/y.", 0},
        {"x\\y.txt", "base", 1, "base/x/y.txt", 0},
        {"C:\\x\\y.txt", "base", 2, "base/x/y.txt", 0},
        {"x\\y.txt", "base", 0, "y.txt", 0},          // the base path is a directory too
        {"docs\\longfilename.txt", "", 1, "docs/longfilename.txt", 10},
        {"caf\xE9.txt", "", 1, "caf\x82.txt", 0},     // the OEM code page
    };
    for (const auto& c : cases) {
        uint8_t host = 0xFF;
        EXPECT_EQ(Stored(c.name, c.base, c.mode, &host), c.stored) << c.name << " base " << c.base << " mode " << c.mode;
        EXPECT_EQ(host, c.host) << c.name;
    }
    // A name beyond the engine's limit is cut, never written past the buffer,
    // and so is one that the base path makes too long.
    uint8_t host = 0;
    EXPECT_EQ(Stored(std::string(400, 'n').c_str(), "", 2, &host).size(), arj::MaxStoredName);
    EXPECT_EQ(Stored(std::string(250, 'n').c_str(), std::string(250, 'b').c_str(), 2, &host).size(),
              arj::MaxStoredName);
}

// A character code page 437 lacks is stored as '_' on every build: never
// the system's default character '?' (a wildcard in a stored name), nor a
// look-alike that would name another file.
TEST(StoredName, CharactersTheOemCodePageLacksBecomeUnderscores) {
#ifdef _WIN32
    if (GetOEMCP() != 437 || GetACP() != 1252) GTEST_SKIP() << "the system's code pages are not 437 and 1252";
#endif
    uint8_t host = 0;
    EXPECT_EQ(Stored("price \x80.txt", "", 1, &host), "price _.txt");           // the euro sign
    EXPECT_EQ(Stored("\xC0 \x93q\x94 \x81.txt", "", 1, &host), "_ _q_ _.txt");  // A grave, quotes, undefined
    for (int b = 0x80; b < 0x100; ++b) {
        const char name[2] = {static_cast<char>(b), 0};
        const std::string stored = Stored(name, "", 1, &host);
        EXPECT_TRUE(stored != "?" && stored != "*") << std::hex << b;
    }
}

TEST(StoredName, ComparisonForm) {
    const struct { const char* name; const char* normalised; } cases[] = {
        {"A.TXT", "A.TXT"},
        {"\\A.TXT", "A.TXT"},
        {"\\\\SRV\\SHARE\\DIR\\F.TXT", "DIR\\F.TXT"},
        {"\\\\SRV\\SHARE", ""},
        {"\\\\SRV", "SRV"},
        {"\\\\SRV\\SHARE\\C:\\X", "X"},  // a drive after a network prefix goes too
        {"C:\\X\\Y.TXT", "X\\Y.TXT"},
        {"\\..\\A", "A"},
        {"..\\A.TXT", "A.TXT"},
        {"..\\..\\A", "..\\A"},          // one parent level only
        {"C:\\..\\A", "A"},
        {"C:", ""},                      // fewer than three characters
        {"..", ""},
        {"DOCS\\", "DOCS\\"},
    };
    for (const auto& c : cases) {
        char name[64];
        arj::CopyString(name, c.name, sizeof name);
        EXPECT_EQ(arj::NormalisedStart(c.name), std::string(c.name).size() - std::string(c.normalised).size())
            << c.name;
        arj::NormaliseName(name);
        EXPECT_STREQ(name, c.normalised) << c.name;
    }
}

TEST(StoredName, FilespecPositionIsWhereTheLastComponentStarts) {
    const struct { const char* stored; uint16_t position; } cases[] = {
        {"a.txt", 0}, {"", 0}, {"docs/read.me", 5}, {"docs/sub/xargs.1", 9},
        {"docs/sub", 5}, {"docs/sub/", 5},  // a directory's own name is its last component
        {"a/", 0}, {"/x", 1}, {"a//b", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(arj::FilespecPosition(c.stored), c.position) << c.stored;
}

TEST(StoredName, ShortNamesAreDosNames) {
    const struct { const char* name; int host; } cases[] = {
        {"readme.txt", 0}, {"longfilename.txt", 10}, {"abcdefghijk\\a.txt", 10}, {"abcdefghi\\a.txt", 0},
        {"a.html", 10}, {"docs\\sub\\deeper\\x.c", 0}, {"docs\\toolongdir\\x.c", 10}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(arj::IsShortName(c.name), c.host) << c.name;
}

TEST(StoredName, UncPrefixDropsServerAndShare) {
    const struct { const char* in; const char* out; } cases[] = {
        {"\\\\srv\\share\\dir\\f.txt", "\\dir\\f.txt"}, {"\\\\srv\\share", ""}, {"\\\\srv", "srv"}, {"a\\b", "a\\b"}};
    for (const auto& c : cases) {
        char out[arj::PathBufferSize];
        arj::StripUncPrefix(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
        char inPlace[arj::PathBufferSize];
        arj::CopyString(inPlace, c.in, sizeof inPlace);
        arj::StripUncPrefix(inPlace, inPlace);
        EXPECT_STREQ(inPlace, c.out) << c.in;
    }
}

}  // namespace
