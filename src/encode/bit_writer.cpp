// The bit writer's byte side: the output buffer and its writes.
#include "encode/bit_writer.h"

#include "arjengine.h"

namespace arj {

void EmptyBitWriter(BitWriterState& w) {
    w.Bits = 0;
    w.BitCount = 0;
    w.Fill = 0;
    w.Output = ByteSink{nullptr, nullptr};
    w.Transfer = nullptr;
    w.Failure = 0;
}

void ResetBitWriter(BitWriterState& w, const ByteSink& output, TransferState& transfer) {
    EmptyBitWriter(w);
    w.Output = output;
    w.Transfer = &transfer;
    ClearTransferCounters(&transfer);
    transfer.StepBytes = 0;
}

void FlushOutput(BitWriterState& w) {
    const int32_t count = w.Fill;
    w.Fill = 0;
    if (w.Failure != 0) return;
    const int32_t written = count > 0 ? w.Output.Write(w.Output.Context, w.Buffer, count) : 0;
    TransferState& t = *w.Transfer;
    if (written > 0) {
        // Unsigned, so that the count of an entry near 2 GiB wraps instead of
        // overflowing; Unpackable has been raised long before that.
        t.PackedLeft = static_cast<int32_t>(static_cast<uint32_t>(t.PackedLeft) + static_cast<uint32_t>(written));
    }
    if (t.PackedLeft > t.OriginalSize) t.Unpackable = 1;
    if (written != count) w.Failure = written < 0 ? StatusFileError : StatusWriteShort;
}

void PutByte(BitWriterState& w, uint8_t b) {
    if (w.Fill >= OutputBufferSize) FlushOutput(w);
    w.Buffer[w.Fill++] = b;
}

void DrainBits(BitWriterState& w) {
    while (w.BitCount >= 8) {
        w.BitCount -= 8;
        PutByte(w, static_cast<uint8_t>(w.Bits >> w.BitCount));
    }
}

}  // namespace arj
