// The decode window's flush and slide.
#include "decode/window_flush.h"

#include <cstring>

#include "core/progress.h"
#include "core/engine_state.h"
#include "platform/crc32.h"

namespace arj {

uint8_t* StartDecodeWindow() {
    std::memset(EncoderWindow, 0, DecodeWindowSize);
    return DecodeWindowStart();
}

void FlushWindow(TransferState& t, const DecodeOutput& output, int32_t count, FlushKind kind) {
    if (Status() != 0 || count <= 0) return;
    const uint8_t* data = DecodeWindowStart();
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

uint8_t* SlideDecodeWindow(uint8_t* out) {
    const size_t kept = static_cast<size_t>(out - DecodeWindowStart());
    std::memmove(EncoderWindow, DecodeWindowStart(), kept);
    return out - DecodeWindowSize;
}

}  // namespace arj
