// The decoders' output window and its flush.
//
// Both decoders write straight into the window (see coder_storage.h for the
// layout): the window proper starts DecodeWindowSize bytes into the shared
// storage, behind the bytes of the previous window, so a match copy reads
// its source at out - distance without wrapping.  When the window is full
// it is flushed as a whole (exactly DecodeWindowSize bytes, one write), and
// SlideDecodeWindow moves it into the history and carries the bytes that
// ran past its end to the front.  At the end the rest goes as a tail.
//
// The history starts as zeros for every entry: a match that reaches back
// before the entry's first byte (never in a valid stream) copies zeros,
// never bytes of an earlier entry or of the encoder's data.
#pragma once
#include <cstdint>

#include "core/transfer_state.h"
#include "format/coder_storage.h"
#include "platform/file_io.h"

namespace arj {

// Where a decoder's bytes go: written to File, or nowhere when testing
// (Write false), where they are only counted and checked.
struct DecodeOutput {
    bool Write;
    FileHandle File;
};

inline DecodeOutput OutputToFile(FileHandle file) { return {true, file}; }
inline DecodeOutput NoDecodeOutput() { return {false, InvalidHandle}; }

// The first byte of the window proper.
inline uint8_t* DecodeWindowStart() { return EncoderWindow + DecodeWindowSize; }
inline uint8_t* DecodeWindowEnd() { return EncoderWindow + 2 * DecodeWindowSize; }

// Prepares the window for a new entry (zeroes the history) and returns the
// first output position.
uint8_t* StartDecodeWindow();

enum class FlushKind {
    Full,  // a whole window, from inside the decode loop
    Tail,  // what is left at the end of the entry
};

// Hands the first count bytes of the window on: writes them to the output
// unless it is none (testing) and adds them to the transfer's Crc.  A full
// flush also adds them to BytesDone, sets StepBytes and reports progress;
// the tail neither counts nor reports.
//
// A write that fails sets StatusFileError, one that comes short
// StatusWriteShort; the bytes then go into neither the CRC nor the counts,
// and nothing is reported.  When the archive status is already non-zero
// (the entry has failed) nothing is written or counted.  Callers stop when
// the status is non-zero after a full flush.
void FlushWindow(TransferState& transfer, const DecodeOutput& output, int32_t count, FlushKind kind);

// After a full flush: moves the flushed window into the history and the
// bytes past its end (out - DecodeWindowEnd(), at most MaxMatchLength - 1)
// to the front of the window.  Returns the new output position.
uint8_t* SlideDecodeWindow(uint8_t* out);

}  // namespace arj
