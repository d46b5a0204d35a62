// The Huffman stage of the encoder: collects the match finder's literals and
// matches in a block buffer and writes each full buffer as one block of the
// method 1-3 stream: a 16-bit item count, the pre-code, the char/length code
// and the position code as lists of code lengths, then one code per item.
// It is the mirror of the decoder, field for field.
//
// Items are stored in groups of up to eight behind one flag byte (bit 7 for
// the group's first item; a set bit marks a match).  A literal takes one
// byte, a match three: length - 3 and the distance code, high byte first.
// A block is cut only where a new group would start and the buffer has less
// than the 25 bytes of a full group of matches left, so every block but the
// last holds a multiple of eight items.
//
// The recording calls are inline: the match finder calls one per item.
// All state is the stage's own (HuffmanStage), one per encoder.
#pragma once
#include <cstdint>

#include "encode/bit_writer.h"
#include "encode/code_builder.h"
#include "format/stream_format.h"

namespace arj {

constexpr int32_t ItemBufferSize = 40960;
// Room kept for one more group: a flag byte and eight 3-byte matches.
constexpr int32_t ItemGroupReserve = 24;

struct ItemBufferState {
    uint8_t* Data;      // ItemBufferAllocation bytes, zeroed when made
    int32_t Size;       // ItemBufferSize
    uint32_t WritePos;
    uint32_t FlagPos;   // the current group's flag byte
    uint32_t FlagMask;  // 0x80 down to 1; 0 when the next item starts a group
};

// The block replay reads the two bytes after the last item as if it were a
// match: the item buffer is allocated with them (zeroed, like the rest).
constexpr int32_t ItemBufferAllocation = ItemBufferSize + 2;

// The stage's state in one encoder: the item buffer, the counts, the codes
// and the bit writer every block goes through.
struct HuffmanStage {
    ItemBufferState Items;
    // Symbol counts of the current block, with room behind them for the
    // inner tree nodes' sums while a code is built.
    uint16_t CharFreq[2 * CharSymbolCount - 1];
    uint16_t PositionFreq[2 * PositionSymbolCount - 1];
    uint16_t PreCodeFreq[2 * PreCodeSymbolCount - 1];
    uint8_t CharLengths[CharSymbolCount];
    uint16_t CharCodes[CharSymbolCount];
    // First the pre-code, then, once the char lengths are sent, the
    // position code.
    uint8_t SmallLengths[PreCodeSymbolCount];
    uint16_t SmallCodes[PreCodeSymbolCount];
    CodeBuilder Builder;
    BitWriterState Writer;
};

// Lends the stage its buffers, output (OutputBufferSize bytes) to the bit
// writer and items (ItemBufferAllocation bytes, zeroed) to the item buffer,
// and empties the bit writer.
void BindStageBuffers(HuffmanStage& stage, uint8_t* output, uint8_t* items);

// Per entry, after ResetBitWriter on the stage's writer (which binds the
// sink and the transfer record every block is written to and counted in):
// empties the item buffer and the counts.
void StartEncoding(HuffmanStage& stage);
// Per entry, after the last item: sends the last block and writes the rest
// of the output, the final byte completed with zero bits.  Does nothing
// when the bound transfer record has Unpackable set (the entry is about to
// be stored).
void FinishEncoding(HuffmanStage& stage);
// Writes the buffered items as one block and clears the counts.
void SendBlock(HuffmanStage& stage);

// A block in three steps, for items kept elsewhere than the item buffer
// (the counts filled as the recording calls fill them): SendBlockCodes
// builds and sends the codes and returns the number of items, which are
// then sent through a BitRun, each as its char code and its position part
// (for a match; parts.Bits[b] bits of parts.Codes[b] | the distance code's
// low b - 1 bits, b its DistanceBitLength); EndBlock drains the whole bytes
// and clears the counts.
struct PositionPartCodes {
    uint8_t Bits[PositionSymbolCount];
    uint32_t Codes[PositionSymbolCount];
};
uint32_t SendBlockCodes(HuffmanStage& stage, PositionPartCodes& parts);
void EndBlock(HuffmanStage& stage);

// The bit length of a distance code: 0 for 0, else the number of its
// highest set bit plus one.  It is the position symbol.
inline uint32_t DistanceBitLength(uint32_t d) {
    return d == 0 ? 0 : 32 - static_cast<uint32_t>(__builtin_clz(d));
}

// Starts the item's slot: a new group (and first a block, when the buffer
// is full) whenever the last group has eight items.
inline void StartItem(HuffmanStage& stage) {
    ItemBufferState& b = stage.Items;
    b.FlagMask >>= 1;
    if (b.FlagMask == 0) {
        b.FlagMask = 0x80;
        if (b.WritePos >= static_cast<uint32_t>(b.Size - ItemGroupReserve)) {
            SendBlock(stage);
            b.WritePos = 0;
        }
        b.FlagPos = b.WritePos;
        b.Data[b.WritePos++] = 0;
    }
}

inline void RecordLiteral(HuffmanStage& stage, uint8_t byte) {
    StartItem(stage);
    ItemBufferState& b = stage.Items;
    b.Data[b.WritePos++] = byte;
    ++stage.CharFreq[byte];
}

// length 3 to 256, distanceCode the distance minus one (0 to 26,622).
inline void RecordMatch(HuffmanStage& stage, uint32_t length, uint32_t distanceCode) {
    StartItem(stage);
    ItemBufferState& b = stage.Items;
    uint8_t* out = b.Data + b.WritePos;
    out[0] = static_cast<uint8_t>(length - MinMatchLength);
    out[1] = static_cast<uint8_t>(distanceCode >> 8);
    out[2] = static_cast<uint8_t>(distanceCode);
    b.WritePos += 3;
    b.Data[b.FlagPos] = static_cast<uint8_t>(b.Data[b.FlagPos] | b.FlagMask);
    ++stage.CharFreq[length + MatchSymbolBias];
    ++stage.PositionFreq[DistanceBitLength(distanceCode)];
}

}  // namespace arj
