// The decoder of ARJ methods 1, 2 and 3 (static-Huffman LZ77; the three
// share one stream format).
#pragma once

#include "core/transfer_state.h"
#include "decode/window_flush.h"
#include "platform/file_io.h"

namespace arj {

// Decodes one entry from input, positioned at the entry's first compressed
// byte, into output.  Expects transfer prepared by the caller (Crc all ones,
// BytesDone 0, OriginalSize, PackedLeft = the compressed size) and the
// archive status StatusOk.
//
// Produces the decoded bytes through FlushWindow (window_flush.h): written
// to the output file unless testing, the transfer's Crc advanced over them,
// BytesDone and a progress report per full window.  An OriginalSize of 0 or less decodes
// nothing.  Decoding stops after OriginalSize bytes (the last match is
// still copied whole).  The stream must hold every bit the decoding takes:
// one that runs out first (its compressed size used up, or the archive
// ended) fails, at the latest one window after the point where it ran out,
// and nothing decoded from beyond it is written.
//
// On failure the archive status is non-zero and the bytes still in the
// window are dropped:
//   StatusBadTable   the stream breaks the format: a code-length list
//                    longer than its alphabet, a length above 16, a zero
//                    run past the 510 char lengths, lengths that do not fill
//                    the code space exactly, a symbol of a code that has
//                    none in its alphabet, a match reaching further back
//                    than the 26,624-byte window; or the stream running
//                    out before OriginalSize bytes are decoded;
//   StatusFileError  the archive could not be read, or a write failed;
//   StatusWriteShort a write came short;
//   StatusCancelled  the host answered 0 to a progress report.
// The caller then discards the output; otherwise it checks the CRC.
void DecodeHuffmanEntry(TransferState& transfer, FileHandle input, const DecodeOutput& output);

}  // namespace arj
