// The bytes the engine writes, pinned: archives of corpus files and of
// files too small to compress (empty to three bytes) at every method, and the same archive after an update, a deletion and comment
// changes, hashed and compared with tests/data/output_hashes.tsv.  A change
// that alters any output byte fails here, so work that is meant to change
// only the code (its shape, its speed) shows that it changed nothing.
//
// The only bytes that depend on the moment of the run, the main header's two
// time stamps (and so its CRC), are zeroed before hashing; the source files
// get a fixed modification time.
//
// After a change that is meant to alter the output, write the table anew
// with ARJ_WRITE_OUTPUT_HASHES=1 and review the difference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "arjengine.h"
#include "format/arj_format.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

using arjtest::Bytes;

namespace {

constexpr uint32_t FixedStamp = 0x5A6B3C21u;  // 2025-03-11 07:33:02

const char* const CorpusFiles[] = {
    "cantrbry/alice29.txt", "cantrbry/cp.html", "cantrbry/fields.c", "cantrbry/kennedy.xls",
    "cantrbry/ptt5",        "cantrbry/sum",     "cantrbry/xargs.1",  "calgary/geo",
    "calgary/obj1",         "calgary/paper1",   "calgary/progc",     "calgary/trans",
};

uint64_t Fnv1a64(const Bytes& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// The archive with the main header's stamps and CRC zeroed.
Bytes Normalised(Bytes bytes) {
    if (bytes.size() < 4) return bytes;
    const size_t basicSize = arj::GetU16(bytes.data() + arj::hdr::BasicSize);
    if (bytes.size() < 8 + basicSize) return bytes;
    std::memset(bytes.data() + arj::hdr::Stamp, 0, 8);
    std::memset(bytes.data() + 4 + basicSize, 0, 4);
    return bytes;
}

std::string HashTablePath() { return arjtest::DataFile("output_hashes.tsv"); }

std::map<std::string, std::string> ReadHashTable() {
    std::map<std::string, std::string> table;
    const Bytes raw = arjtest::ReadWholeFile(HashTablePath());
    std::istringstream in(std::string(raw.begin(), raw.end()));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) table[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return table;
}

class OutputBytes : public ::testing::Test {
protected:
    void SetUp() override { DoneArcFile(); }
    void TearDown() override { DoneArcFile(); }

    void PlaceSources() {
        for (const char* relative : CorpusFiles) {
            const std::string name = std::string(relative).substr(std::string(relative).find('/') + 1);
            ASSERT_TRUE(arjtest::WriteWholeFile(src.NativeFile(name),
                                                arjtest::ReadWholeFile(arjtest::DataFile(std::string("corpus/") + relative))));
            const arj::FileHandle h = arj::OpenFile(src.EngineFile(name).c_str(), "v");
            ASSERT_NE(h, arj::InvalidHandle);
            ASSERT_EQ(arj::SetFileDosStamp(h, FixedStamp), 0);
            arj::CloseFile(h);
            names.push_back(name);
        }
    }

    // Files too small to compress, placed beside the corpus files.
    std::vector<std::string> PlaceTinySources() {
        const std::vector<std::pair<std::string, std::string>> tiny = {
            {"empty.dat", ""}, {"one.dat", "A"}, {"two.dat", "AB"}, {"three.dat", "abc"}};
        std::vector<std::string> placed;
        for (const auto& t : tiny) {
            EXPECT_TRUE(arjtest::WriteWholeFile(src.NativeFile(t.first), t.second.data(), t.second.size()));
            const arj::FileHandle h = arj::OpenFile(src.EngineFile(t.first).c_str(), "v");
            EXPECT_NE(h, arj::InvalidHandle);
            EXPECT_EQ(arj::SetFileDosStamp(h, FixedStamp), 0);
            arj::CloseFile(h);
            placed.push_back(t.first);
        }
        return placed;
    }

    static CompExtraFeatures Options(int32_t method, const std::string& sourceBase) {
        CompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.CompressionMethod = method;
        record.PathMode = 1;
        arj::CopyString(record.SourceBaseDir, sourceBase.c_str(), sizeof record.SourceBaseDir);
        return record;
    }

    uint32_t Add(const std::vector<std::string>& relatives, int32_t method, bool create) {
        if (create) {
            std::remove(work.NativeFile("out.arj").c_str());
            CreateArcFile(archive().c_str());
        } else {
            InitArcFile(archive().c_str());
        }
        const CompExtraFeatures record = Options(method, src.Engine());
        SetCompExtraFeatures(&record);
        FileMaskList list;
        InitFileMaskList(&list);
        for (const std::string& r : relatives) AppendFileMask(r.c_str(), &list);
        const uint32_t status = CompressFileMaskListArc(&list);
        DoneFileMaskList(&list);
        DoneArcFile();
        return status;
    }

    std::string archive() const { return work.EngineFile("out.arj"); }

    // Records the hash of the archive as it stands under key.
    void Record(const std::string& key) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx",
                      static_cast<unsigned long long>(Fnv1a64(Normalised(arjtest::ReadWholeFile(work.NativeFile("out.arj"))))));
        produced.emplace_back(key, text);
    }

    arjtest::TempDir work, src;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> produced;
};

TEST_F(OutputBytes, ArchivesAndRewritesMatchTheRecordedHashes) {
    PlaceSources();
    for (int32_t method = 0; method <= 4; ++method) {
        ASSERT_EQ(Add(names, method, true), 0u) << "method " << method;
        Record("add-method" + std::to_string(method));
    }
    const std::vector<std::string> tiny = PlaceTinySources();
    for (int32_t method = 0; method <= 4; ++method) {
        ASSERT_EQ(Add(tiny, method, true), 0u) << "method " << method;
        Record("tiny-method" + std::to_string(method));
    }

    // Method 1 archive, then an update, a deletion and both comment rewrites.
    ASSERT_EQ(Add(std::vector<std::string>(names.begin(), names.begin() + 6), 1, true), 0u);
    ASSERT_EQ(Add(std::vector<std::string>(names.begin() + 4, names.end()), 3, false), 0u);
    Record("update-method3");

    InitArcFile(archive().c_str());
    FileMaskList masks;
    InitFileMaskList(&masks);
    AppendFileMask("*.c", &masks);
    AppendFileMask("geo", &masks);
    DeleteFileMaskListArc(&masks);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();
    Record("delete");

    std::string text = "The archive comment\r\nof two lines";
    ArcComment comment = {&text[0], static_cast<int32_t>(text.size()), 0, {}};
    InitArcFile(archive().c_str());
    SetMainCommentArc(&comment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();
    Record("main-comment");

    std::string entryText = "An entry's comment";
    ArcComment entryComment = {&entryText[0], static_cast<int32_t>(entryText.size()), 0, {}};
    DoneFileMaskList(&masks);
    InitFileMaskList(&masks);
    AppendFileMask("*.txt", &masks);
    AppendFileMask("paper1", &masks);
    InitArcFile(archive().c_str());
    SetFileCommentsArc(&masks, &entryComment);
    ASSERT_EQ(GetArchiveStatus(), 0u);
    DoneArcFile();
    DoneFileMaskList(&masks);
    Record("file-comments");

    if (std::getenv("ARJ_WRITE_OUTPUT_HASHES") != nullptr) {
        std::string table = "# FNV-1a 64 of the engine's archives (main header stamps and CRC zeroed); see add_output_hashes.cpp\n";
        for (const auto& p : produced) table += p.first + "\t" + p.second + "\n";
        ASSERT_TRUE(arjtest::WriteWholeFile(HashTablePath(), table.data(), table.size()));
        return;
    }
    const std::map<std::string, std::string> expected = ReadHashTable();
    ASSERT_FALSE(expected.empty()) << HashTablePath();
    for (const auto& p : produced) {
        const auto found = expected.find(p.first);
        ASSERT_NE(found, expected.end()) << p.first;
        EXPECT_EQ(p.second, found->second) << p.first;
    }
}

}  // namespace
