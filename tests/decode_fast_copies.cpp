// Method 4 matches at the edges of the decoder's copies: distances below,
// at and past one and two 16-byte steps, with lengths on either side of
// each step, overlapping their own output or not, each many times over in
// one stream (so that the fast loop takes nearly all of them, at every
// alignment of the output and of the input's bits) and each behind a
// literal run of a different length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decode_harness.h"
#include "support/stream_builder.h"

using namespace arjtest;

namespace {

TEST(FastCopies, MatchesAroundEachCopyStepDecodeExactly) {
    const uint32_t distances[] = {1, 2, 7, 8, 15, 16, 17, 31, 32, 33, 39, 40, 64, 15872};
    const uint32_t lengths[] = {3, 8, 15, 16, 17, 31, 32, 33, 47, 48, 49, 255, 256};
    std::mt19937 random(4);
    FastStream stream;
    std::vector<uint8_t> expected;
    const auto literal = [&] {
        const uint8_t byte = static_cast<uint8_t>(random());
        stream.Literal(byte);
        expected.push_back(byte);
    };
    while (expected.size() < 15872) literal();
    for (int round = 0; round < 12; ++round) {
        for (uint32_t distance : distances) {
            for (uint32_t length : lengths) {
                for (uint32_t n = static_cast<uint32_t>(random() % 9); n > 0; --n) literal();
                stream.Match(length, distance);
                for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
            }
        }
    }
    DecodeRun run;
    run.Method = 4;
    run.Data = stream.Bytes();
    run.OriginalSize = static_cast<int32_t>(expected.size());
    const DecodeOutcome x = DecodeBytes(run);
    EXPECT_EQ(x.Status, 0u);
    ASSERT_EQ(x.Output.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(x.Output[i], expected[i]) << "at " << i;
    EXPECT_EQ(x.PackedLeft, 0);
}

}  // namespace
