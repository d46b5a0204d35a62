// The match finder: the items it gives for small inputs whose result is
// known, the 3-byte rule at its boundary, the limits every item keeps, and
// item-for-item agreement with the plain model (encode_reference.cpp) on
// corpus files and awkward inputs at every search depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encode/match_finder.h"
#include "encode_harness.h"
#include "core/engine_state.h"
#include "platform/fault_injection.h"

namespace {

using encodetest::Item;
using encodetest::Lit;
using encodetest::Match;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Show(const std::vector<Item>& items) {
    std::string out;
    for (const Item& item : items) out += encodetest::Describe(item) + "; ";
    return out;
}

class MatchFinderTest : public ::testing::Test {
protected:
    void SetUp() override { encodetest::ResetCoderState(); }
    void TearDown() override { encodetest::ResetCoderState(); }
};

// The slide's table move without vector instructions (the i386 builds on a
// processor without SSE2), over every entry value: those past the slide
// move down by it, the others (the slide itself included) become empty.
TEST_F(MatchFinderTest, WordwiseSlideMovesEveryEntryValue) {
    std::vector<uint16_t> table(65536);
    for (uint32_t v = 0; v < table.size(); ++v) table[v] = static_cast<uint16_t>(v);
    arj::ShiftPositionsWordwise(table.data(), static_cast<uint32_t>(table.size()));
    for (uint32_t v = 0; v < table.size(); ++v) {
        const uint32_t expected = v > arj::SlideStep ? v - arj::SlideStep : 0;
        ASSERT_EQ(table[v], expected) << "entry " << v;
    }
}

TEST_F(MatchFinderTest, SmallInputsGiveTheKnownItems) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Data;
        std::vector<Item> Items;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"one byte", Bytes("A"), {Lit('A')}},
        {"two bytes", Bytes("AA"), {Lit('A'), Lit('A')}},
        // Position 0 is never a match source.
        {"abcabc", Bytes("abcabc"), {Lit('a'), Lit('b'), Lit('c'), Lit('a'), Lit('b'), Lit('c')}},
        {"300 equal bytes", std::vector<uint8_t>(300, 'z'), {Lit('z'), Lit('z'), Match(256, 0), Match(42, 0)}},
        // The repeat's source starts at position 1.
        {"xabcabc", Bytes("xabcabc"), {Lit('x'), Lit('a'), Lit('b'), Lit('c'), Match(3, 2)}},
        // Lazy step: at "bcde" a longer match starts one byte later, so
        // the "abc" match is dropped for a literal.
        {"lazy", Bytes("-abc_bcdef.abcdef"),
         {Lit('-'), Lit('a'), Lit('b'), Lit('c'), Lit('_'), Lit('b'), Lit('c'), Lit('d'), Lit('e'), Lit('f'), Lit('.'),
          Lit('a'), Match(5, 6)}},
    };
    for (const Case& c : cases) {
        for (int method = 1; method <= 4; ++method) {
            const std::vector<Item> items = encodetest::FindItemsOf(c.Data, method);
            EXPECT_EQ(items, c.Items) << c.Name << " method " << method << ": " << Show(items);
        }
    }
}

// A repeat of `length` bytes whose copy lies `distance` bytes back, in filler
// that shares no byte with it: the bytes around both copies differ, so
// nothing longer matches.
std::vector<uint8_t> RepeatAt(const std::string& pattern, size_t distance, size_t* second) {
    std::vector<uint8_t> data = encodetest::RandomBytes(distance + 200, 7);
    for (uint8_t& b : data) b = static_cast<uint8_t>('a' + b % 16);
    const size_t first = 50;
    *second = first + distance;
    data[first - 1] = '1';
    data[first + pattern.size()] = '2';
    data[*second - 1] = '3';
    data[*second + pattern.size()] = '4';
    for (size_t i = 0; i < pattern.size(); ++i) data[first + i] = data[*second + i] = static_cast<uint8_t>(pattern[i]);
    return data;
}

// The item that codes the byte at offset, and its own offset.
Item ItemAt(const std::vector<Item>& items, size_t offset, size_t* start) {
    size_t at = 0;
    for (const Item& item : items) {
        const size_t length = item.Length == 0 ? 1 : item.Length;
        if (offset < at + length) {
            *start = at;
            return item;
        }
        at += length;
    }
    *start = at;
    return Item{0xFFFF, 0, 0};
}

TEST_F(MatchFinderTest, ThreeByteMatchesReachAtMost16384Back) {
    struct Case {
        const char* Pattern;
        size_t Distance;
        bool IsMatch;
    };
    const Case cases[] = {
        {"XYZ", 16384, true},
        {"XYZ", 16385, false},
        {"XYZ", 20000, false},
        {"XYZW", 20000, true},
        {"XYZW", 26623, true},
    };
    for (const Case& c : cases) {
        size_t second = 0;
        const std::vector<uint8_t> data = RepeatAt(c.Pattern, c.Distance, &second);
        for (int method = 1; method <= 4; ++method) {
            const std::vector<Item> items = encodetest::FindItemsOf(data, method);
            ASSERT_EQ(encodetest::ApplyItems(items), data);
            size_t start = 0;
            const Item item = ItemAt(items, second, &start);
            const std::string label = std::string(c.Pattern) + " at " + std::to_string(c.Distance) + " method " +
                                      std::to_string(method) + ": " + encodetest::Describe(item);
            if (c.IsMatch) {
                EXPECT_EQ(start, second) << label;
                EXPECT_EQ(item, Match(static_cast<uint16_t>(std::string(c.Pattern).size()),
                                      static_cast<uint16_t>(c.Distance - 1)))
                    << label;
            } else {
                for (size_t i = 0; i < 3; ++i) {
                    EXPECT_EQ(ItemAt(items, second + i, &start), Lit(c.Pattern[i])) << label;
                }
            }
        }
    }
}

TEST_F(MatchFinderTest, NoMatchReachesPastTheWindowOrTheLongestLength) {
    // A repeat 26,624 bytes back lies beyond the reach.
    size_t second = 0;
    const std::vector<uint8_t> far = RepeatAt("PQRSTUVW", 26624, &second);
    for (int method = 1; method <= 4; ++method) {
        const std::vector<Item> items = encodetest::FindItemsOf(far, method);
        size_t start = 0;
        EXPECT_EQ(ItemAt(items, second, &start), Lit('P')) << method;
    }
    // Long runs and periodic data: every item within the limits, and the
    // items rebuild the input.
    std::vector<uint8_t> periodic;
    for (int i = 0; i < 200000; ++i) periodic.push_back(static_cast<uint8_t>("abcab"[i % 5]));
    for (const std::vector<uint8_t>& data :
         {std::vector<uint8_t>(150000, 0), periodic, encodetest::DataBytes("corpus/calgary/pic")}) {
        for (int method = 1; method <= 4; ++method) {
            const std::vector<Item> items = encodetest::FindItemsOf(data, method);
            for (const Item& item : items) {
                if (item.Length == 0) continue;
                ASSERT_GE(item.Length, 3);
                ASSERT_LE(item.Length, 256);
                ASSERT_LE(item.DistanceCode, 26622);
            }
            EXPECT_EQ(encodetest::ApplyItems(items), data) << method;
        }
    }
}

// Six earlier copies of a string, the older ones matching it further: a
// pass that may compare only four candidates stops short of the oldest.
TEST_F(MatchFinderTest, TheSearchDepthLimitsTheCandidatesCompared) {
    const std::string target = "ABCDEFGHIJ";
    std::string text;
    for (int k = 9; k >= 4; --k) text += "#" + target.substr(0, static_cast<size_t>(k)) + std::to_string(k) + "%";
    const size_t at = text.size() + 1;
    text += "$" + target + "&";
    const std::vector<uint8_t> data = Bytes(text);
    size_t lengths[5] = {};
    for (int method = 1; method <= 4; ++method) {
        const std::vector<Item> items = encodetest::FindItemsOf(data, method);
        EXPECT_EQ(items, encodetest::ReferenceItemsOf(data, method)) << method;
        size_t start = 0;
        const Item item = ItemAt(items, at, &start);
        EXPECT_EQ(start, at) << method;
        lengths[method] = item.Length;
    }
    EXPECT_EQ(lengths[1], 7u);
    EXPECT_EQ(lengths[2], 7u);
    EXPECT_EQ(lengths[3], 9u);
    EXPECT_EQ(lengths[4], 9u);
}

// The fast search against the plain model, item for item.
TEST_F(MatchFinderTest, AgreesWithThePlainModel) {
    struct Input {
        std::string Name;
        std::vector<uint8_t> Data;
    };
    std::vector<Input> inputs = {
        {"alice29.txt", encodetest::DataBytes("fixtures/originals/alice29.txt")},
        {"sum", encodetest::DataBytes("fixtures/originals/sum.bin")},
        {"obj2", encodetest::DataBytes("corpus/calgary/obj2")},
        {"pic", encodetest::DataBytes("corpus/calgary/pic")},
        {"random", encodetest::RandomBytes(70000, 3)},
        {"zeros", std::vector<uint8_t>(100000, 0)},
    };
    std::vector<uint8_t> kennedy = encodetest::DataBytes("corpus/cantrbry/kennedy.xls");
    kennedy.resize(300000);
    inputs.push_back({"kennedy.xls", kennedy});
    // Exactly one window, and one byte more.
    std::vector<uint8_t> text = encodetest::DataBytes("fixtures/originals/alice29.txt");
    inputs.push_back({"65536", std::vector<uint8_t>(text.begin(), text.begin() + 65536)});
    inputs.push_back({"65537", std::vector<uint8_t>(text.begin(), text.begin() + 65537)});
    // Short periods make long chains everywhere.
    std::vector<uint8_t> periodic;
    for (int i = 0; i < 120000; ++i) periodic.push_back(static_cast<uint8_t>((i % 7) * 3 + (i / 9000) % 2));
    inputs.push_back({"periodic", periodic});

    for (const Input& input : inputs) {
        for (int method = 1; method <= 4; ++method) {
            const std::vector<Item> items = encodetest::FindItemsOf(input.Data, method);
            const std::vector<Item> expected = encodetest::ReferenceItemsOf(input.Data, method);
            ASSERT_EQ(items.size(), expected.size()) << input.Name << " method " << method;
            for (size_t i = 0; i < items.size(); ++i) {
                ASSERT_EQ(items[i], expected[i]) << input.Name << " method " << method << " item " << i << ": "
                                                 << encodetest::Describe(items[i]) << " instead of "
                                                 << encodetest::Describe(expected[i]);
            }
            EXPECT_EQ(encodetest::ApplyItems(items), input.Data) << input.Name << " method " << method;
        }
    }
}

TEST_F(MatchFinderTest, DeeperSearchesCompressBetter) {
    const std::vector<uint8_t> data = encodetest::DataBytes("fixtures/originals/alice29.txt");
    size_t previous = data.size();
    for (int method = 1; method <= 4; ++method) {
        const std::vector<Item> items = encodetest::FindItemsOf(data, method);
        EXPECT_LT(items.size(), previous) << method;
        previous = items.size();
    }
}

// A failed read or a refused progress report ends the coding at the next
// refill: the items stop near the end of the first window.
TEST_F(MatchFinderTest, StopsAtTheRefillAfterAFailure) {
    const std::vector<uint8_t> data = encodetest::DataBytes("corpus/cantrbry/kennedy.xls");
    struct Case {
        const char* Name;
        bool RefuseProgress;
        uint32_t Status;
    };
    for (const Case& c : {Case{"read fails", false, StatusFileError}, Case{"host stops", true, StatusCancelled}}) {
        encodetest::ResetCoderState();
        int calls = 0;
        if (c.RefuseProgress) {
            arj::Engine.Callbacks.ProgressProc = {&calls, [](void* user, int32_t, int32_t) -> int32_t {
                                                      ++*static_cast<int*>(user);
                                                      return 0;
                                                  }};
        } else {
            arj::fault::FailAt(arj::FaultSite::Read, 2);
        }
        uint32_t failure = 0;
        const std::vector<Item> items = encodetest::FindItemsOf(data, 1, &failure);
        EXPECT_EQ(failure, c.Status) << c.Name;
        EXPECT_EQ(arj::Status(), 0u) << c.Name;  // the engine's status is the caller's to set
        const std::vector<uint8_t> decoded = encodetest::ApplyItems(items);
        EXPECT_GE(decoded.size(), 65536u - 256) << c.Name;
        EXPECT_LE(decoded.size(), 65536u + 256) << c.Name;
        // (After a failed refill the last literal may be a byte of the old
        // window: it is never written, since the status stops all output.)
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 65536 - 256, data.begin())) << c.Name;
        if (c.RefuseProgress) {
            EXPECT_EQ(calls, 2) << c.Name;  // the first read and the refill
        }
    }
}

}  // namespace
