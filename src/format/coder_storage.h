// Static storage shared by the decoders (decode/) and the encoder (encode/).
//
// Extraction and compression never run at the same time (the engine is
// single-threaded and an operation does one or the other), so the large
// window and the tree arrays exist once.  Neither side expects anything of
// their contents when it starts: each writes what it reads.  Declaring them
// here, below both, keeps decode/ and encode/ from including each other.
#pragma once
#include <cstdint>

#include "format/stream_format.h"

namespace arj {

// What the decoders need of the window.  They decode linearly into a window
// of DecodeWindowSize bytes that sits right behind the previous window's
// bytes (the history that matches copy from), so no copy ever wraps:
//   [ history: DecodeWindowSize | window: DecodeWindowSize | slack ]
// The slack takes a match that starts just below the window's end (up to
// MaxMatchLength - 1 bytes past it) and the whole 8-byte words that match
// copies move (up to 7 bytes beyond a match).
constexpr int32_t DecodeCopySlack = 320;
static_assert(DecodeCopySlack >= MaxMatchLength - 1 + 7, "room for the last match and word copies");
constexpr int32_t DecoderWindowNeed = 2 * DecodeWindowSize + DecodeCopySlack;

// The encoder's sliding window: 65,536 bytes of source data, then slack
// that its searches read past the loaded data (the offset probe and the
// word-wide length count reach at most 255 bytes beyond the last position);
// the slack is never written, so it reads as zeros.
constexpr int32_t EncoderWindowData = 65536;
constexpr int32_t EncoderWindowSlack = 512;
constexpr int32_t EncoderWindowSize = EncoderWindowData + EncoderWindowSlack;
static_assert(EncoderWindowSize >= DecoderWindowNeed, "the decoders' window fits the shared one");

alignas(64) extern uint8_t EncoderWindow[EncoderWindowSize];

// The encoder's Huffman tree: entry k holds the two children of inner node
// k.  (The decoders resolve long codes through subtables instead, so they
// leave these to the encoder.)
extern uint16_t TreeLeft[TreeNodeCount];
extern uint16_t TreeRight[TreeNodeCount];

}  // namespace arj
