// A slow, literal reading of the method 1-3 stream, bit by bit, with
// canonical codes rebuilt from the lengths: a second opinion beside the
// engine's decoder that also keeps the header fields for the tests.
#include <string>

#include "encode_harness.h"

namespace encodetest {
namespace {

// Takes each byte from its top bit down, so Get(3) on 0xA0 gives 5. It keeps a reference, so the
// vector must outlive it.
class BitSource {
public:
    explicit BitSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // Bits past the end read as zero but still advance bit_, so reading a truncated stream leaves
    // Bit() beyond the data. Get(0) returns 0 and moves nothing.
    uint32_t Get(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit_) {
            const size_t byte = bit_ / 8;
            const uint32_t b = byte < bytes_.size() ? (bytes_[byte] >> (7 - bit_ % 8)) & 1u : 0u;
            v = (v << 1) | b;
        }
        return v;
    }
    size_t Bit() const { return bit_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t bit_ = 0;
};

// A canonical code ready for decoding: the symbols sorted by length, then
// by number, and the count of each length.
struct CanonicalCode {
    // Zero or above means the code has this one symbol and no lengths; -1 means Count and Sorted
    // apply.
    int Single = -1;
    uint32_t Count[17] = {};
    std::vector<int> Sorted;
};

CanonicalCode Prepare(const ParsedCode& code) {
    CanonicalCode c;
    c.Single = code.Single;
    for (int len = 1; len <= 16; ++len) {
        for (size_t s = 0; s < code.Lengths.size(); ++s) {
            if (code.Lengths[s] != len) continue;
            ++c.Count[len];
            c.Sorted.push_back(static_cast<int>(s));
        }
    }
    return c;
}

// Decodes one symbol, or -1 when no code matches.
int DecodeSymbol(BitSource& in, const CanonicalCode& code) {
    // A lone symbol takes no bits from the stream.
    if (code.Single >= 0) return code.Single;
    uint32_t value = 0, first = 0, index = 0;
    for (int len = 1; len <= 16; ++len) {
        value = (value << 1) | in.Get(1);
        // first is the lowest code of this length and index its place in Sorted. With lengths 1,
        // 2, 2, the bits 10 fail at length 1, then give value 2, first 2, index 1: symbol 1. A
        // failed test leaves value at or above first + Count, so the subtraction never wraps.
        if (value - first < code.Count[len]) return code.Sorted[index + value - first];
        index += code.Count[len];
        first = (first + code.Count[len]) << 1;
    }
    return -1;
}

// A code of length l covers 2^(16-l) of 65536 slots: lengths 1, 2, 2 add 32768 + 16384 + 16384.
// Both gaps and overlaps are rejected.
bool CodeSpaceFull(const ParsedCode& code) {
    if (code.Single >= 0) return true;
    uint32_t total = 0;
    for (uint8_t l : code.Lengths)
        if (l != 0) total += 1u << (16 - l);
    return total == 1u << 16;
}

std::string ReadSmallCode(BitSource& in, int symbols, int zeroRunIndex, ParsedCode* code) {
    const int n = static_cast<int>(in.Get(5));
    if (n == 0) {
        code->Single = static_cast<int>(in.Get(5));
        return code->Single < symbols ? "" : "single symbol out of range";
    }
    if (n > symbols) return "too many small lengths";
    code->Lengths.assign(static_cast<size_t>(symbols), 0);
    for (int i = 0; i < n;) {
        uint32_t c = in.Get(3);
        // 7 is extended by one for each 1 bit up to a 0, which is consumed too: 111 110 is 9. The
        // zeros past the end of the data also stop this loop.
        if (c == 7)
            while (in.Get(1) == 1) ++c;
        if (c > 16) return "small length above 16";
        code->Lengths[static_cast<size_t>(i++)] = static_cast<uint8_t>(c);
        // After that many lengths, two bits tell how many further lengths stay zero; -1 never
        // matches, which turns this off.
        if (i == zeroRunIndex) i += static_cast<int>(in.Get(2));
    }
    return CodeSpaceFull(*code) ? "" : "small code does not fill the code space";
}

std::string ReadCharCode(BitSource& in, ParsedBlock* block) {
    const int n = static_cast<int>(in.Get(9));
    ParsedCode& code = block->CharCode;
    if (n == 0) {
        code.Single = static_cast<int>(in.Get(9));
        return code.Single < 510 ? "" : "char symbol out of range";
    }
    if (n > 510) return "too many char lengths";
    code.Lengths.assign(510, 0);
    // The pre-code must already be in the block, since it codes these lengths.
    const CanonicalCode preCode = Prepare(block->PreCode);
    for (int i = 0; i < n;) {
        const int c = DecodeSymbol(in, preCode);
        if (c < 0) return "bad pre-code symbol";
        uint32_t extra = 0;
        if (c == 0) {
            ++i;
        } else if (c == 1) {
            extra = in.Get(4);
            // 3 to 18 zeros.
            i += static_cast<int>(extra) + 3;
        } else if (c == 2) {
            extra = in.Get(9);
            // 20 to 531 zeros, hence the check against 510 below.
            i += static_cast<int>(extra) + 20;
        } else {
            // Pre-code symbols end at 18, so the length is at most 16.
            code.Lengths[static_cast<size_t>(i++)] = static_cast<uint8_t>(c - 2);
        }
        block->PreSymbols.emplace_back(c, extra);
        if (i > 510) return "zero run past the char lengths";
    }
    return CodeSpaceFull(code) ? "" : "char code does not fill the code space";
}

}  // namespace

// On an error the items decoded so far are kept. A block with a bad header is not added to Blocks,
// one with a bad item is.
ParsedStream ParseStream(const std::vector<uint8_t>& packed, size_t originalSize) {
    ParsedStream stream;
    BitSource in(packed);
    size_t produced = 0;
    while (produced < originalSize) {
        ParsedBlock block;
        block.Count = in.Get(16);
        stream.Error = ReadSmallCode(in, 19, 3, &block.PreCode);
        if (stream.Error.empty()) stream.Error = ReadCharCode(in, &block);
        block.PositionCodeBit = in.Bit();
        if (stream.Error.empty()) stream.Error = ReadSmallCode(in, 17, -1, &block.PositionCode);
        if (!stream.Error.empty()) break;
        // The 16-bit field cannot hold 65536, so 0 stands for it.
        const uint32_t count = block.Count == 0 ? 65536 : block.Count;
        const CanonicalCode charCode = Prepare(block.CharCode);
        const CanonicalCode positionCode = Prepare(block.PositionCode);
        for (uint32_t k = 0; k < count && produced < originalSize; ++k) {
            const int c = DecodeSymbol(in, charCode);
            if (c < 0) {
                stream.Error = "bad char symbol";
                break;
            }
            if (c < 256) {
                stream.Items.push_back(Lit(static_cast<uint8_t>(c)));
                ++produced;
                continue;
            }
            const int p = DecodeSymbol(in, positionCode);
            if (p < 0) {
                stream.Error = "bad position symbol";
                break;
            }
            // Symbol p gives the top bit and p - 1 raw bits follow: p = 5 covers 16 to 31, p = 1
            // is just 1.
            const uint32_t distanceCode = p == 0 ? 0 : (1u << (p - 1)) + in.Get(p - 1);
            // Symbols 256 to 509 are lengths 3 to 256.
            stream.Items.push_back(Match(static_cast<uint16_t>(c - 253), static_cast<uint16_t>(distanceCode)));
            produced += static_cast<size_t>(c - 253);
        }
        stream.Blocks.push_back(block);
        if (!stream.Error.empty()) break;
    }
    stream.BitsUsed = in.Bit();
    return stream;
}

}  // namespace encodetest
