// The decode buffer's flush and slide.
#include "decode/window_flush.h"

#include <cstring>

#include "arjengine.h"
#include "platform/crc32.h"

namespace arj {

namespace {

inline uint8_t* BufferStart(Decoder& d) { return d.Window + DecodeWindowSize; }
inline uint8_t* LastWindowEnd(Decoder& d) { return BufferStart(d) + DecodeBufferWindows * DecodeWindowSize; }

}  // namespace

uint8_t* StartDecodeWindow(Decoder& d) {
    if (!d.HistoryZero) std::memset(d.Window, 0, DecodeWindowSize);
    d.HistoryZero = true;
    return BufferStart(d);
}

void FlushWindow(Decoder& d, const uint8_t* data, int32_t count, FlushKind kind) {
    if (d.Status != 0 || count <= 0) return;
    if (d.Output.Write) {
        const int32_t written = d.Output.Sink.Write(d.Output.Sink.Context, data, count);
        if (written != count) {
            d.Status = written < 0 ? StatusFileError : StatusWriteShort;
            return;
        }
    }
    TransferState& t = *d.Transfer;
    t.Crc = UpdateCrc32(t.Crc, data, static_cast<size_t>(count));
    if (kind == FlushKind::Full) {
        // Wrapping: the last match of an entry just below 2 GiB may carry the
        // count past the 32-bit range.
        t.BytesDone = static_cast<int32_t>(static_cast<uint32_t>(t.BytesDone) + static_cast<uint32_t>(count));
        t.StepBytes = count;
        if (d.Observer.AfterWindow != nullptr) d.Status = d.Observer.AfterWindow(d.Observer.Context, t);
    }
}

DecodePlace FlushFullWindow(Decoder& d, DecodePlace place) {
    FlushWindow(d, place.WindowEnd - DecodeWindowSize, DecodeWindowSize, FlushKind::Full);
    if (d.Status != 0) return place;
    if (place.WindowEnd != LastWindowEnd(d)) return {place.Out, place.WindowEnd + DecodeWindowSize};
    // The last window becomes the history; the bytes past it follow.
    const uint8_t* const last = LastWindowEnd(d) - DecodeWindowSize;
    std::memmove(d.Window, last, static_cast<size_t>(place.Out - last));
    d.HistoryZero = false;
    return {place.Out - DecodeBufferWindows * DecodeWindowSize, FirstWindowEnd(BufferStart(d))};
}

}  // namespace arj
