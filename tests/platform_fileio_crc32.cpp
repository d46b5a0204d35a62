// CRC-32 against an independent result: zlib's crc32 where the build has it,
// else a bit-at-a-time reference.  Every length up to a few hundred bytes at
// every alignment crosses each boundary of the block and table paths; each
// way through a buffer (table steps, 128-bit and 512-bit folding) is also
// checked on its own, where the processor has it, since UpdateCrc32 takes
// only the widest one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/crc32.h"
#include "platform/crc32_clmul.h"
#include "support/test_data.h"

#ifdef ARJ_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// The finished CRC-32 (all ones in, complement out) computed independently.
uint32_t ReferenceCrc32(const uint8_t* data, size_t length) {
#ifdef ARJ_HAVE_ZLIB
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt per call.
    while (length > 0) {
        uInt chunk = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        crc = crc32(crc, data, chunk);
        data += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(crc);
#else
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
#endif
}

using arjtest::RandomBytes;

TEST(Crc32Test, KnownValuesAndDegenerateArguments) {
    EXPECT_EQ(arj::Crc32Of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(arj::Crc32Of("", 0), 0u);
    // Length 0 leaves the register alone; null data gives 0 whatever else.
    EXPECT_EQ(arj::UpdateCrc32(0xFFFFFFFFu, "abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(arj::UpdateCrc32(0x12345678u, "abc", 0), 0x12345678u);
    EXPECT_EQ(arj::UpdateCrc32(0xFFFFFFFFu, nullptr, 0), 0u);
    EXPECT_EQ(arj::UpdateCrc32(0xFFFFFFFFu, nullptr, 100), 0u);
}

TEST(Crc32Test, MatchesReferenceForEveryShortLengthAndAlignment) {
    const std::vector<uint8_t> bytes = RandomBytes(300 + 8, 1);
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t length = 0; length <= 300; ++length) {
            const uint8_t* data = bytes.data() + offset;
            ASSERT_EQ(arj::Crc32Of(data, length), ReferenceCrc32(data, length))
                << "offset " << offset << " length " << length;
        }
}

TEST(Crc32Test, MatchesReferenceOnLargeBuffers) {
    const std::vector<uint8_t> bytes = RandomBytes((4u << 20) + 64, 2);
    for (size_t offset : {0, 1, 7, 13}) {
        const size_t length = bytes.size() - 64 + offset % 5;
        EXPECT_EQ(arj::Crc32Of(bytes.data() + offset, length), ReferenceCrc32(bytes.data() + offset, length))
            << "offset " << offset;
    }
    // Constant data (long runs of one byte) as well as random.
    const std::vector<uint8_t> zeros(1u << 20, 0), ones(1u << 20, 0xFF);
    EXPECT_EQ(arj::Crc32Of(zeros.data(), zeros.size()), ReferenceCrc32(zeros.data(), zeros.size()));
    EXPECT_EQ(arj::Crc32Of(ones.data(), ones.size()), ReferenceCrc32(ones.data(), ones.size()));
}

TEST(Crc32Test, UpdatesInPiecesEqualOneUpdate) {
    const std::vector<uint8_t> bytes = RandomBytes(200000, 3);
    const uint32_t whole = ReferenceCrc32(bytes.data(), bytes.size());
    std::mt19937 random(4);
    for (int round = 0; round < 20; ++round) {
        uint32_t crc = 0xFFFFFFFFu;
        size_t done = 0;
        while (done < bytes.size()) {
            size_t piece = std::min<size_t>(bytes.size() - done, random() % (round < 10 ? 40 : 5000));
            crc = arj::UpdateCrc32(crc, bytes.data() + done, piece);
            done += piece;
        }
        EXPECT_EQ(~crc, whole) << "round " << round;
    }
}

// Pieces summed apart, each from 0, and joined in order give the register of
// one update: pieces of odd lengths, an empty one, and one of a whole 1 MB
// segment and more.
TEST(Crc32Test, PiecesSummedApartCombineToOneUpdate) {
    const std::vector<uint8_t> bytes = RandomBytes((3u << 20) + 777, 5);
    const uint32_t whole = ReferenceCrc32(bytes.data(), bytes.size());
    const std::vector<std::vector<size_t>> cuts = {
        {1}, {0, 3, 1, 7}, {15, 16, 17, 255, 256, 257}, {1u << 20, 1u << 20, 1}, {(1u << 20) + 32768, 0, 99999},
    };
    for (const std::vector<size_t>& lengths : cuts) {
        uint32_t crc = 0xFFFFFFFFu;
        size_t done = 0;
        for (size_t i = 0; done < bytes.size(); ++i) {
            const size_t piece = i < lengths.size() ? lengths[i] : bytes.size() - done;
            crc = arj::CombineCrc32(crc, arj::UpdateCrc32(0, bytes.data() + done, piece), piece);
            done += piece;
        }
        EXPECT_EQ(~crc, whole) << "first piece " << lengths[0];
    }
    // Combining with an empty run, or onto a register of 0, changes nothing.
    EXPECT_EQ(arj::CombineCrc32(0x12345678u, 0, 0), 0x12345678u);
    EXPECT_EQ(arj::CombineCrc32(0, 0xCAFEF00Du, 12345), 0xCAFEF00Du);
}

// Every way through a buffer, on the lengths it takes: the table steps any
// length, the foldings whole 16-byte blocks from their minimum on.  The
// lengths cross the foldings' 256-, 64- and 16-byte steps.
TEST(Crc32Test, EachWayMatchesReference) {
    struct Way {
        const char* Name;
        bool Available;
        size_t Minimum;
        size_t Step;
        uint32_t (*Update)(uint32_t, const uint8_t*, size_t);
    };
    const std::vector<Way> ways = {
        {"tables", true, 0, 1, arj::UpdateCrc32Tables},
#if ARJ_CRC32_CLMUL
        {"128-bit folding", arj::CpuHasClmul(), arj::Crc32ClmulMinimum, 16, arj::UpdateCrc32Clmul},
        {"512-bit folding", arj::CpuHasWideClmul(), arj::Crc32WideMinimum, 16, arj::UpdateCrc32WideClmul},
#endif
    };
    const std::vector<uint8_t> bytes = RandomBytes(70000, 5);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        if (!way.Available) continue;
        std::vector<size_t> lengths;
        for (size_t length = way.Minimum; length <= way.Minimum + 1024; length += way.Step) lengths.push_back(length);
        lengths.push_back(65536);
        lengths.push_back(65536 + 256 + 64 + 16);
        for (size_t offset : {0, 3}) {
            for (size_t length : lengths) {
                const uint8_t* data = bytes.data() + offset;
                ASSERT_EQ(~way.Update(0xFFFFFFFFu, data, length), ReferenceCrc32(data, length))
                    << "offset " << offset << " length " << length;
            }
        }
        // A register carried in from earlier data.
        const uint32_t head = arj::UpdateCrc32Tables(0xFFFFFFFFu, bytes.data(), 100);
        const size_t length = way.Minimum + 48 * way.Step;
        EXPECT_EQ(~way.Update(head, bytes.data() + 100, length), ReferenceCrc32(bytes.data(), 100 + length));
    }
}

}  // namespace
