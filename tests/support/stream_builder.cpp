/*
 * Writes compressed ARJ streams bit by bit. The Huffman writer sends block headers and keeps the
 * lengths and canonical codes it sent; later symbols and matches are written with these, so a
 * header must come before the data. The fast writer keeps no tables, because its lengths and
 * distances use a unary prefix followed by extra bits.
 */
#include "support/stream_builder.h"

namespace arjtest {

BitString& BitString::Put(uint32_t n, uint32_t value) {
    for (uint32_t i = n; i > 0; --i) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if ((value >> (i - 1)) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
        ++bits_;
    }
    return *this;
}

BitString& BitString::Ones(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Put(1, 1);
    return *this;
}

std::vector<uint8_t> BitString::Bytes() const { return bytes_; }

std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
    std::vector<uint32_t> codes(lengths.size(), 0);
    uint32_t code = 0;
    // Lengths 1, 2, 2 give code 0 to the first symbol; code is then 1, doubled to 2, so the others
    // get binary 10 and 11.
    for (int l = 1; l <= 16; ++l) {
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == l) codes[s] = code++;
        code <<= 1;
    }
    return codes;
}

std::vector<uint8_t> CompleteLengths(int symbolCount, const std::vector<int>& symbols) {
    const int k = static_cast<int>(symbols.size());
    int bits = 1;
    while ((1 << bits) < k) ++bits;
    // Three symbols need bits = 2, which leaves shorter = 1: the lengths are 1, 2, 2 and fill the
    // code exactly.
    int shorter = (1 << bits) - k;  // codes of bits - 1
    std::vector<uint8_t> lengths(static_cast<size_t>(symbolCount), 0);
    for (int s : symbols) lengths[static_cast<size_t>(s)] = static_cast<uint8_t>(shorter-- > 0 ? bits - 1 : bits);
    return lengths;
}

CodeSpec DefaultPreCode() {
    CodeSpec pre;
    for (int s = 0; s < 19; ++s) pre.Lengths.push_back(s < 13 ? 4 : 5);
    return pre;
}

HuffmanStream& HuffmanStream::SmallLengths(const CodeSpec& code, int zeroRunIndex) {
    if (code.Single >= 0) {
        Put(5, 0);
        Put(5, static_cast<uint32_t>(code.Single));
        return *this;
    }
    Put(5, static_cast<uint32_t>(code.Lengths.size()));
    for (size_t i = 0; i < code.Lengths.size(); ++i) {
        const uint32_t l = code.Lengths[i];
        if (l < 7) {
            Put(3, l);
        } else {
            // Length 7 is sent as 1110 and length 8 as 11110.
            Ones(l - 4);
            Put(1, 0);
        }
        // With zeroRunIndex 0 this never matches, so the position code carries no run field.
        if (static_cast<int>(i) + 1 == zeroRunIndex) Put(2, 0);
    }
    return *this;
}

HuffmanStream& HuffmanStream::PreSymbol(uint32_t symbol) {
    return Put(preLengths_[symbol], preCodes_[symbol]);
}

HuffmanStream& HuffmanStream::Block(uint32_t codeCount, const CodeSpec& chars, const CodeSpec& positions,
                                    const CodeSpec& preCode) {
    return Header(codeCount, preCode).Chars(chars).Positions(positions);
}

HuffmanStream& HuffmanStream::Header(uint32_t codeCount, const CodeSpec& preCode) {
    Put(16, codeCount & 0xFFFF);
    SmallLengths(preCode, 3);
    preLengths_ = preCode.Single >= 0 ? std::vector<uint8_t>() : preCode.Lengths;
    preLengths_.resize(19, 0);
    preCodes_ = CanonicalCodes(preLengths_);
    return *this;
}

HuffmanStream& HuffmanStream::Chars(const CodeSpec& chars) {
    if (chars.Single >= 0) {
        Put(9, 0);
        Put(9, static_cast<uint32_t>(chars.Single));
        // The one-symbol form leaves all lengths 0, so later symbols from this code add no bits.
        charLengths_.assign(510, 0);
    } else {
        Put(9, static_cast<uint32_t>(chars.Lengths.size()));
        // Length 0 goes out as symbol 0 and length n as n + 2, so symbols 1 and 2 are not used
        // here.
        for (uint8_t l : chars.Lengths) PreSymbol(l == 0 ? 0 : l + 2u);
        charLengths_ = chars.Lengths;
        charLengths_.resize(510, 0);
    }
    charCodes_ = CanonicalCodes(charLengths_);
    return *this;
}

HuffmanStream& HuffmanStream::Positions(const CodeSpec& positions) {
    SmallLengths(positions, 0);
    positionLengths_ = positions.Single >= 0 ? std::vector<uint8_t>() : positions.Lengths;
    positionLengths_.resize(17, 0);
    positionCodes_ = CanonicalCodes(positionLengths_);
    return *this;
}

HuffmanStream& HuffmanStream::Symbol(uint32_t charSymbol) {
    Put(charLengths_[charSymbol], charCodes_[charSymbol]);
    return *this;
}

HuffmanStream& HuffmanStream::Match(uint32_t length, uint32_t distance) {
    // Length 3 becomes symbol 256, just above the literals, and length 256 becomes 509, the last
    // of 510.
    Symbol(length + 253);
    const uint32_t d = distance - 1;
    // b is the number of significant bits in d. Distance 6 gives d = 5 (binary 101) and b = 3; the
    // top bit is implied, so only the low two bits, 01, follow the code.
    uint32_t b = 0;
    while ((d >> b) != 0) ++b;
    Put(positionLengths_[b], positionCodes_[b]);
    if (b > 1) Put(b - 1, d & ((1u << (b - 1)) - 1));
    return *this;
}

FastStream& FastStream::Literal(uint8_t byte) {
    Put(1, 0);
    Put(8, byte);
    return *this;
}

FastStream& FastStream::Match(uint32_t length, uint32_t distance) {
    const uint32_t l = length - 2;  // 1..254
    // Length 5 gives l = 3 and k = 2: the prefix 110, then 3 - 3 = 0 in two bits. At k = 7 the
    // closing zero is dropped, as no longer prefix exists.
    uint32_t k = 0;
    while (k < 7 && l >= (2u << k) - 1) ++k;  // 2^k - 1 <= l < 2^(k+1) - 1
    Ones(k);
    if (k < 7) Put(1, 0);
    Put(k, l - ((1u << k) - 1));
    const uint32_t p = distance - 1;  // 0..15,871
    // Distance 601 gives p = 600 and m = 1: the prefix 10, then 600 - 512 = 88 in ten bits.
    uint32_t m = 0;
    while (m < 4 && p >= (1u << (10 + m)) - 512) ++m;
    Ones(m);
    if (m < 4) Put(1, 0);
    Put(9 + m, p - ((1u << (9 + m)) - 512));
    return *this;
}

}  // namespace arjtest
