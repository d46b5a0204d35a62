// The decoders' output buffer and its flush.
//
// Both decoders write straight into one linear buffer:
//   [ history: DecodeWindowSize | DecodeBufferWindows windows | slack ]
// The windows, each DecodeWindowSize bytes, sit right behind the history,
// so a match copy reads its source at out - distance without wrapping.  The
// output is still handed on window by window: when the output position
// reaches the end of the window being filled, that window is flushed as a
// whole (exactly DecodeWindowSize bytes, one write, one progress report)
// and the next window of the buffer begins, carrying the bytes that ran past
// the end.  Only after the last window of the buffer does the buffer slide:
// its last window becomes the history and the carried bytes move to the
// front.  So the output is cut and reported as it would be with a buffer of
// one window, but the slide's copy comes once per DecodeBufferWindows
// windows.  At the end the rest goes as a tail.
//
// The slack takes a match that starts just below a window's end (up to
// MaxMatchLength - 1 bytes past it) and the whole words that match copies
// move beyond a match (CopyMatchOverrun).
//
// The history starts as zeros for every entry: a match that reaches back
// before the entry's first byte (never in a valid stream) copies zeros,
// never bytes of an earlier entry.
//
// The buffer is the decoder's Window (decoder.h), its geometry is given
// there; the flushes hand the bytes to the decoder's output and observer and
// keep its status.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "decode/bit_reader.h"
#include "decode/decoder.h"

namespace arj {

// Prepares the decoder's window for a new entry (zeroes the history) and
// returns the first output position; the first window ends
// DecodeWindowSize bytes on.
uint8_t* StartDecodeWindow(Decoder& d);
inline uint8_t* FirstWindowEnd(uint8_t* start) { return start + DecodeWindowSize; }

enum class FlushKind {
    Full,  // a whole window, from inside the decode loop
    Tail,  // what is left at the end of the entry
};

// Hands count bytes at data on: writes them to the output unless it is none
// (testing) and adds them to the transfer's Crc.  A full flush also adds
// them to BytesDone, sets StepBytes and tells the observer, whose refusal
// becomes the status; the tail neither counts nor tells.
//
// A write that fails sets StatusFileError, one that comes short
// StatusWriteShort; the bytes then go into neither the CRC nor the counts,
// and nothing is told.  When the status is already non-zero (the entry has
// failed) nothing is written or counted.
void FlushWindow(Decoder& d, const uint8_t* data, int32_t count, FlushKind kind);

// The output position and the end of the window being filled.
struct DecodePlace {
    uint8_t* Out;
    uint8_t* WindowEnd;
};

// Called when the output position has reached its window's end: flushes
// the full window that ends there and moves on to the next one (sliding the
// buffer after its last window).  Returns the new place: the output
// position then holds the bytes that ran past the old end (at most
// MaxMatchLength - 1).  Callers stop when the status is non-zero
// afterwards; the place is then returned as it was.
DecodePlace FlushFullWindow(Decoder& d, DecodePlace place);

// A decoder's step at the end of a full window: a window made from bits
// past the data is never handed on (StatusBadTable; a failed read keeps its
// own status), else it is flushed and place moves on to the next window.
// False when the entry has failed.
inline bool PassFullWindow(Decoder& d, const BitCursor& c, DecodePlace& place) {
    if (ReadPastData(d, c) && d.Status == StatusOk) d.Status = StatusBadTable;
    const DecodePlace next = FlushFullWindow(d, place);
    if (d.Status != 0) return false;
    place = next;
    return true;
}

// Flushes what the window ending at windowEnd holds up to out, as the tail.
inline void FlushTailWindow(Decoder& d, const uint8_t* out, const uint8_t* windowEnd) {
    const uint8_t* const start = windowEnd - DecodeWindowSize;
    FlushWindow(d, start, static_cast<int32_t>(out - start), FlushKind::Tail);
}

}  // namespace arj
