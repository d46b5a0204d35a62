// The end of an entry's data: a decoder may look ahead of its last code
// but never take a bit beyond the compressed size.  Every real stream (the
// reference archives and the engine's own output for the corpus at every
// search depth) decodes with exactly its compressed size and fails once cut
// by one byte, so the bits it takes end inside its last byte; and an entry
// whose header claims more than its data encode fails within a window,
// writing nothing decoded from beyond its data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "decode/decoder.h"
#include "decode_harness.h"
#include "encode/encoder.h"
#include "platform/crc32.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "support/fixture_entries.h"
#include "support/manifest.h"
#include "support/stream_builder.h"
#include "support/test_files.h"

using arj::FaultSite;
using namespace arjtest;

namespace {

constexpr int32_t Window = 26624;
constexpr uint32_t BadData = 9964;  // StatusBadTable

bool IsPrefixOf(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Decodes the stream with its own compressed size, then with one byte less:
// the first must give original, the second fail having written only whole
// windows of it.
void CheckTakesItsLastByte(const std::string& archive, uint32_t offset, int method, int32_t packed,
                           const std::vector<uint8_t>& original, uint32_t crc) {
    const int32_t size = static_cast<int32_t>(original.size());
    const DecodeOutcome whole = DecodeFileData(archive, offset, method, packed, size, DecodeMode::Test);
    EXPECT_EQ(whole.Status, 0u);
    EXPECT_EQ(whole.Crc, crc);
    EXPECT_EQ(whole.PackedLeft, 0);

    const DecodeOutcome cut = DecodeFileData(archive, offset, method, packed - 1, size, DecodeMode::Extract);
    EXPECT_EQ(cut.Status, BadData);
    EXPECT_EQ(cut.Output.size() % Window, 0u);
    EXPECT_TRUE(IsPrefixOf(cut.Output, original)) << "bytes decoded from past the data were written";
}

TEST(DataEnd, EveryReferenceStreamEndsInsideItsLastByte) {
    int checked = 0;
    for (const std::string& archive : ManifestArchives(LoadManifest())) {
        const std::vector<FixtureEntry> entries = ReadFixtureEntries(ReadWholeFile(FixtureArchive(archive)));
        for (const FixtureEntry& e : entries) {
            if (e.Method < 1 || e.Method > 4 || (e.Flags & 1) != 0 || e.OriginalSize == 0) continue;
            SCOPED_TRACE(archive + ": " + e.Name);
            // A volume's piece of a file holds the stretch of the file from
            // its position on, compressed on its own.
            const std::vector<uint8_t> whole = ReadWholeFile(FixtureOriginal(e.Name));
            ASSERT_LE(static_cast<size_t>(e.Position) + e.OriginalSize, whole.size());
            const std::vector<uint8_t> piece(whole.begin() + e.Position, whole.begin() + e.Position + e.OriginalSize);
            CheckTakesItsLastByte(FixtureArchive(archive), e.DataOffset, e.Method,
                                  static_cast<int32_t>(e.CompressedSize), piece, e.Crc);
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

// Compresses data with the engine's encoder at a search depth into a file.
// False when the result would be stored instead.
bool EncodeToFile(const TempDir& dir, const std::vector<uint8_t>& data, int method, const std::string& name) {
    EXPECT_TRUE(WriteWholeFile(dir.NativeFile("source"), data));
    const arj::FileHandle source = arj::OpenFile(dir.EngineFile("source").c_str(), "rb");
    const arj::FileHandle output = arj::OpenFile(dir.EngineFile(name).c_str(), "wb");
    EXPECT_NE(source, arj::InvalidHandle);
    EXPECT_NE(output, arj::InvalidHandle);
    arj::TransferState t{};
    t.OriginalSize = static_cast<int32_t>(data.size());
    bool packable = false;
    arj::Encoder* encoder = arj::CreateEncoder();
    EXPECT_NE(encoder, nullptr);
    if (encoder != nullptr) {
        EXPECT_EQ(arj::EncodeSource(*encoder, source, method, t, arj::SinkToFile(output), arj::ReadObserver{nullptr, nullptr}),
                  0u);
        packable = t.Unpackable == 0;
    }
    arj::DestroyEncoder(encoder);
    arj::CloseFile(output);
    arj::CloseFile(source);
    return packable;
}

TEST(DataEnd, EveryEngineStreamOfTheCorpusEndsInsideItsLastByte) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const char* set : {"corpus/calgary", "corpus/cantrbry"})
        for (const fs::directory_entry& f : fs::directory_iterator(DataFile(set)))
            if (f.is_regular_file()) files.push_back(f.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 20u);
    int checked = 0;
    for (const std::string& file : files) {
        const std::vector<uint8_t> data = ReadWholeFile(file);
        if (data.empty()) continue;
        for (int method = 1; method <= 4; ++method) {
            SCOPED_TRACE(file + " method " + std::to_string(method));
            TempDir dir;
            if (!EncodeToFile(dir, data, method, "packed")) continue;
            const int32_t packed = static_cast<int32_t>(ReadWholeFile(dir.NativeFile("packed")).size());
            CheckTakesItsLastByte(dir.NativeFile("packed"), 0, 1, packed, data, arj::Crc32Of(data.data(), data.size()));
            ++checked;
        }
    }
    EXPECT_GT(checked, 80);
}

// A few real bytes, then a claim of 64 MB: the old decoders went on
// through zeros to the claim, writing every window of it.
TEST(DataEnd, AClaimBeyondTheDataFailsWithinAWindow) {
    constexpr int32_t Claim = 64 << 20;
    HuffmanStream huffman;
    huffman.Block(5, CodeSpec{CompleteLengths(510, {'h', 'e', 'l', 'o'}), -1}, CodeSpec{{}, 0});
    for (char ch : std::string("hello")) huffman.Literal(static_cast<uint8_t>(ch));
    FastStream fast;
    for (char ch : std::string("hello")) fast.Literal(static_cast<uint8_t>(ch));

    for (int method : {1, 4}) {
        for (DecodeMode mode : {DecodeMode::Extract, DecodeMode::Test}) {
            SCOPED_TRACE("method " + std::to_string(method) + (mode == DecodeMode::Test ? " test" : " extract"));
            DecodeRun run;
            run.Method = method;
            run.Data = method == 1 ? huffman.Bytes() : fast.Bytes();
            run.Mode = mode;
            run.OriginalSize = 5;
            const DecodeOutcome honest = DecodeBytes(run);
            ASSERT_EQ(honest.Status, 0u);
            if (mode == DecodeMode::Extract) {
                EXPECT_EQ(honest.Output, std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
            }

            run.OriginalSize = Claim;
            arj::fault::StartCounting();
            const DecodeOutcome bomb = DecodeBytes(run);
            const int64_t writes = arj::fault::Calls(FaultSite::Write);
            arj::fault::Reset();
            EXPECT_EQ(bomb.Status, BadData);
            // Nothing was handed on: no window written, counted or reported.
            EXPECT_EQ(writes, 0);
            EXPECT_TRUE(bomb.Output.empty());
            EXPECT_EQ(bomb.BytesDone, 0);
            EXPECT_TRUE(bomb.Progress.empty());
        }
    }
}

// A stream that runs out after whole windows of real output: those are
// written, the window in which it ran out is not.
TEST(DataEnd, WindowsBeforeTheEndAreWrittenTheOneAfterIsNot) {
    std::vector<uint8_t> text;
    for (int i = 0; text.size() < static_cast<size_t>(2 * Window + 100); ++i)
        text.push_back(static_cast<uint8_t>("abcdefghijklmnopqrstuvwxyz0123456789"[(i * 7 + i / 36) % 36]));
    FastStream fast;
    for (uint8_t b : text) fast.Literal(b);
    DecodeRun run;
    run.Method = 4;
    run.Data = fast.Bytes();
    run.OriginalSize = static_cast<int32_t>(text.size()) + 3 * Window;
    const DecodeOutcome x = DecodeBytes(run);
    EXPECT_EQ(x.Status, BadData);
    EXPECT_EQ(x.Output, std::vector<uint8_t>(text.begin(), text.begin() + 2 * Window));
    EXPECT_EQ(x.Progress.size(), 2u);
}

// A failed read of the archive keeps its own status, though the decoder
// then runs on zeros past the data.
TEST(DataEnd, AFailedReadStaysAFileError) {
    // Literals enough for more than two reads of the decoder's input, in
    // both methods (method 1: 9-bit codes, in blocks of 60,000).
    const int count = 2 * arj::InputBufferSize + 20000;
    FastStream fast;
    HuffmanStream huff;
    std::vector<uint8_t> chars(510, 9);
    chars[0] = chars[1] = 8;
    for (int i = 0; i < count; ++i) {
        if (i % 60000 == 0)
            huff.Block(static_cast<uint32_t>(std::min(60000, count - i)), CodeSpec{chars, -1}, CodeSpec{{}, 0});
        fast.Literal(static_cast<uint8_t>(i * 13));
        huff.Literal(static_cast<uint8_t>(i * 13));
    }
    for (int method : {1, 4}) {
        for (int nth : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(method) + " read " + std::to_string(nth));
            DecodeRun run;
            run.Method = method;
            run.Data = method == 4 ? fast.Bytes() : huff.Bytes();
            run.OriginalSize = count;
            arj::fault::FailAt(FaultSite::Read, nth);
            const DecodeOutcome x = DecodeBytes(run);
            arj::fault::Reset();
            EXPECT_EQ(x.Status, 5u);
            // Whole windows of the literals before the failure, no more.
            EXPECT_EQ(x.Output.size() % 26624, 0u);
            for (size_t i = 0; i < x.Output.size(); ++i) ASSERT_EQ(x.Output[i], static_cast<uint8_t>(i * 13)) << i;
        }
    }
}

}  // namespace
