// Going on past failing entries: with the failed-entry callback answering
// go on, one run extracts or tests every entry that is sound and tells the
// host of each one that is not; answering stop, or without the callback,
// the run ends at the first failure as it always has.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "arjengine.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

using arjtest::Bytes;

namespace {

// Passed to the engine as the callback's user pointer. The one Answer is given to every failure of
// a run, and Seen keeps the calls in order, so comparing it also checks the order of the reports.
struct Failures {
    int32_t Answer = 1;
    std::vector<std::pair<std::string, uint32_t>> Seen;
};

// The name is copied into a std::string here, so Seen doesn't depend on the engine's buffer after
// the call returns.
int32_t ARJCALLBACK OnFailed(void* user, const char* name, uint32_t status) {
    auto* failures = static_cast<Failures*>(user);
    failures->Seen.emplace_back(name, status);
    return failures->Answer;
}

arjtest::EntrySpec Stored(const std::string& name) { return arjtest::Stored(name, "the contents of " + name + "\n"); }

// a.txt, b.txt (its CRC-32 wrong), c.txt (encrypted), d.txt.
Bytes MixedArchive() {
    arjtest::EntrySpec bad = Stored("b.txt");
    bad.FileCrc = 0x12345678;
    arjtest::EntrySpec garbled = Stored("c.txt");
    // Only the flag is set; the data stay plain, and the test supplies no password.
    garbled.Flags = 0x01;
    return arjtest::MakeArchive({Stored("a.txt"), bad, garbled, Stored("d.txt")});
}

TEST(ExtractEntryFailures, TheHostDecidesWhetherTheRunGoesOn) {
    // Names reach the callback with a leading backslash, although the entries are stored without
    // one.
    const std::vector<std::pair<std::string, uint32_t>> both = {{"\\b.txt", StatusCrcError},
                                                                {"\\c.txt", StatusGarbled}};
    // With "go on", a.txt is written, b.txt and c.txt are reported and d.txt is written, and the
    // run still ends as StatusOk: the callback alone tells of the failures. With "stop", the
    // answer 0 at b.txt ends the run, so c.txt is never reported. The answer 2 checks that going
    // on isn't tied to the value 1.
    const struct {
        const char* what;
        bool registered;
        int32_t answer;
        bool test;
        uint32_t status;
        std::vector<std::string> files;
        std::vector<std::pair<std::string, uint32_t>> seen;
    } cases[] = {
        {"no callback", false, 1, false, StatusCrcError, {"a.txt"}, {}},
        {"go on", true, 1, false, StatusOk, {"a.txt", "d.txt"}, both},
        {"stop", true, 0, false, StatusCrcError, {"a.txt"}, {{"\\b.txt", StatusCrcError}}},
        {"test, go on", true, 2, true, StatusOk, {}, both},
        {"test, no callback", false, 1, true, StatusCrcError, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        arjtest::TempDir dir;
        ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("m.arj"), MixedArchive()));
        InitArcFile(dir.EngineFile("m.arj").c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
        Failures failures;
        failures.Answer = c.answer;
        // Nothing here unregisters the callback, so the last case, which follows registered ones,
        // also needs a registration to end with its session.
        if (c.registered) SetEntryFailedProc(&failures, OnFailed);
        const std::string out = dir.EngineFile("out") + "\\";
        SetOutputPath(out.c_str());
        FileMaskList masks;
        // Left without masks, the list selects every entry.
        InitFileMaskList(&masks);
        if (c.test)
            TestArc();
        else
            ExtractFileMaskListArc(&masks);
        EXPECT_EQ(GetArchiveStatus(), c.status);
        DoneFileMaskList(&masks);
        DoneArcFile();
        EXPECT_EQ(failures.Seen, c.seen);
        std::vector<std::string> expected;
        for (const std::string& name : c.files) expected.push_back("out/" + name);
        const std::vector<std::string> files = dir.Files();
        std::vector<std::string> written;
        // Only the archive is left out, so a stray temporary file, or any file written by a test
        // run, fails the comparison.
        for (const std::string& f : files)
            if (f != "m.arj") written.push_back(f);
        EXPECT_EQ(written, expected);
    }
}

}  // namespace
