// The compressed streams of ARJ methods 1 to 4: the numbers the decoders and
// the encoder must agree on, in one place.
//
// Methods 1-3: static-Huffman LZ77.  Blocks; each sends a pre-code, the
// char/length code and the position code as lists of code lengths, then its
// codes.  Method 4: LZ77 with fixed unary-prefixed codes, no tables.
// Neither has an end marker: a decoder stops after the entry's original size.
#pragma once
#include <cstdint>

namespace arj {

// A match reaches back at most this far: the decoders' window.
constexpr int32_t DecodeWindowSize = 26624;
constexpr int32_t MinMatchLength = 3;
constexpr int32_t MaxMatchLength = 256;

// ---- Methods 1-3 --------------------------------------------------------------
constexpr int CharSymbolCount = 510;     // 0..255 literals, 256.. match length + 253
constexpr int PositionSymbolCount = 17;  // bit length of the distance code
constexpr int PreCodeSymbolCount = 19;   // codes the char/length code lengths
constexpr int MaxCodeLength = 16;
constexpr int FirstMatchSymbol = 256;
constexpr int MatchSymbolBias = 253;     // match length = symbol - 253

constexpr int BlockCountBits = 16;       // codes in a block (0 means 65,536)
constexpr int CharCountBits = 9;         // char/length lengths sent
constexpr int SmallCountBits = 5;        // pre-code / position lengths sent
constexpr int PreCodeZeroRunIndex = 3;   // after this many pre-code lengths, 2 bits of zeros
constexpr int SmallLengthPlainBits = 3;  // lengths 0..6; 7 and up: 111, ones, a zero
constexpr int SmallLengthEscape = 7;
// Pre-code symbols 0..2 code runs of zero char lengths; s >= 3 the length s - 2.
constexpr int ZeroRunShortBits = 4, ZeroRunShortBase = 3;
constexpr int ZeroRunLongBits = 9, ZeroRunLongBase = 20;
constexpr int PreCodeLengthBias = 2;

// The encoder's tree nodes: one per symbol and one per inner node.
constexpr int TreeNodeCount = 2 * CharSymbolCount - 1;

static_assert(MaxMatchLength + MatchSymbolBias + 1 == CharSymbolCount && MinMatchLength + MatchSymbolBias == FirstMatchSymbol,
              "the longest match is the last char/length symbol");
static_assert(PreCodeSymbolCount - 1 - PreCodeLengthBias == MaxCodeLength,
              "the pre-code reaches every code length");
static_assert((1 << (PositionSymbolCount - 1)) > DecodeWindowSize,
              "position symbols can name every distance of the window");

// ---- Method 4 ------------------------------------------------------------------
constexpr int FastLengthMaxOnes = 7;      // length code: up to 7 one bits
constexpr int FastPositionMaxOnes = 4;    // position code: up to 4 one bits
constexpr int FastPositionBaseBits = 9;   // position value bits after 0 ones
constexpr int32_t FastMaxPosition =
    (1 << (FastPositionBaseBits + FastPositionMaxOnes)) - 512 +
    (1 << (FastPositionBaseBits + FastPositionMaxOnes)) - 1;
static_assert(FastMaxPosition == 15871, "method 4 reaches 15,872 bytes back");
static_assert(FastMaxPosition < DecodeWindowSize, "every method 4 match lies inside the window");
static_assert((1 << FastLengthMaxOnes) - 1 + (1 << FastLengthMaxOnes) - 1 + 2 == MaxMatchLength,
              "the longest method 4 length code is the longest match");

}  // namespace arj
