// Segmented compression of one file on several threads.
//
// The stream is that of EncodeSource with segmented set (the long-chain
// marks cleared at every 1 MB of the file), byte for byte, whatever the
// number of threads: the file is searched in 1 MB pieces side by side
// (segment_work.h), their items joined in order, the blocks cut in one pass
// over the items as the item buffer cuts them, coded side by side and their
// bits joined.
//
// Everything the caller sees happens on the calling thread and in the order
// one thread gives: the source is read there, 65,536 bytes first and then
// 32,768 at a time until a read gives less, each read counted in transfer
// (BytesDone, StepBytes) and told to the observer before the next (Crc is
// summed by the workers piece by piece and combined in order, so midway it
// stands behind the reads; its value at the end is the same).  The output
// is written by a worker (one at a time, the blocks in order, their bits
// joined there), in the 16,384-byte pieces EncodeSource writes and with the
// same writes; the calling thread takes in at its next hand-off what was
// written (PackedLeft), a failed or short write and the output passing the
// file's length (Unpackable), and writes the stream's last piece itself
// once every block is written.  Reads run ahead of the writes (up to the
// pieces in flight), so a failed or short write ends the coding with more
// reads told than one thread would have made, after the same writes; a
// failed read, or the observer's refusal, ends it after the same reads and
// reports as one thread (the refusal of the first report lets one more read
// be made and told, as there).  On any failure the workers, the writer
// among them, stop and their work is dropped, blocks not yet written too.
// Once Unpackable is raised the writer has stopped where one thread stops
// writing, and the rest of the file is only read and told (the caller
// stores the file).  Whatever the ending, no worker writes after the call
// returns, so the caller may seek the output and write over it.
//
// Memory in flight: threads + 6 pieces, each 1 MB + 32 KB of data and 4
// bytes per item found (at most one per byte; about one per four bytes of
// text; twice that while a piece's two entries have not met), 64 + 4 per
// thread block slots, each keeping the buffer of the last block's bits
// coded there (64 KB, more for a block that codes larger; a coded block
// waits in its slot until the writer has written it, so writing from a
// worker adds no memory beyond the one 16 KB output buffer), and two encoders
// per thread (about 1 MB).  The workers map the pieces' pages before their
// first read; once the reads have ended each piece is freed as soon as its
// blocks are written.
#pragma once
#include <cstdint>

#include "encode/encoder.h"

namespace arj {

// Compresses source like EncodeSource(encoder, ..., segmented true), the
// same stream and result, on up to threads worker threads besides the
// calling one.  A file of at most one piece, threads below 2, or workers or
// memory that cannot be had at the start: the calling thread does it all
// with encoder.  Returns StatusOk or the failure (StatusNoMemory when memory
// ran out on the way).
uint32_t EncodeSegmented(Encoder& encoder, FileHandle source, int32_t method, TransferState& transfer,
                         const ByteSink& output, const ReadObserver& observer, int32_t threads);

}  // namespace arj
