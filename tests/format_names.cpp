// Names and comments as the scan lists them: the OEM code page for DOS and
// Windows hosts, UTF-8 or else ISO-8859-1 for UNIX hosts (host byte 2), all
// handed over in the ANSI code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

using arjtest::EntrySpec;

namespace {

// Entry describes one archive member; List writes such members to an archive on disk, attaches the
// engine to it and builds the file list, which the tests compare with the expected single-byte
// text. The host byte picks the decoding, so the same accented letter may be stored as different
// bytes under different hosts. The fixture owns the list and releases it before detaching from the
// archive.
EntrySpec Entry(const std::string& name, uint8_t host, const std::string& comment = "") {
    EntrySpec entry;
    entry.Name = name;
    entry.HostSystem = host;
    entry.Comment = comment;
    entry.AccessMode = host == 2 ? 0x11a4 : 0x20;
    entry.Data = {'x'};
    return entry;
}

class HostNames : public ::testing::Test {
protected:
    void TearDown() override {
        DoneArcFileList(&list);
        DoneArcFile();
    }
    // A second call in one test releases the former list first, so item pointers taken from it
    // must not be used afterwards. Without mask texts the whole archive is listed. A failed ASSERT
    // here leaves only this helper, not the calling test.
    void List(const std::vector<EntrySpec>& entries, std::initializer_list<const char*> maskTexts = {}) {
        arjtest::WriteWholeFile(dir.NativeFile("a.arj"), arjtest::MakeArchive(entries));
        InitArcFile(dir.EngineFile("a.arj").c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
        arj::Engine.ReadComments = 1;
        FileMaskList masks;
        InitFileMaskList(&masks);
        for (const char* mask : maskTexts) AppendFileMask(mask, &masks);
        DoneArcFileList(&list);
        BuildArcFileList(&list, &masks);
        DoneFileMaskList(&masks);
        ASSERT_EQ(GetArchiveStatus(), 0u);
    }
    arjtest::TempDir dir;
    // Starts empty because List releases it even before the first build.
    ArcFileList list = {0, nullptr, nullptr};
};

TEST_F(HostNames, EachHostsBytesBecomeAnsi) {
    // For host 2, E9 followed by a hyphen is not valid UTF-8, so that name falls back to
    // ISO-8859-1, while the three bytes of the snowman become a single underscore. Host 10 never
    // tries UTF-8: C3 A9 turns into two characters. The literals are split before "d.txt" because
    // d would otherwise be read as another hex digit of the escape.
    const struct {
        uint8_t host;
        const char* stored;
        const char* listed;
    } cases[] = {
        {2, "r\xC3\xA9sum\xC3\xA9.txt", "r\xE9sum\xE9.txt"},                       // UTF-8
        {2, "\xC3\x86r\xC3\xB8/sm\xC3\xB8rrebr\xC3\xB8" "d.txt", "\xC6r\xF8\\sm\xF8rrebr\xF8" "d.txt"},
        {2, "caf\xE9-latin1.txt", "caf\xE9-latin1.txt"},                          // ISO-8859-1
        {2, "snow\xE2\x98\x83.txt", "snow_.txt"},                                 // not in ANSI
        {2, "\xE2\x82\xAC.txt", "\x80.txt"},
        {0, "caf\x82.txt", "caf\xE9.txt"},                                        // OEM
        {10, "r\xC3\xA9.txt", "r+\xAC.txt"},                                      // OEM, whatever it looks like
    };
    std::vector<EntrySpec> entries;
    for (const auto& c : cases) entries.push_back(Entry(c.stored, c.host));
    List(entries);
    const ArcFileItem* item = list.Head;
    for (const auto& c : cases) {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::string(item->Name), c.listed) << c.stored;
        // The length counts converted characters: the first name is stored in 12 bytes but listed
        // with 10.
        EXPECT_EQ(+item->NameLength, static_cast<int32_t>(std::string(c.listed).size())) << c.stored;
        item = item->Next;
    }
}

TEST_F(HostNames, UnixCommentsDirectoriesMasksAndLongNames) {
    EntrySpec folder = Entry("d\xC3\xA9j\xC3\xA0", 2);
    folder.FileType = 3;
    folder.AccessMode = 0x41ed;
    std::string longName;
    // The long-name limit is 254, so cutting the stored bytes first would leave only 127 of these
    // two-byte characters.
    for (int i = 0; i < 300; ++i) longName += "\xC3\xA9";  // 600 bytes, 300 characters
    List({Entry("a.txt", 2, "Caf\xC3\xA9 cr\xC3\xA8me"), Entry("b.txt", 2, "Caf\xE9"), Entry("c.txt", 0, "Caf\x82"), folder,
          Entry(longName, 2)});
    ASSERT_EQ(+list.Count, 5);
    const ArcFileItem* a = list.Head;
    EXPECT_STREQ(a->Comment, "Caf\xE9 cr\xE8me");
    // Ten characters from 12 stored bytes, without the terminating null.
    EXPECT_EQ(+a->CommentLength, 10);
    EXPECT_STREQ(a->Next->Comment, "Caf\xE9");
    EXPECT_STREQ(a->Next->Next->Comment, "Caf\xE9");
    const ArcFileItem* d = a->Next->Next->Next;
    EXPECT_STREQ(d->Name, "d\xE9j\xE0\\");
    // Decoded before the long-name cut, which counts characters.
    EXPECT_EQ(std::string(d->Next->Name), std::string(254, '\xE9'));

    // Masks select by the ANSI form.
    List({Entry("r\xC3\xA9sum\xC3\xA9.txt", 2), Entry("other.txt", 2)}, {"R\xC9SUM\xC9.*"});
    // The mask has capital C9 where the listed name has E9, so matching ignores case for accented
    // letters too.
    ASSERT_EQ(+list.Count, 1);
    EXPECT_STREQ(list.Head->Name, "r\xE9sum\xE9.txt");
}

}  // namespace
