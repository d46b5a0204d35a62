// The bit writer's byte side: the output buffer and its writes.
#include "encode/bit_writer.h"

#include "core/engine_state.h"

namespace arj {

BitWriterState BitWriter = {0, 0, nullptr, 0, {nullptr, nullptr}, nullptr, 0};

void EmptyBitWriter() {
    BitWriter.Bits = 0;
    BitWriter.BitCount = 0;
    BitWriter.Fill = 0;
    BitWriter.Output = ByteSink{nullptr, nullptr};
    BitWriter.Transfer = nullptr;
    BitWriter.Failure = 0;
}

void ResetBitWriter(const ByteSink& output, TransferState& transfer) {
    EmptyBitWriter();
    BitWriter.Output = output;
    BitWriter.Transfer = &transfer;
    ClearTransferCounters(&transfer);
    transfer.StepBytes = 0;
}

void FlushOutput() {
    const int32_t count = BitWriter.Fill;
    BitWriter.Fill = 0;
    if (BitWriter.Failure != 0) return;
    const ByteSink& sink = BitWriter.Output;
    const int32_t written = count > 0 ? sink.Write(sink.Context, BitWriter.Buffer, count) : 0;
    TransferState& t = *BitWriter.Transfer;
    if (written > 0) {
        // Unsigned, so that the count of an entry near 2 GiB wraps instead of
        // overflowing; Unpackable has been raised long before that.
        t.PackedLeft = static_cast<int32_t>(static_cast<uint32_t>(t.PackedLeft) + static_cast<uint32_t>(written));
    }
    if (t.PackedLeft > t.OriginalSize) t.Unpackable = 1;
    if (written != count) BitWriter.Failure = written < 0 ? StatusFileError : StatusWriteShort;
}

void PutByte(uint8_t b) {
    if (BitWriter.Fill >= OutputBufferSize) FlushOutput();
    BitWriter.Buffer[BitWriter.Fill++] = b;
}

void DrainBits() {
    while (BitWriter.BitCount >= 8) {
        BitWriter.BitCount -= 8;
        PutByte(static_cast<uint8_t>(BitWriter.Bits >> BitWriter.BitCount));
    }
}

}  // namespace arj
