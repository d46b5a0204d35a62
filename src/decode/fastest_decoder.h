// The decoder of ARJ method 4 (LZ77 with fixed unary-prefixed codes).
#pragma once

#include "core/transfer_state.h"
#include "decode/window_flush.h"
#include "platform/file_io.h"

namespace arj {

// Decodes one entry; the same contract as DecodeHuffmanEntry
// (huffman_decoder.h), except that method 4 has no tables: the statuses it
// ends with are StatusBadTable for a stream that runs out before
// OriginalSize bytes are decoded, and those of the flush, of a failed
// archive read and of the host's answer.  Every position the method can
// code lies inside the window.
void DecodeFastestEntry(TransferState& transfer, FileHandle input, const DecodeOutput& output);

}  // namespace arj
