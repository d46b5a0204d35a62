// Writing headers: the main header and local headers; reading a header's
// fixed fields and measuring its length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/header_length.h"
#include "format/header_reader.h"
#include "format/header_writer.h"
#include "platform/file_io.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

using arj::Engine;

namespace {

// The writers take their settings from the global Engine, so the path mode is set for each test
// and put back to 0 afterwards. A test opens the output, writes one header, closes the file and
// reads it back as raw bytes.
class HeaderWriting : public ::testing::Test {
protected:
    void SetUp() override {
        DoneArcFile();
        Engine.Compression.PathMode = 2;
    }
    void TearDown() override {
        // The handle is still open here only if a failed ASSERT left the test before CloseOutput.
        if (output != arj::InvalidHandle) arj::CloseFile(output);
        DoneArcFile();
        Engine.Compression.PathMode = 0;
    }
    arjtest::TempDir dir;
    arj::FileHandle output = arj::InvalidHandle;
    // Opens the output afresh; the bytes written go to dir's "out".
    void OpenOutput() { output = arj::OpenFile(dir.EngineFile("out").c_str(), "wb"); }
    // The file is closed before it is read back, so that the written bytes are in it. Resetting
    // the handle keeps TearDown from closing it a second time.
    void CloseOutput() {
        arj::CloseFile(output);
        output = arj::InvalidHandle;
    }
};

TEST_F(HeaderWriting, MainHeaderIsNamedAfterTheArchive) {
    OpenOutput();
    ASSERT_EQ(arj::WriteMainHeader(output, "C:\\data\\BACKUP.ARJ"), 1);
    CloseOutput();
    const arjtest::Bytes bytes = arjtest::ReadWholeFile(dir.NativeFile("out"));
    // The 52 bytes are 4 for the id and size, 42 of basic header, 4 of CRC and 2 for the empty
    // extended header. The 42 are 30 fixed bytes, "BACKUP.ARJ" with its zero (11) and the zero of
    // an empty comment. The name therefore starts at 4 + 30 = 34, and the folder is not stored.
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(arj::GetU16(bytes.data() + 2), 42);
    EXPECT_TRUE(arj::IsHeaderCandidate(bytes.data(), 52));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 34), "BACKUP.ARJ");
    EXPECT_EQ(bytes[7], 10);  // host system
    EXPECT_EQ(bytes[10], 2);  // file type: main header
}

TEST_F(HeaderWriting, LocalHeaderCarriesTheTransferAndTheStoredName) {
    OpenOutput();
    // The caller's buffer supplies the method, stamp and access mode, while the sizes and the CRC
    // come from Engine.Transfer.
    uint8_t header[arj::HeaderBufferSize] = {};
    header[arj::hdr::Method] = 1;
    arj::PutU32(header + arj::hdr::Stamp, 0x5d977529);
    arj::PutU16(header + arj::hdr::AccessMode, 0x20);
    Engine.Transfer.PackedLeft = 1234;
    Engine.Transfer.OriginalSize = 5678;
    // The running CRC is held inverted, so the complement is put in here and the plain value
    // 0x66007dba is expected in the header.
    Engine.Transfer.Crc = ~0x66007dbau;
    ASSERT_EQ(arj::WriteLocalHeader(output, header, "docs\\sub\\file.txt"), 1);
    CloseOutput();

    const arjtest::Bytes bytes = arjtest::ReadWholeFile(dir.NativeFile("out"));
    // The name has 17 characters. The other 42 bytes are 4 + 30 + 4 + 2 as in the main header,
    // plus the zeros that end the name and the empty comment.
    ASSERT_EQ(bytes.size(), 42u + 17u);
    arj::HeaderView view;
    ASSERT_TRUE(arj::IsHeaderCandidate(bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_TRUE(arj::ViewHeader(bytes.data(), static_cast<int32_t>(bytes.size()), &view));
    // The format's separator is the slash.
    EXPECT_EQ(std::string(view.Name), "docs/sub/file.txt");
    EXPECT_EQ(view.CommentLength, 0);
    EXPECT_EQ(arj::GetU32(bytes.data() + arj::hdr::CompressedSize), 1234u);
    EXPECT_EQ(arj::GetU32(bytes.data() + arj::hdr::OriginalSize), 5678u);
    EXPECT_EQ(arj::GetU32(bytes.data() + arj::hdr::FileCrc), 0x66007dbau);
    EXPECT_EQ(bytes[arj::hdr::HostSystem], 0);  // a DOS 8.3 path
    EXPECT_EQ(arj::GetU16(bytes.data() + arj::hdr::FilespecPosition), 9);  // "file.txt" after "docs/sub/"
}

TEST_F(HeaderWriting, FilespecPositionFollowsThePathMode) {
    // The position is where the file name starts within the stored path: 5 after "docs/", and 0
    // without a folder or in mode 0. For "C:\a\b\c.txt" it is 4, counting "a/b/" but not the three
    // characters of the drive and root.
    const struct { int32_t mode; const char* name; uint16_t position; } cases[] = {
        {2, "docs\\read.me", 5}, {2, "read.me", 0}, {0, "docs\\read.me", 0}, {2, "C:\\a\\b\\c.txt", 4},
    };
    for (const auto& c : cases) {
        Engine.Compression.PathMode = c.mode;
        // Opening with "wb" empties the file, so each case reads back only its own header.
        OpenOutput();
        uint8_t header[arj::HeaderBufferSize] = {};
        ASSERT_EQ(arj::WriteLocalHeader(output, header, c.name), 1);
        CloseOutput();
        const arjtest::Bytes bytes = arjtest::ReadWholeFile(dir.NativeFile("out"));
        ASSERT_GT(bytes.size(), 30u);
        EXPECT_EQ(arj::GetU16(bytes.data() + arj::hdr::FilespecPosition), c.position) << c.name << " mode " << c.mode;
    }
}

// A first header of 34 bytes moves the name to 4 + 34 = 38, so readers must go by the stored size
// and not assume 30.
TEST(HeaderLengthTest, ExtendedHeadersAndLongFirstHeaders) {
    arjtest::EntrySpec entry;
    entry.Name = "a.txt";
    entry.FirstHeaderSize = 34;
    entry.Extended = {arjtest::Bytes(12, 7)};
    const arjtest::Bytes header = arjtest::MakeHeader(entry);
    const int32_t basic = arj::GetU16(header.data() + 2);
    arj::HeaderView view;
    ASSERT_TRUE(arj::ViewHeader(header.data(), static_cast<int32_t>(header.size()), &view));
    EXPECT_EQ(view.Name - reinterpret_cast<const char*>(header.data()), 38);
    // No file is given, so the length has to come from the buffer alone. The 10 is id and size
    // (4), basic CRC (4) and the closing zero size (2). The extended header adds 18: its size (2),
    // 12 bytes of data and its CRC (4).
    EXPECT_EQ(arj::MeasureHeaderLength(arj::InvalidHandle, 0, basic, header.data(), static_cast<int32_t>(header.size())),
              10 + basic + 18);
    EXPECT_EQ(static_cast<size_t>(10 + basic + 18), header.size());
}

// The stub and arjx read a header's fixed fields through ReadHeaderFields;
// they are those the scan lists, also when the basic header is shorter than
// the fields (they come from the bytes behind it) and when the file ends
// among them (zeros).
TEST(HeaderFieldsTest, AreThoseTheScanLists) {
    arjtest::EntrySpec normal;
    normal.Name = "n.txt";
    normal.Method = 3;
    normal.Flags = 0x10;
    normal.MinVersion = 4;
    normal.AccessMode = 0x21;
    normal.OriginalSize = 77;
    normal.Data = {'d', 'a', 't', 'a'};
    arjtest::EntrySpec wide = normal;
    wide.FirstHeaderSize = 46;
    arjtest::EntrySpec tight = normal;  // basic size 28: the access mode holds the zeros
    tight.Name = "x";
    tight.FirstHeaderSize = 25;
    arjtest::EntrySpec tiny;  // basic size 4: the first header size, "x" and two zeros
    tiny.Name = "x";
    tiny.FirstHeaderSize = 1;
    // The values climb in steps of 7 from 0x31 to 0xD2 without wrapping, so no two bytes are equal
    // and a field read from the wrong offset gives a different number.
    for (uint8_t b = 0; b < 24; ++b) tiny.Data.push_back(static_cast<uint8_t>(0x31 + 7 * b));
    arjtest::EntrySpec tinyCut = tiny;
    // With a basic size of 4 the header takes 4 + 4 + 4 + 2 = 14 bytes, so the entry ends after
    // 23, before the last fixed field.
    tinyCut.Data.resize(9);
    const struct {
        const char* what;
        arjtest::EntrySpec entry;
        bool marker;
    } cases[] = {{"normal", normal, true}, {"first header size 46", wide, true}, {"basic size 28", tight, true},
                 {"basic size 4", tiny, true}, {"basic size 4, the file ends among the fields", tinyCut, false}};
    arjtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        arjtest::Bytes archive = arjtest::MakeMainHeader("test.arj");
        // Remembers where the entry's header starts, so the same bytes can be cut out again below.
        const size_t at = archive.size();
        arjtest::Append(archive, arjtest::MakeHeader(c.entry));
        arjtest::Append(archive, c.entry.Data);
        // The cut case goes without the end marker, whose bytes would otherwise be read as fields
        // where zeros are expected.
        if (c.marker) arjtest::Append(archive, arjtest::Bytes{0x60, 0xEA, 0, 0});
        arjtest::WriteWholeFile(dir.NativeFile("a.arj"), archive);

        InitArcFile(dir.EngineFile("a.arj").c_str());
        ArcFileList list = {0, nullptr, nullptr};
        FileMaskList all = {nullptr, nullptr};
        BuildArcFileList(&list, &all);
        // Stops the test before list.Head is dereferenced if nothing was listed.
        ASSERT_GE(list.Count, 1);
        const ArcFileItem& item = *list.Head;  // packed: its fields are read by value
        // The slice runs to the end of the file, past the header, because a short header's fields
        // continue into the data and the marker.
        std::vector<uint8_t> bytes(archive.begin() + static_cast<long>(at), archive.end());
        // Padding with zeros gives ReadHeaderFields all the bytes it reads and matches what the
        // scan lists past the end of the file.
        if (bytes.size() < static_cast<size_t>(arj::HeaderFieldsEnd)) bytes.resize(arj::HeaderFieldsEnd, 0);
        const arj::HeaderFields fields = arj::ReadHeaderFields(bytes.data());
        ASSERT_NE(fields.HostSystem, arj::HostUnix) << "the stamp and the mode are taken as stored";
        EXPECT_EQ(+item.CompressedSize, fields.CompressedSize);
        EXPECT_EQ(+item.OriginalSize, fields.OriginalSize);
        EXPECT_EQ(+item.DosStamp, fields.Stamp);
        EXPECT_EQ(+item.Attributes, fields.AccessMode);
        EXPECT_EQ(+item.FileCrc, fields.FileCrc);
        EXPECT_EQ(+item.Method, fields.Method);
        EXPECT_EQ(+item.Flags, fields.Flags);
        EXPECT_EQ(+item.MinVersion, fields.MinVersion);
        DoneArcFileList(&list);
        // The session is ended before the next case rewrites a.arj under the same name.
        DoneArcFile();
    }
}

}  // namespace
