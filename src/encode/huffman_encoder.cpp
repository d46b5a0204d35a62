// Block writing: the three code tables as lists of code lengths, then the
// items replayed from the buffer.
#include "encode/huffman_encoder.h"

#include <cstring>

#include "encode/bit_writer.h"
#include "encode/code_builder.h"

namespace arj {

ItemBufferState ItemBuffer;
uint16_t CharFreq[2 * CharSymbolCount - 1];
uint16_t PositionFreq[2 * PositionSymbolCount - 1];

namespace {

uint16_t PreCodeFreq[2 * PreCodeSymbolCount - 1];
uint8_t EncCharLengths[CharSymbolCount];
uint16_t EncCharCodes[CharSymbolCount];
// First the pre-code, then, once the char lengths are sent, the position code.
uint8_t EncSmallLengths[PreCodeSymbolCount];
uint16_t EncSmallCodes[PreCodeSymbolCount];

// The char lengths that are sent: up to the last non-zero one.
uint32_t SentCharLengths() {
    uint32_t n = CharSymbolCount;
    while (n > 0 && EncCharLengths[n - 1] == 0) --n;
    return n;
}

// The length of the zero run starting at i (EncCharLengths[i] is 0), not
// past n.
uint32_t ZeroRunAt(uint32_t i, uint32_t n) {
    uint32_t run = 1;
    while (i + run < n && EncCharLengths[i + run] == 0) ++run;
    return run;
}

void CountPreCodeFreq() {
    for (uint32_t s = 0; s < PreCodeSymbolCount; ++s) PreCodeFreq[s] = 0;
    const uint32_t n = SentCharLengths();
    for (uint32_t i = 0; i < n;) {
        const uint32_t k = EncCharLengths[i];
        if (k != 0) {
            ++PreCodeFreq[k + PreCodeLengthBias];
            ++i;
            continue;
        }
        const uint32_t run = ZeroRunAt(i, n);
        i += run;
        if (run <= 2) {
            PreCodeFreq[0] = static_cast<uint16_t>(PreCodeFreq[0] + run);
        } else if (run <= 18) {
            ++PreCodeFreq[1];
        } else if (run == 19) {
            ++PreCodeFreq[0];
            ++PreCodeFreq[1];
        } else {
            ++PreCodeFreq[2];
        }
    }
}

inline void SendSmallSymbol(uint32_t s) { PutBits(EncSmallLengths[s], EncSmallCodes[s]); }

// The pre-code or position code lengths: a count, then each length in 3
// bits, or for 7 and more as that many minus 4 one bits and a zero.  The
// pre-code (zeroRunIndex 3) sends, after its third length, 2 bits that
// count the zero lengths skipped after it (up to 3, not past index 6).
void WriteSmallCodeLengths(uint32_t n, uint32_t countBits, uint32_t zeroRunIndex) {
    while (n > 0 && EncSmallLengths[n - 1] == 0) --n;
    PutBits(countBits, n);
    for (uint32_t i = 0; i < n;) {
        const uint32_t k = EncSmallLengths[i++];
        if (k < SmallLengthEscape) {
            PutBits(SmallLengthPlainBits, k);
        } else {
            PutBits(k - 3, (1u << (k - 3)) - 2);
        }
        if (i == zeroRunIndex) {
            while (i < 6 && EncSmallLengths[i] == 0) ++i;
            PutBits(2, (i - 3) & 3);
        }
    }
}

void WriteCharCodeLengths() {
    const uint32_t n = SentCharLengths();
    PutBits(CharCountBits, n);
    for (uint32_t i = 0; i < n;) {
        const uint32_t k = EncCharLengths[i];
        if (k != 0) {
            SendSmallSymbol(k + PreCodeLengthBias);
            ++i;
            continue;
        }
        const uint32_t run = ZeroRunAt(i, n);
        i += run;
        if (run <= 2) {
            for (uint32_t z = 0; z < run; ++z) SendSmallSymbol(0);
        } else if (run <= 18) {
            SendSmallSymbol(1);
            PutBits(ZeroRunShortBits, run - ZeroRunShortBase);
        } else if (run == 19) {
            // 19 fits neither run code: one single zero, then a run of 18.
            SendSmallSymbol(0);
            SendSmallSymbol(1);
            PutBits(ZeroRunShortBits, 15);
        } else {
            SendSmallSymbol(2);
            PutBits(ZeroRunLongBits, run - ZeroRunLongBase);
        }
    }
}

// A code of one symbol (or none) is sent as a zero count and the symbol.
void SendSingleSymbolCode(uint32_t countBits, uint32_t symbol) {
    PutBits(countBits, 0);
    PutBits(countBits, symbol);
}

void ClearCounts() {
    std::memset(CharFreq, 0, CharSymbolCount * sizeof CharFreq[0]);
    std::memset(PositionFreq, 0, PositionSymbolCount * sizeof PositionFreq[0]);
}

}  // namespace

void BindEncoderBuffers(uint8_t* output, uint8_t* items) {
    BitWriter.Buffer = output;
    EmptyBitWriter();
    ItemBuffer.Data = items;
    ItemBuffer.Size = items != nullptr ? ItemBufferSize : 0;
}

void StartEncoding() {
    ItemBuffer.Data[0] = 0;
    ItemBuffer.FlagMask = 0;
    ItemBuffer.WritePos = 0;
    ItemBuffer.FlagPos = 0;
    ClearCounts();
}

void SendBlock() {
    const uint32_t root = BuildHuffmanTree(CharSymbolCount, CharFreq, EncCharLengths, EncCharCodes);
    // The root's count is the sum of all counts: the number of items.
    const uint32_t size = CharFreq[root];
    PutBits(BlockCountBits, size);
    if (root >= static_cast<uint32_t>(CharSymbolCount)) {
        CountPreCodeFreq();
        const uint32_t r = BuildHuffmanTree(PreCodeSymbolCount, PreCodeFreq, EncSmallLengths, EncSmallCodes);
        if (r >= static_cast<uint32_t>(PreCodeSymbolCount)) {
            WriteSmallCodeLengths(PreCodeSymbolCount, SmallCountBits, PreCodeZeroRunIndex);
        } else {
            SendSingleSymbolCode(SmallCountBits, r);
        }
        WriteCharCodeLengths();
    } else {
        SendSingleSymbolCode(SmallCountBits, 0);
        SendSingleSymbolCode(CharCountBits, root);
    }
    const uint32_t r = BuildHuffmanTree(PositionSymbolCount, PositionFreq, EncSmallLengths, EncSmallCodes);
    if (r >= static_cast<uint32_t>(PositionSymbolCount)) {
        WriteSmallCodeLengths(PositionSymbolCount, SmallCountBits, 0);
    } else {
        SendSingleSymbolCode(SmallCountBits, r);
    }

    // The items replayed without a branch on their kind: a literal's
    // symbol is its byte, a match's its length code (FirstMatchSymbol
    // onwards), and a literal sends a position part of no bits.  The
    // position part is the position code and the distance's low bits in
    // one call.
    static_assert(FirstMatchSymbol == 256, "a match's symbol is its length byte plus 256");
    uint8_t positionBits[PositionSymbolCount];
    uint32_t positionCodes[PositionSymbolCount];
    for (uint32_t b = 0; b < static_cast<uint32_t>(PositionSymbolCount); ++b) {
        const uint32_t extra = b > 1 ? b - 1 : 0;
        positionBits[b] = static_cast<uint8_t>(EncSmallLengths[b] + extra);
        positionCodes[b] = static_cast<uint32_t>(EncSmallCodes[b]) << extra;
    }
    const uint8_t* in = ItemBuffer.Data;
    uint32_t flags = 0;
    BitRun run;
    for (uint32_t i = 0; i < size; ++i) {
        if ((i & 7) == 0) {
            flags = *in++;
        } else {
            flags <<= 1;
        }
        const uint32_t match = (flags >> 7) & 1;
        const uint32_t all = 0u - match;
        const uint32_t symbol = static_cast<uint32_t>(in[0]) + (match << 8);
        run.Put(EncCharLengths[symbol], EncCharCodes[symbol]);
        // After a literal these bytes belong to the next items (or to the
        // buffer's spare bytes); the masks drop what they give.
        const uint32_t d = (static_cast<uint32_t>(in[1]) << 8) | in[2];
        const uint32_t b = DistanceBitLength(d);
        const uint32_t lowBits = d & ((1u << (b > 1 ? b - 1 : 0)) - 1);
        run.Put(positionBits[b] & all, (positionCodes[b] | lowBits) & all);
        run.Flush();
        in += 1 + 2 * match;
    }
    run.Commit();
    // Whole bytes leave within the block that made them.
    DrainBits();
    ClearCounts();
}

void FinishEncoding() {
    if (BitWriter.Transfer->Unpackable == 1) return;
    SendBlock();
    PutBits(7, 0);
    DrainBits();
    FlushOutput();
    BitWriter.Bits = 0;
    BitWriter.BitCount = 0;
}

}  // namespace arj
