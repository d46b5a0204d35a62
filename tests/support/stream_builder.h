// Builds compressed ARJ streams bit by bit for tests: well-formed method 1-3
// and method 4 streams, and streams with exactly the fault a test wants.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace arjtest {

// Bits most significant first, as every ARJ stream sends them.
class BitString {
public:
    // Appends the low n bits of value (n up to 32).
    BitString& Put(uint32_t n, uint32_t value);
    BitString& Ones(uint32_t n);
    // The bytes, the last one completed with zero bits.
    std::vector<uint8_t> Bytes() const;
    size_t BitCount() const { return bits_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bits_ = 0;
};

// The canonical code values of a list of code lengths (length 0: unused):
// by length, then by symbol, shorter codes numerically first.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

// Lengths of a complete code over symbolCount symbols in which exactly the
// given symbols (at least two) occur, as balanced as possible.
std::vector<uint8_t> CompleteLengths(int symbolCount, const std::vector<int>& symbols);

// One code of a method 1-3 block header: either a list of lengths (its size
// is the count sent) or, with Single >= 0, the one-symbol form.
struct CodeSpec {
    std::vector<uint8_t> Lengths;
    int Single = -1;
};

// A complete pre-code that can send every char length: symbols 0..12 take 4
// bits, 13..18 take 5.
CodeSpec DefaultPreCode();

// Method 1-3 stream writer.
class HuffmanStream : public BitString {
public:
    HuffmanStream& Put(uint32_t n, uint32_t value) {
        BitString::Put(n, value);
        return *this;
    }
    HuffmanStream& Ones(uint32_t n) {
        BitString::Ones(n);
        return *this;
    }
    // A block header: the code count (65,536 is sent as 0), the pre-code,
    // the char/length lengths and the position code.  Codes written
    // afterwards use these.
    HuffmanStream& Block(uint32_t codeCount, const CodeSpec& chars, const CodeSpec& positions,
                         const CodeSpec& preCode = DefaultPreCode());
    // The same in parts: the count and the pre-code; the char/length lengths
    // (each sent as one pre-code symbol: no zero runs); the position code.
    HuffmanStream& Header(uint32_t codeCount, const CodeSpec& preCode = DefaultPreCode());
    HuffmanStream& Chars(const CodeSpec& chars);
    HuffmanStream& Positions(const CodeSpec& positions);
    // A code's lengths in the small-code form (count field 5 bits, lengths
    // 0-6 in 3 bits, 7 and up as ones and a zero; after zeroRunIndex
    // lengths, 2 bits of zero run, here always 0).
    HuffmanStream& SmallLengths(const CodeSpec& code, int zeroRunIndex);
    // One pre-code symbol.
    HuffmanStream& PreSymbol(uint32_t symbol);

    HuffmanStream& Literal(uint8_t byte) { return Symbol(byte); }
    HuffmanStream& Symbol(uint32_t charSymbol);
    // A match of length 3..256 reaching distance bytes back (1..65,536).
    HuffmanStream& Match(uint32_t length, uint32_t distance);

private:
    std::vector<uint8_t> preLengths_, charLengths_, positionLengths_;
    std::vector<uint32_t> preCodes_, charCodes_, positionCodes_;
};

// Method 4 stream writer.
class FastStream : public BitString {
public:
    FastStream& Literal(uint8_t byte);
    // A match of length 3..256 reaching distance bytes back (1..15,872).
    FastStream& Match(uint32_t length, uint32_t distance);
};

}  // namespace arjtest
