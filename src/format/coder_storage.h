// The geometry of the encoder's sliding window (encode/), which each
// encoder holds in its own tables.
//
// The decoders keep their own output buffer (decode/window_flush): it is
// larger than this window, and this window's slack must stay zero for the
// encoder, so the two are not shared.
#pragma once
#include <cstdint>

namespace arj {

// The encoder's sliding window: 65,536 bytes of source data, then slack
// that its searches read past the loaded data (the offset probe and the
// word-wide length count reach at most 255 bytes beyond the last position);
// the slack is never written, so it reads as the zeros the window was made
// with.
constexpr int32_t EncoderWindowData = 65536;
constexpr int32_t EncoderWindowSlack = 512;
constexpr int32_t EncoderWindowSize = EncoderWindowData + EncoderWindowSlack;

}  // namespace arj
