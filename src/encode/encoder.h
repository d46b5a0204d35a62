// The encoder as one object: everything one compression of a source file
// with method 1 to 4 works on, so that callers can hold one per thread and
// run compressions side by side.  The bytes go to a sink and every read is
// told to an observer; nothing here touches the engine's status, session or
// callbacks.
#pragma once
#include <cstdint>

#include "core/byte_stream.h"
#include "core/transfer_state.h"
#include "platform/file_io.h"

namespace arj {

// All state of one compression: window, hash tables, item buffer and counts,
// Huffman tree and code tables, the bit writer and its output buffer.  One
// per thread; about half a megabyte.
struct Encoder;
// Null when memory is short (the caller sets StatusNoMemory).
Encoder* CreateEncoder();
// Accepts null.
void DestroyEncoder(Encoder* encoder);

// Told after every read of the source, with the transfer record as
// ReportProgress is told (BytesDone, OriginalSize, StepBytes); returns false
// to stop (a cancel).  A null AfterRead is never called and never stops.
struct ReadObserver {
    bool (*AfterRead)(void* context, const TransferState& transfer);
    void* Context;
};

// Compresses source, from its current position to its end, with method 1 to
// 4 into output: transfer's Crc (from all ones), BytesDone and StepBytes
// count what was read, PackedLeft what was written; Unpackable is raised
// once the output passes transfer.OriginalSize (the caller sets it to the
// file's length, and stores the file instead when it is raised).  Every
// other field of transfer is cleared first.  Returns StatusOk or the
// failure: StatusFileError for a failed read or write, StatusWriteShort for
// a short write, StatusCancelled when the observer said stop; when several
// happen, the latest one.  Nothing here reads or sets the engine's status or
// session.
//
// The order of reads, reports and writes:
// - The source is read in chunks: 65,536 bytes first, then 32,768 bytes
//   each time the search reaches the end of the window, until a read gives
//   less than asked and the search has used it up.  The observer is told
//   after each successful read (also of one that gives 0 bytes at the end);
//   a failed read is not told.
// - Output is written in 16,384-byte pieces whenever the buffer is full
//   when a byte arrives, and once at the end with the rest (a sink that is
//   given 0 bytes is not called).  Bytes are written while Unpackable is
//   raised, too.
// - From the first failure on nothing more is written (the bytes are
//   dropped; PackedLeft and Unpackable stay as they are).  A failure at a
//   refill (a failed read, or the observer's refusal of a read's report,
//   after the first read) ends the coding there: nothing more is read,
//   told or written.  A failure elsewhere (a failed or short write, which
//   happens while the search runs, or the refusal of the first read's
//   report) lets the search go on through the data already in the window;
//   when that data reaches the window's end, the source is read once more
//   there (that read told to the observer when it succeeds), and the coding
//   ends.  After a failed first read nothing more is read or written.
// - With Unpackable raised before the end, the last block and the end of
//   the stream are not written: the caller stores the file instead.
//
// segmented: the long-chain marks of the search are cleared at every
// 1 MB of the file (SegmentSize), which makes the stream that of
// EncodeSegmented (segment_encoder.h) on any number of threads.  The stream
// is valid for every reader either way; without it, it is the classic
// single-search stream.
uint32_t EncodeSource(Encoder& encoder, FileHandle source, int32_t method, TransferState& transfer,
                      const ByteSink& output, const ReadObserver& observer, bool segmented = false);

}  // namespace arj
