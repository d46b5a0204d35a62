// The decoder of ARJ method 4 (LZ77 with fixed unary-prefixed codes).
#pragma once

#include "core/byte_stream.h"
#include "core/transfer_state.h"
#include "decode/decoder.h"

namespace arj {

// Decodes one entry; the same contract as DecodeHuffmanEntry
// (huffman_decoder.h), except that method 4 has no tables: the statuses it
// ends with are StatusBadTable for a stream that runs out before
// OriginalSize bytes are decoded, and those of the flush, of a failed
// read and of the observer's answer.  Every position the method can code
// lies inside the window.
uint32_t DecodeFastestEntry(Decoder& d, TransferState& transfer, const ByteSource& input, const DecodeOutput& output,
                            const DecodeObserver& observer);

}  // namespace arj
