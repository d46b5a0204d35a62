// The decoder is an object: each one owns its window, input buffer and
// tables, reads from the source and writes to the sink it is given and
// returns its status, so several can work at once (one per thread).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "decode/decoder.h"
#include "decode/fastest_decoder.h"
#include "decode/huffman_decoder.h"
#include "platform/crc32.h"
#include "support/stream_builder.h"

using namespace arjtest;

namespace {

using Bytes = std::vector<uint8_t>;

struct MemoryInput {
    const Bytes* Data;
    size_t At = 0;
};

int32_t ReadMemory(void* context, uint8_t* data, int32_t size) {
    auto& in = *static_cast<MemoryInput*>(context);
    const size_t count = std::min(static_cast<size_t>(size), in.Data->size() - in.At);
    std::memcpy(data, in.Data->data() + in.At, count);
    in.At += count;
    return static_cast<int32_t>(count);
}

int32_t WriteMemory(void* context, const uint8_t* data, int32_t size) {
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), data, data + size);
    return size;
}

// One entry: its compressed stream and what it decodes to.
struct Entry {
    int Method;
    Bytes Packed;
    Bytes Original;
};

// An entry of several windows and blocks: literals and matches drawn from
// seed, each block with char lengths of its own, so that decoders sharing
// a table, a window or the input buffer would decode it wrong.
Entry MakeEntry(int method, uint32_t seed, size_t size) {
    std::mt19937 random(seed);
    HuffmanStream huff;
    FastStream fast;
    Entry e{method, {}, {}};
    size_t blockLeft = 0;
    while (e.Original.size() < size) {
        if (method != 4 && blockLeft == 0) {
            // 9-bit codes but for two 8-bit ones, which move with the block.
            std::vector<uint8_t> chars(510, 9), positions(17, 4);
            chars[random() % 256] = chars[256 + random() % 254] = 8;
            positions[15] = positions[16] = 5;
            blockLeft = 500 + random() % 500;
            huff.Block(static_cast<uint32_t>(blockLeft), CodeSpec{chars, -1}, CodeSpec{positions, -1});
        }
        const bool literal = e.Original.size() < 64 || random() % 3 == 0;
        if (literal) {
            const uint8_t byte = static_cast<uint8_t>(random());
            if (method == 4) fast.Literal(byte); else huff.Literal(byte);
            e.Original.push_back(byte);
        } else {
            const uint32_t length = 3 + random() % 60;
            const uint32_t distance = 1 + random() % static_cast<uint32_t>(std::min<size_t>(e.Original.size(), 15000));
            if (method == 4) fast.Match(length, distance); else huff.Match(length, distance);
            for (uint32_t i = 0; i < length; ++i) e.Original.push_back(e.Original[e.Original.size() - distance]);
        }
        if (method != 4) --blockLeft;
    }
    // The last block's count must be what was sent: pad it with literals.
    while (method != 4 && blockLeft-- > 0) {
        huff.Literal('z');
        e.Original.push_back('z');
    }
    e.Packed = method == 4 ? fast.Bytes() : huff.Bytes();
    return e;
}

struct Decoded {
    uint32_t Status;
    uint32_t Crc;
    int32_t BytesDone;
    Bytes Output;
};

Decoded Decode(arj::Decoder& decoder, const Entry& e, const arj::DecodeObserver& observer) {
    MemoryInput in{&e.Packed};
    Decoded out{0, 0, 0, {}};
    arj::TransferState t{};
    t.Crc = 0xFFFFFFFFu;
    t.OriginalSize = static_cast<int32_t>(e.Original.size());
    t.PackedLeft = static_cast<int32_t>(e.Packed.size());
    const arj::ByteSource source = {ReadMemory, &in};
    const arj::DecodeOutput output = arj::OutputTo(arj::ByteSink{WriteMemory, &out.Output});
    out.Status = e.Method == 4 ? arj::DecodeFastestEntry(decoder, t, source, output, observer)
                               : arj::DecodeHuffmanEntry(decoder, t, source, output, observer);
    out.Crc = ~t.Crc;
    out.BytesDone = t.BytesDone;
    return out;
}

// Between every two windows of an outer entry, whole entries of other
// methods and tables go through a second decoder.
struct Interleave {
    arj::Decoder* Inner;
    const std::vector<Entry>* Others;
    int Calls = 0;
    int Failures = 0;
};

uint32_t DecodeAnotherEntry(void* context, const arj::TransferState&) {
    auto& run = *static_cast<Interleave*>(context);
    const Entry& other = (*run.Others)[static_cast<size_t>(run.Calls++) % run.Others->size()];
    const Decoded d = Decode(*run.Inner, other, arj::DecodeObserver{nullptr, nullptr});
    if (d.Status != StatusOk || d.Output != other.Original) ++run.Failures;
    return StatusOk;
}

TEST(DecoderObjects, TwoDecodersInterleavedWindowByWindowStayApart) {
    const std::vector<Entry> others = {MakeEntry(1, 11, 70000), MakeEntry(4, 12, 40000), MakeEntry(3, 13, 9000)};
    for (int method : {1, 4}) {
        SCOPED_TRACE(method);
        // Longer than the window buffer (it slides) and than the input
        // buffer (it is read again between windows).
        const Entry outer = MakeEntry(method, 5, 33 * static_cast<size_t>(arj::InputBufferSize));
        ASSERT_GT(outer.Packed.size(), 3u * arj::InputBufferSize);
        auto first = std::make_unique<arj::Decoder>();
        auto second = std::make_unique<arj::Decoder>();

        Interleave run{second.get(), &others};
        const Decoded d = Decode(*first, outer, arj::DecodeObserver{DecodeAnotherEntry, &run});
        EXPECT_EQ(d.Status, static_cast<uint32_t>(StatusOk));
        EXPECT_EQ(d.Output, outer.Original);
        EXPECT_EQ(d.Crc, arj::Crc32Of(outer.Original.data(), outer.Original.size()));
        EXPECT_EQ(d.BytesDone, static_cast<int32_t>(outer.Original.size() / arj::DecodeWindowSize * arj::DecodeWindowSize));
        EXPECT_EQ(run.Calls, static_cast<int>(outer.Original.size() / arj::DecodeWindowSize));
        EXPECT_EQ(run.Failures, 0);
    }
}

// The observer's answer is the entry's status: decoding stops behind the
// window it was told of, and nothing of the engine's own status is touched.
TEST(DecoderObjects, ObserverAnswerEndsTheEntryWithItsStatus) {
    const Entry e = MakeEntry(1, 21, 100000);
    auto decoder = std::make_unique<arj::Decoder>();
    struct Stop {
        int Calls = 0;
    } stop;
    const arj::DecodeObserver observer = {[](void* context, const arj::TransferState&) -> uint32_t {
                                              return ++static_cast<Stop*>(context)->Calls == 2 ? StatusCancelled
                                                                                               : StatusOk;
                                          },
                                          &stop};
    arj::SetStatus(StatusOk);
    const Decoded d = Decode(*decoder, e, observer);
    EXPECT_EQ(d.Status, static_cast<uint32_t>(StatusCancelled));
    EXPECT_EQ(stop.Calls, 2);
    EXPECT_EQ(d.Output.size(), 2u * arj::DecodeWindowSize);
    EXPECT_EQ(arj::Status(), static_cast<uint32_t>(StatusOk));
}

}  // namespace
