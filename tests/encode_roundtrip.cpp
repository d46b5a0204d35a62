// The whole encoder against the engine's decoder (and the test's own stream
// reader): edge inputs and corpus files at every search depth, the same
// bytes every time, and the failures of the output file and the allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rewrite/add_file.h"
#include "encode/encoder.h"
#include "encode_harness.h"
#include "core/engine_state.h"
#include "platform/crc32.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"

namespace {

using arj::FaultSite;

class EncoderRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override { encodetest::ResetCoderState(); }
    void TearDown() override { encodetest::ResetCoderState(); }

    // Encodes at every depth; each result must decode to data, with both
    // readers, and count its bytes and CRC right.
    void CheckRoundTrips(const std::string& name, const std::vector<uint8_t>& data) {
        for (int method = 1; method <= 4; ++method) {
            const std::string label = name + " method " + std::to_string(method);
            const encodetest::Encoded encoded = encodetest::EncodeBytes(data, method);
            ASSERT_EQ(encoded.Status, 0u) << label;
            EXPECT_EQ(encoded.PackedLeft, static_cast<int32_t>(encoded.Packed.size())) << label;
            EXPECT_EQ(encoded.Crc, arj::Crc32Of(data.data(), data.size())) << label;
            EXPECT_EQ(encoded.Unpackable, encoded.Packed.size() > data.size() ? 1 : 0) << label;
            if (encoded.Unpackable) continue;  // the entry would be stored

            const encodetest::Decoded decoded = encodetest::DecodeBytes(encoded.Packed, static_cast<int32_t>(data.size()));
            ASSERT_EQ(decoded.Status, 0u) << label;
            ASSERT_EQ(decoded.Bytes.size(), data.size()) << label;
            EXPECT_TRUE(decoded.Bytes == data) << label;
            EXPECT_EQ(decoded.Crc, encoded.Crc) << label;

            const encodetest::ParsedStream parsed = encodetest::ParseStream(encoded.Packed, data.size());
            ASSERT_EQ(parsed.Error, "") << label;
            EXPECT_EQ(encodetest::ApplyItems(parsed.Items), data) << label;
            EXPECT_EQ(encoded.Packed.size(), (parsed.BitsUsed + 7) / 8) << label;
            EXPECT_EQ(parsed.Items, encodetest::FindItemsOf(data, method)) << label;
        }
    }
};

TEST_F(EncoderRoundTripTest, EdgeInputs) {
    const std::vector<uint8_t> text = encodetest::DataBytes("fixtures/originals/alice29.txt");
    std::vector<uint8_t> large;  // a few MB: text, binary, runs and noise
    for (const char* name :
         {"corpus/cantrbry/kennedy.xls", "corpus/calgary/pic", "fixtures/originals/alice29.txt", "corpus/calgary/obj2"}) {
        const std::vector<uint8_t> part = encodetest::DataBytes(name);
        large.insert(large.end(), part.begin(), part.end());
    }
    const std::vector<uint8_t> noise = encodetest::RandomBytes(300000, 11);
    large.insert(large.end(), noise.begin(), noise.end());
    large.insert(large.end(), 200000, 0x55);

    struct Input {
        std::string Name;
        std::vector<uint8_t> Data;
    };
    const std::vector<Input> inputs = {
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"three equal", {7, 7, 7}},
        {"all equal", std::vector<uint8_t>(100000, 0xAA)},
        {"random", encodetest::RandomBytes(70000, 9)},
        {"65536", std::vector<uint8_t>(text.begin(), text.begin() + 65536)},
        {"65537", std::vector<uint8_t>(text.begin(), text.begin() + 65537)},
        {"large", large},
    };
    for (const Input& input : inputs) CheckRoundTrips(input.Name, input.Data);

    // An empty source writes an empty block (the caller never compresses
    // an empty file, but the encoder must not fail on one).
    const encodetest::Encoded empty = encodetest::EncodeBytes({}, 1);
    EXPECT_EQ(empty.Status, 0u);
    EXPECT_EQ(encodetest::DecodeBytes(empty.Packed, 0).Bytes.size(), 0u);
}

TEST_F(EncoderRoundTripTest, CorpusFiles) {
    for (const char* name : {"fixtures/originals/alice29.txt", "fixtures/originals/sum.bin", "corpus/cantrbry/kennedy.xls",
                             "corpus/calgary/pic", "corpus/calgary/obj2", "corpus/calgary/geo"}) {
        CheckRoundTrips(name, encodetest::DataBytes(name));
    }
}

TEST_F(EncoderRoundTripTest, CompressesLikeAnLz77Coder) {
    // Sizes that a broken search or code builder would miss by far.
    const encodetest::Encoded text = encodetest::EncodeBytes(encodetest::DataBytes("fixtures/originals/alice29.txt"), 1);
    EXPECT_LT(text.Packed.size(), 152089u * 40 / 100);
    const encodetest::Encoded run = encodetest::EncodeBytes(std::vector<uint8_t>(300, 'z'), 1);
    EXPECT_LE(run.Packed.size(), 16u);
}

// The encoder reads, writes and counts through what it is given: a whole
// round trip (its stored copy included) leaves the session's transfer
// record as it was.  (The session holds no file handles for it to reach.)
TEST_F(EncoderRoundTripTest, CodersLeaveTheEngineSessionAlone) {
    const arj::TransferState sentinel = {0x12345678u, 3, 77, 88, 99, 1234};
    arj::Engine.Transfer = sentinel;

    const std::vector<uint8_t> data = encodetest::DataBytes("fixtures/originals/alice29.txt");
    const encodetest::Encoded encoded = encodetest::EncodeBytes(data, 3);
    ASSERT_EQ(encoded.Status, 0u);
    EXPECT_EQ(encoded.BytesDone, static_cast<int32_t>(data.size()));
    const encodetest::Decoded decoded = encodetest::DecodeBytes(encoded.Packed, static_cast<int32_t>(data.size()));
    EXPECT_EQ(decoded.Status, 0u);
    EXPECT_TRUE(decoded.Bytes == data);

    arjtest::TempDir dir;
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("source"), data));
    const arj::FileHandle source = arj::OpenFile(dir.EngineFile("source").c_str(), "rb");
    const arj::FileHandle output = arj::OpenFile(dir.EngineFile("stored").c_str(), "wb");
    arj::TransferState t{};
    EXPECT_EQ(arj::StoreSourceFile(source, output, t), 1);
    arj::CloseFile(source);
    arj::CloseFile(output);
    EXPECT_EQ(t.BytesDone, static_cast<int32_t>(data.size()));
    EXPECT_EQ(~t.Crc, arj::Crc32Of(data.data(), data.size()));
    EXPECT_TRUE(arjtest::ReadWholeFile(dir.NativeFile("stored")) == data);

    EXPECT_EQ(std::memcmp(&arj::Engine.Transfer, &sentinel, sizeof sentinel), 0);
    arj::Engine.Transfer = arj::TransferState{};
}

// The same input gives the same bytes, whatever ran before: a file shorter
// than the window is not searched against what an earlier entry or a
// decode left behind it.
TEST_F(EncoderRoundTripTest, OutputDependsOnTheInputAlone) {
    // The last copy of "abcd" could also match the older "abcdYYYY" further
    // if the bytes past the end of the file were YYYY.
    const std::string text = "Q abcdYYYY R abcdXXXX S abcd";
    const std::vector<uint8_t> small(text.begin(), text.end());
    std::vector<uint8_t> before(70000, 'Y');

    const encodetest::Encoded fresh = encodetest::EncodeBytes(small, 4);
    encodetest::EncodeBytes(before, 4);
    const encodetest::Encoded afterEntry = encodetest::EncodeBytes(small, 4);
    EXPECT_EQ(afterEntry.Packed, fresh.Packed);
    const std::vector<encodetest::Item> items = encodetest::FindItemsOf(small, 4);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), encodetest::Match(5, 10));  // " abcd", the newer copy

    for (int method = 1; method <= 4; ++method) {
        const std::vector<uint8_t> data = encodetest::DataBytes("corpus/calgary/obj2");
        const encodetest::Encoded first = encodetest::EncodeBytes(data, method);
        const encodetest::Encoded second = encodetest::EncodeBytes(data, method);
        EXPECT_TRUE(first.Packed == second.Packed) << method;
    }
}

// A write that fails ends the entry with StatusFileError, one that comes
// short with StatusWriteShort; nothing is written after it, and the coding
// stops at the next refill.
TEST_F(EncoderRoundTripTest, WriteFailuresEndTheEntry) {
    const std::vector<uint8_t> big = encodetest::DataBytes("corpus/cantrbry/kennedy.xls");
    const std::vector<uint8_t> small = encodetest::DataBytes("fixtures/originals/docs/fields.c");
    const size_t smallSize = encodetest::EncodeBytes(small, 1).Packed.size();
    ASSERT_LT(smallSize, 16384u);  // one write, at the end
    struct Case {
        const char* Name;
        FaultSite Site;
        int Nth;
        bool Big;
        uint32_t Status;
        size_t Written;
    };
    const Case cases[] = {
        {"only write fails", FaultSite::Write, 1, false, StatusFileError, 0},
        {"only write short", FaultSite::ShortWrite, 1, false, StatusWriteShort, smallSize / 2},
        {"second write fails", FaultSite::Write, 2, true, StatusFileError, 16384},
        {"second write short", FaultSite::ShortWrite, 2, true, StatusWriteShort, 16384 + 8192},
    };
    for (const Case& c : cases) {
        encodetest::ResetCoderState();
        arj::fault::FailAt(c.Site, c.Nth);
        const encodetest::Encoded encoded = encodetest::EncodeBytes(c.Big ? big : small, 1);
        EXPECT_EQ(encoded.Status, c.Status) << c.Name;
        EXPECT_EQ(encoded.Packed.size(), c.Written) << c.Name;
        EXPECT_EQ(encoded.PackedLeft, static_cast<int32_t>(c.Written)) << c.Name;
        // The coding stopped at the refill after the failure.
        if (c.Big) {
            EXPECT_LT(encoded.BytesDone, static_cast<int32_t>(big.size()) / 2) << c.Name;
        }
    }
}

// Every allocation of an encoder may fail: none is left held (the leak
// checker of the sanitizer build sees it) and the engine's status is not
// touched.
TEST_F(EncoderRoundTripTest, AllocationFailureHoldsNothing) {
    arj::fault::StartCounting();
    arj::DestroyEncoder(arj::CreateEncoder());
    const int64_t allocations = arj::fault::Calls(FaultSite::Alloc);
    ASSERT_GE(allocations, 1);
    for (int64_t nth = 1; nth <= allocations; ++nth) {
        encodetest::ResetCoderState();
        arj::fault::FailAt(FaultSite::Alloc, nth);
        EXPECT_EQ(arj::CreateEncoder(), nullptr) << nth;
        EXPECT_EQ(arj::Status(), 0u) << nth;
    }
    encodetest::ResetCoderState();
    arj::DestroyEncoder(nullptr);  // harmless
}

}  // namespace
