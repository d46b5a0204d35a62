// The decoder as one object: everything the decoding of one entry with
// method 1 to 4 works on (the output window, the input buffer, the Huffman
// tables) and the entry in progress (its transfer record, where its bytes
// come from and go, who is told of progress, and its status).  A caller
// holds one per thread; nothing here reads or sets the engine's status,
// session or callbacks, so the self-extracting stub uses the same object.
//
// The decoders themselves (huffman_decoder.h, fastest_decoder.h) take the
// object and return the entry's status; the pieces they share (bit_reader.h,
// window_flush.h) work on its fields.
#pragma once
#include <cstdint>

#include "core/byte_stream.h"
#include "core/transfer_state.h"
#include "decode/decode_tables.h"
#include "decode/match_copy.h"
#include "format/stream_format.h"

namespace arj {

// The compressed bytes are read into the input buffer this many at a time:
// enough that the reads' own cost stays small beside the decoding.
constexpr int32_t InputBufferSize = 65536;

// The output window: the history, then DecodeBufferWindows windows, then
// slack for the last match of a window and its word copies
// (window_flush.h).
constexpr int32_t DecodeBufferWindows = 8;
constexpr int32_t DecodeCopySlack = 320;
static_assert(DecodeCopySlack >= MaxMatchLength - 1 + 7 && DecodeCopySlack > static_cast<int32_t>(CopyMatchOverrun),
              "room for the last match of a window and its word copies");
constexpr int32_t DecodeBufferSize = (1 + DecodeBufferWindows) * DecodeWindowSize + DecodeCopySlack;

// Where a decoder's bytes go: written to Sink, or nowhere when testing
// (Write false), where they are only counted and checked.
struct DecodeOutput {
    bool Write;
    ByteSink Sink;
};

inline DecodeOutput OutputTo(const ByteSink& sink) { return {true, sink}; }
inline DecodeOutput OutputToFile(FileHandle file) { return {true, SinkToFile(file)}; }
inline DecodeOutput NoDecodeOutput() { return {false, ByteSink{nullptr, nullptr}}; }

// Told after every full window is handed on, with the transfer record as
// ReportProgress is told (BytesDone, OriginalSize, StepBytes).  Returns
// StatusOk to go on, else the status the entry ends with (StatusCancelled
// when the user said stop).  A null AfterWindow is never called and never
// stops.
struct DecodeObserver {
    uint32_t (*AfterWindow)(void* context, const TransferState& transfer);
    void* Context;
};

// Every field is the decoder's own; a zero-filled object (a static one) and
// one made with new are both ready for use.  About 360 KB.
struct Decoder {
    // The entry in progress, set when its decoding starts.
    TransferState* Transfer;  // PackedLeft counts the bytes not yet read
    ByteSource Input;
    DecodeOutput Output;
    DecodeObserver Observer;
    uint32_t Status;    // StatusOk until the entry fails
    uint32_t ZeroBits;  // zero bits fed past the compressed data

    // The compressed bytes: read into InputBuffer, or handed over whole in
    // memory (HeldBytes) for the next entry.
    const uint8_t* HeldBytes;
    int32_t HeldCount;
    alignas(64) uint8_t InputBuffer[InputBufferSize];

    // Methods 1-3: the char/length code, and the pre-code's or (once the
    // char lengths are read) the position code's.
    alignas(64) uint32_t CharTable[CharTableSize];
    alignas(64) uint32_t SmallTable[SmallTableSize];
    // The position code's bases beside SmallTable's entries, and the bases
    // of the matches with their position beside CharTable's main level
    // (decode_tables.h).
    alignas(64) uint32_t PositionBases[SmallTableSize];
    alignas(64) uint32_t MatchBases[1 << CharTableBits];
    uint8_t CharLengths[CharSymbolCount];
    uint8_t SmallLengths[PreCodeSymbolCount];
    // The code being read, as its table build takes it.
    CodeLengthList Lengths;

    // True once the history is known to hold zeros: only the slide writes
    // there, so an entry that never slid leaves it zero and the next one
    // need not clear it.
    bool HistoryZero;
    // The output window.
    alignas(64) uint8_t Window[DecodeBufferSize];
};

// Hands the next entry decoded with d its compressed bytes in memory (count
// bytes at bytes, which stay valid until the entry is decoded): when count
// equals its compressed size the decoder reads them in place and never
// reads its source, with the same bits and the same zeros past them;
// otherwise they are ignored.  Either way the next entry forgets them.
inline void ServeNextEntryFromMemory(Decoder& d, const uint8_t* bytes, int32_t count) {
    d.HeldBytes = bytes;
    d.HeldCount = count;
}

// Sets d up for an entry: its transfer record, its input positioned at the
// first compressed byte, its output and observer; the status StatusOk.
inline void BeginEntry(Decoder& d, TransferState& transfer, const ByteSource& input, const DecodeOutput& output,
                       const DecodeObserver& observer) {
    d.Transfer = &transfer;
    d.Input = input;
    d.Output = output;
    d.Observer = observer;
    d.Status = 0;
}

}  // namespace arj
