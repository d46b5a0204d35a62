// Writing headers: the main header, local headers, the stored-name rule and
// the host-system test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/header_reader.h"
#include "format/header_writer.h"
#include "platform/file_io.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

using arj::Engine;

namespace {

class HeaderWriting : public ::testing::Test {
protected:
    void SetUp() override {
        DoneArcFile();
        Engine.Compression.PathMode = 2;
    }
    void TearDown() override {
        if (Engine.OutputHandle != arj::InvalidHandle) arj::CloseFile(Engine.OutputHandle);
        Engine.OutputHandle = arj::InvalidHandle;
        DoneArcFile();
        Engine.Compression.PathMode = 0;
    }
    std::string Stored(const char* name) {
        char stored[arj::StoredNameSize];
        uint8_t host = 0;
        arj::MakeStoredName(name, stored, &host);
        return stored;
    }
    arjtest::TempDir dir;
};

TEST_F(HeaderWriting, MainHeaderIsNamedAfterTheArchive) {
    arj::CopyString(Engine.ArchivePath, "C:\\data\\BACKUP.ARJ", sizeof Engine.ArchivePath);
    Engine.OutputHandle = arj::OpenFile(dir.EngineFile("out").c_str(), "wb");
    ASSERT_EQ(arj::WriteMainHeader(), 1);
    arj::CloseFile(Engine.OutputHandle);
    Engine.OutputHandle = arj::InvalidHandle;
    const arjtest::Bytes bytes = arjtest::ReadWholeFile(dir.NativeFile("out"));
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(arj::GetU16(bytes.data() + 2), 42);
    EXPECT_TRUE(arj::IsHeaderCandidate(bytes.data(), 52));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 34), "BACKUP.ARJ");
    EXPECT_EQ(bytes[7], 10);  // host system
    EXPECT_EQ(bytes[10], 2);  // file type: main header
}

TEST_F(HeaderWriting, LocalHeaderCarriesTheTransferAndTheStoredName) {
    Engine.OutputHandle = arj::OpenFile(dir.EngineFile("out").c_str(), "wb");
    uint8_t header[arj::HeaderBufferSize] = {};
    header[arj::hdr::Method] = 1;
    arj::PutU32(header + arj::hdr::Stamp, 0x5d977529);
    arj::PutU16(header + arj::hdr::AccessMode, 0x20);
    Engine.Transfer.PackedLeft = 1234;
    Engine.Transfer.OriginalSize = 5678;
    Engine.Transfer.Crc = ~0x66007dbau;
    ASSERT_EQ(arj::WriteLocalHeader(header, "docs\\sub\\file.txt"), 1);
    arj::CloseFile(Engine.OutputHandle);
    Engine.OutputHandle = arj::InvalidHandle;

    const arjtest::Bytes bytes = arjtest::ReadWholeFile(dir.NativeFile("out"));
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
}

TEST_F(HeaderWriting, StoredNameRule) {
    const struct { const char* name; int pathMode; const char* base; const char* stored; } cases[] = {
        {"\\\\srv\\share\\dir\\f.txt", 2, "", "dir/f.txt"},
        {"C:\\x\\y.txt", 2, "", "x/y.txt"},
        {"..\\a.txt", 2, "", "a.txt"},
        {"\\top\\a.txt", 2, "", "top/a.txt"},
        {"x\\y.txt", 0, "", "y.txt"},
        {"x\\y.", 0, "", "y"},
        {"x\\y.txt", 1, "base", "base/x/y.txt"},
        {"x\\y.txt", 0, "base", "y.txt"},
        {"\\\\srv", 2, "", "srv"},
    };
    for (const auto& c : cases) {
        Engine.Compression.PathMode = c.pathMode;
        arj::CopyString(Engine.BasePath, c.base, sizeof Engine.BasePath);
        EXPECT_EQ(Stored(c.name), c.stored) << c.name;
    }
    // A name beyond the engine's limit is cut, never written past the buffer.
    Engine.Compression.PathMode = 2;
    Engine.BasePath[0] = '\0';
    EXPECT_EQ(Stored(std::string(400, 'n').c_str()).size(), arj::MaxStoredName);
}

TEST(HostSystemTest, ShortNamesAreDosNames) {
    const struct { const char* name; int host; } cases[] = {
        {"readme.txt", 0}, {"longfilename.txt", 10}, {"abcdefghijk\\a.txt", 10}, {"abcdefghi\\a.txt", 0},
        {"a.html", 10}, {"docs\\sub\\deeper\\x.c", 0}, {"docs\\toolongdir\\x.c", 10}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(arj::IsShortName(c.name), c.host) << c.name;
}

TEST(UncPrefixTest, DropsServerAndShare) {
    const struct { const char* in; const char* out; } cases[] = {
        {"\\\\srv\\share\\dir\\f.txt", "\\dir\\f.txt"}, {"\\\\srv\\share", ""}, {"\\\\srv", "srv"}, {"a\\b", "a\\b"}};
    for (const auto& c : cases) {
        char out[arj::PathBufferSize];
        arj::StripUncPrefix(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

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
    EXPECT_EQ(arj::MeasureHeaderLength(arj::InvalidHandle, 0, basic, header.data(), static_cast<int32_t>(header.size())),
              10 + basic + 18);
    EXPECT_EQ(static_cast<size_t>(10 + basic + 18), header.size());
}

}  // namespace
