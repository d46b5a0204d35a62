// The decoder of ARJ methods 1, 2 and 3 (static-Huffman LZ77; the three
// share one stream format).
#pragma once

#include "core/byte_stream.h"
#include "core/transfer_state.h"
#include "decode/decoder.h"

namespace arj {

// Decodes one entry with decoder d from input, positioned at the entry's
// first compressed byte (or from the bytes ServeNextEntryFromMemory handed
// over), into output.  Expects transfer prepared by the caller (Crc all
// ones, BytesDone 0, OriginalSize, PackedLeft = the compressed size).
//
// Produces the decoded bytes through FlushWindow (window_flush.h): written
// to the output unless testing, the transfer's Crc advanced over them,
// BytesDone and a word to the observer per full window.  An OriginalSize of 0 or less decodes
// nothing.  Decoding stops after OriginalSize bytes (the last match is
// still copied whole).  The stream must hold every bit the decoding takes:
// one that runs out first (its compressed size used up, or the archive
// ended) fails, at the latest one window after the point where it ran out,
// and nothing decoded from beyond it is written.
//
// Returns StatusOk or the failure; the bytes still in the window are then
// dropped:
//   StatusBadTable   the stream breaks the format: a code-length list
//                    longer than its alphabet, a length above 16, a zero
//                    run past the 510 char lengths, lengths that do not fill
//                    the code space exactly, a symbol of a code that has
//                    none in its alphabet, a match reaching further back
//                    than the 26,624-byte window; or the stream running
//                    out before OriginalSize bytes are decoded;
//   StatusFileError  the input could not be read, or a write failed;
//   StatusWriteShort a write came short;
//   any other        the observer's answer to a full window.
// The caller then discards the output; otherwise it checks the CRC.
uint32_t DecodeHuffmanEntry(Decoder& d, TransferState& transfer, const ByteSource& input, const DecodeOutput& output,
                            const DecodeObserver& observer);

}  // namespace arj
