// Static storage of the encoder (encode/): its window and tree arrays.
//
// The decoders keep their own output buffer (decode/window_flush): it is
// larger than this window, and this window's slack must stay zero for the
// encoder, so the two are not shared.  Neither side expects anything of the
// contents when it starts: each writes what it reads, the slack excepted.
#pragma once
#include <cstdint>

#include "format/stream_format.h"

namespace arj {

// The encoder's sliding window: 65,536 bytes of source data, then slack
// that its searches read past the loaded data (the offset probe and the
// word-wide length count reach at most 255 bytes beyond the last position);
// the slack is never written, so it reads as zeros.
constexpr int32_t EncoderWindowData = 65536;
constexpr int32_t EncoderWindowSlack = 512;
constexpr int32_t EncoderWindowSize = EncoderWindowData + EncoderWindowSlack;

alignas(64) extern uint8_t EncoderWindow[EncoderWindowSize];

// The encoder's Huffman tree: entry k holds the two children of inner node
// k.  (The decoders resolve long codes through subtables instead.)
extern uint16_t TreeLeft[TreeNodeCount];
extern uint16_t TreeRight[TreeNodeCount];

}  // namespace arj
