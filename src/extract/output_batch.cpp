// Gathering the output's writes.
#include "extract/output_batch.h"

#include <cstring>

#include "arjengine.h"

namespace arj {

namespace {

// Collects output pieces in one static buffer and passes them to the target in order, so two
// batches must not gather at once. Begin sets the target first; Finish must come last to send a
// partly filled buffer.
uint8_t BatchBuffer[OutputBatchBytes];

}  // namespace

void OutputBatch::Begin(ByteSink target) {
    Target = target;
    Length = 0;
    Failure = 0;
}

ByteSink OutputBatch::Sink() { return ByteSink{Gather, this}; }

bool OutputBatch::WriteGathered() {
    if (Length == 0) return true;
    const int32_t written = Target.Write(Target.Context, BatchBuffer, Length);
    if (written != Length) Failure = written < 0 ? StatusFileError : StatusWriteShort;
    Length = 0;
    return Failure == 0;
}

int32_t OutputBatch::WriteThrough(const uint8_t* data, int32_t size) {
    // Failure is tested first because WriteGathered returns true for an empty batch even after an
    // earlier failure; gathered bytes go out before data to keep the file's order.
    if (Failure != 0 || !WriteGathered()) return Failure == StatusFileError ? -1 : 0;
    const int32_t written = Target.Write(Target.Context, data, size);
    if (written != size) Failure = written < 0 ? StatusFileError : StatusWriteShort;
    return written;
}

int32_t OutputBatch::Gather(void* context, const uint8_t* data, int32_t size) {
    OutputBatch& batch = *static_cast<OutputBatch*>(context);
    if (batch.Failure != 0) return batch.Failure == StatusFileError ? -1 : 0;
    if (size <= 0) return size < 0 ? -1 : 0;
    // With 200,000 of 212,992 bytes gathered, a piece of 12,992 still fits and waits; one of
    // 12,993 sends the batch first.
    if (batch.Length + size > OutputBatchBytes) {
        if (!batch.WriteGathered()) return batch.Failure == StatusFileError ? -1 : 0;
        // A piece as large as the batch goes out as it is.
        if (size >= OutputBatchBytes) return batch.WriteThrough(data, size);
    }
    std::memcpy(BatchBuffer + batch.Length, data, static_cast<size_t>(size));
    batch.Length += size;
    return size;
}

uint32_t OutputBatch::Finish() {
    if (Failure == 0) WriteGathered();
    return Failure;
}

}  // namespace arj
