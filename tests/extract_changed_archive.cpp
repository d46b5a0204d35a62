// An archive that changes on disk between two calls of one session: each
// TestArc opens it afresh and judges it by what the file holds then, its
// length included, exactly as a session attached to the changed file would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arjengine.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

using arjtest::Bytes;

namespace {

arjtest::EntrySpec StoredEntry(const std::string& name, size_t size) {
    arjtest::EntrySpec entry;
    entry.Name = name;
    for (size_t i = 0; i < size; ++i) entry.Data.push_back(static_cast<uint8_t>('a' + i % 26));
    return entry;
}

uint32_t TestStatus() {
    TestArc();
    return GetArchiveStatus();
}

TEST(ChangedArchive, EachTestArcJudgesTheFileAsItIsThen) {
    arjtest::TempDir dir;
    const std::string native = dir.NativeFile("changing.arj");
    const std::string engine = dir.EngineFile("changing.arj");
    const arjtest::EntrySpec first = StoredEntry("first.txt", 3000), second = StoredEntry("second.txt", 5000);
    const Bytes whole = arjtest::MakeArchive({first, second});
    // The second entry's header and data, to put behind the end marker: an
    // entry hidden by a marker that is damage.
    Bytes secondAlone = arjtest::MakeHeader(second);
    arjtest::Append(secondAlone, second.Data);
    Bytes hiding = arjtest::MakeArchive({first});
    arjtest::Append(hiding, secondAlone);

    const struct {
        const char* What;
        Bytes Archive;
    } shapes[] = {
        {"whole", whole},
        {"cut inside the last entry's data", Bytes(whole.begin(), whole.end() - 1000)},
        {"without its end marker", Bytes(whole.begin(), whole.end() - 4)},
        {"an entry behind the end marker", hiding},
        {"a few bytes behind the end marker", [&] {
             Bytes longer = whole;
             arjtest::Append(longer, Bytes(7, 0x55));
             return longer;
         }()},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.What);
        // What a session attached to this file finds.
        ASSERT_TRUE(arjtest::WriteWholeFile(native, shape.Archive));
        InitArcFile(engine.c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
        const uint32_t fresh = TestStatus();
        DoneArcFile();

        // The same file put in place between two calls of a session that
        // attached the whole archive (and tested it once, with the whole
        // file's length).
        ASSERT_TRUE(arjtest::WriteWholeFile(native, whole));
        InitArcFile(engine.c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
        EXPECT_EQ(TestStatus(), 0u);
        ASSERT_TRUE(arjtest::WriteWholeFile(native, shape.Archive));
        EXPECT_EQ(TestStatus(), fresh);
        DoneArcFile();
    }
}

}  // namespace
