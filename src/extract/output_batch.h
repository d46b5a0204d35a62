// The writes of an entry's output gathered into larger ones.
//
// The decoders hand their output on one window (26,624 bytes) at a time,
// and the stored copy 64 KB at a time, each followed by its progress
// report.  Writing each piece on its own costs a system call per window;
// the batch gathers up to OutputBatchBytes (eight windows) and writes them
// in one call.  The reports still come per window with the same values: a
// window is counted as handed on once it is gathered, and whatever is
// gathered is written before the entry's file is finished or discarded, so
// a file kept after a refused report holds every window reported.  Only a
// failed write differs from writing window by window: the windows gathered
// in front of it were reported before the failure came to light, and a kept
// broken file holds none of them.
#pragma once
#include <cstdint>

#include "core/byte_stream.h"
#include "decode/decoder.h"
#include "platform/file_io.h"

namespace arj {

constexpr int32_t OutputBatchBytes = 8 * DecodeWindowSize;

// One batch per run: the engine extracts one entry at a time on the calling
// thread, and the buffer is the engine's own (static).
class OutputBatch {
public:
    // Starts gathering for target (the output file's sink), with nothing
    // gathered.
    void Begin(ByteSink target);
    // The sink the decoders and the stored copy write through: it gathers,
    // and writes the batch when it is full.  A failed write returns -1, a
    // short one a count below the size asked for; the bytes gathered are
    // then dropped, and so is everything handed on afterwards.
    ByteSink Sink();
    // Writes bytes straight to the file, behind what is gathered: for bytes
    // that lie whole in memory already, which need no copy.  The same
    // results as the sink's.
    int32_t WriteThrough(const uint8_t* data, int32_t size);
    // Writes what is gathered.  StatusOk, or StatusFileError /
    // StatusWriteShort for the write that failed (now or before).
    uint32_t Finish();

private:
    static int32_t Gather(void* batch, const uint8_t* data, int32_t size);
    bool WriteGathered();

    ByteSink Target = {nullptr, nullptr};
    int32_t Length = 0;
    uint32_t Failure = 0;  // the status of a failed write, 0 while none failed
};

}  // namespace arj
