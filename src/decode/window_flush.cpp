// The decode buffer's flush and slide.
#include "decode/window_flush.h"

#include <cstring>

#include "core/progress.h"
#include "core/engine_state.h"
#include "platform/crc32.h"

namespace arj {

namespace {

// The decoders' own buffer: the encoder's window is smaller than the
// decoders' linear buffer, and the encoder relies on its window's slack
// staying zero, so the two do not share storage.
alignas(64) uint8_t DecodeBuffer[DecodeBufferSize];

uint8_t* const BufferStart = DecodeBuffer + DecodeWindowSize;
uint8_t* const LastWindowEnd = BufferStart + DecodeBufferWindows * DecodeWindowSize;

// Only the slide writes into the history (the decoders write from
// BufferStart on), so an entry that never slid leaves it zero and the next
// one need not clear it: most entries are shorter than the buffer.
bool HistoryWritten = false;

}  // namespace

uint8_t* StartDecodeWindow() {
    if (HistoryWritten) std::memset(DecodeBuffer, 0, DecodeWindowSize);
    HistoryWritten = false;
    return BufferStart;
}

void FlushWindow(TransferState& t, const DecodeOutput& output, const uint8_t* data, int32_t count, FlushKind kind) {
    if (Status() != 0 || count <= 0) return;
    if (output.Write) {
        const int32_t written = WriteBytes(data, count, output.File);
        if (written != count) {
            SetStatus(written < 0 ? StatusFileError : StatusWriteShort);
            return;
        }
    }
    t.Crc = UpdateCrc32(t.Crc, data, static_cast<size_t>(count));
    if (kind == FlushKind::Full) {
        // Wrapping: the last match of an entry just below 2 GiB may carry the
        // count past the 32-bit range.
        t.BytesDone = static_cast<int32_t>(static_cast<uint32_t>(t.BytesDone) + static_cast<uint32_t>(count));
        t.StepBytes = count;
        ReportProgress(t);
    }
}

DecodePlace FlushFullWindow(TransferState& t, const DecodeOutput& output, DecodePlace place) {
    FlushWindow(t, output, place.WindowEnd - DecodeWindowSize, DecodeWindowSize, FlushKind::Full);
    if (Status() != 0) return place;
    if (place.WindowEnd != LastWindowEnd) return {place.Out, place.WindowEnd + DecodeWindowSize};
    // The last window becomes the history; the bytes past it follow.
    const uint8_t* const last = LastWindowEnd - DecodeWindowSize;
    std::memmove(DecodeBuffer, last, static_cast<size_t>(place.Out - last));
    HistoryWritten = true;
    return {place.Out - DecodeBufferWindows * DecodeWindowSize, FirstWindowEnd(BufferStart)};
}

}  // namespace arj
