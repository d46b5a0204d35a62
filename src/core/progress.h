// Progress reporting of a file's data transfer, and the chunk readers that
// take in a source file and count it (the encoder's reads through
// ReadCountedChunk, which neither reports nor sets the status, so that it
// can run on any thread).  All work on the transfer record they are given;
// the host's progress callback is the engine's.
#pragma once
#include <cstdint>

#include "core/transfer_state.h"
#include "platform/file_io.h"

namespace arj {

// Tells the host's progress callback, if one is registered, how far the
// transfer is: the percentage BytesDone * 100 / OriginalSize (both halved
// together until the product fits 32 bits) and StepBytes.  An answer of 0
// sets the archive status to StatusCancelled; nothing else is stopped here:
// each caller decides when to look at the status.
//
// When OriginalSize is 0 (or the halving has brought it to 0) no division
// is made and the percentage passed is 0.
void ReportProgress(const TransferState& transfer);
// The same report without the status: the host's answer, true when it said
// go on or no callback is registered.
bool TellProgress(const TransferState& transfer);

// Reads up to size bytes of source into buffer, adds them to the transfer's
// Crc and BytesDone, sets StepBytes to the count and reports progress, also
// for a read of 0 bytes at the end of the file.  Returns the count.  A
// failed read sets StatusFileError and returns 0 without touching the
// counters or reporting.
int32_t ReadSourceChunk(FileHandle source, TransferState& transfer, void* buffer, int32_t size);
// The read and the counting of ReadSourceChunk alone: no report, no status.
// A failed read returns -1 with the counters untouched.
int32_t ReadCountedChunk(FileHandle source, TransferState& transfer, void* buffer, int32_t size);

}  // namespace arj
