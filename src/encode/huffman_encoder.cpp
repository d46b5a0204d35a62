// Block writing: the three code tables as lists of code lengths, then the
// items replayed from the buffer.
#include "encode/huffman_encoder.h"

#include <cstring>

#include "encode/bit_writer.h"
#include "encode/code_builder.h"

namespace arj {

namespace {

// The char lengths that are sent: up to the last non-zero one.
uint32_t SentCharLengths(const HuffmanStage& stage) {
    uint32_t n = CharSymbolCount;
    while (n > 0 && stage.CharLengths[n - 1] == 0) --n;
    return n;
}

// The length of the zero run starting at i (CharLengths[i] is 0), not past
// n.
uint32_t ZeroRunAt(const HuffmanStage& stage, uint32_t i, uint32_t n) {
    uint32_t run = 1;
    while (i + run < n && stage.CharLengths[i + run] == 0) ++run;
    return run;
}

void CountPreCodeFreq(HuffmanStage& stage) {
    uint16_t* const freq = stage.PreCodeFreq;
    for (uint32_t s = 0; s < PreCodeSymbolCount; ++s) freq[s] = 0;
    const uint32_t n = SentCharLengths(stage);
    for (uint32_t i = 0; i < n;) {
        const uint32_t k = stage.CharLengths[i];
        if (k != 0) {
            ++freq[k + PreCodeLengthBias];
            ++i;
            continue;
        }
        const uint32_t run = ZeroRunAt(stage, i, n);
        i += run;
        if (run <= 2) {
            freq[0] = static_cast<uint16_t>(freq[0] + run);
        } else if (run <= 18) {
            ++freq[1];
        } else if (run == 19) {
            ++freq[0];
            ++freq[1];
        } else {
            ++freq[2];
        }
    }
}

inline void SendSmallSymbol(HuffmanStage& stage, uint32_t s) {
    PutBits(stage.Writer, stage.SmallLengths[s], stage.SmallCodes[s]);
}

// The pre-code or position code lengths: a count, then each length in 3
// bits, or for 7 and more as that many minus 4 one bits and a zero.  The
// pre-code (zeroRunIndex 3) sends, after its third length, 2 bits that
// count the zero lengths skipped after it (up to 3, not past index 6).
void WriteSmallCodeLengths(HuffmanStage& stage, uint32_t n, uint32_t countBits, uint32_t zeroRunIndex) {
    const uint8_t* const lengths = stage.SmallLengths;
    BitWriterState& w = stage.Writer;
    while (n > 0 && lengths[n - 1] == 0) --n;
    PutBits(w, countBits, n);
    for (uint32_t i = 0; i < n;) {
        const uint32_t k = lengths[i++];
        if (k < SmallLengthEscape) {
            PutBits(w, SmallLengthPlainBits, k);
        } else {
            PutBits(w, k - 3, (1u << (k - 3)) - 2);
        }
        if (i == zeroRunIndex) {
            while (i < 6 && lengths[i] == 0) ++i;
            PutBits(w, 2, (i - 3) & 3);
        }
    }
}

void WriteCharCodeLengths(HuffmanStage& stage) {
    BitWriterState& w = stage.Writer;
    const uint32_t n = SentCharLengths(stage);
    PutBits(w, CharCountBits, n);
    for (uint32_t i = 0; i < n;) {
        const uint32_t k = stage.CharLengths[i];
        if (k != 0) {
            SendSmallSymbol(stage, k + PreCodeLengthBias);
            ++i;
            continue;
        }
        const uint32_t run = ZeroRunAt(stage, i, n);
        i += run;
        if (run <= 2) {
            for (uint32_t z = 0; z < run; ++z) SendSmallSymbol(stage, 0);
        } else if (run <= 18) {
            SendSmallSymbol(stage, 1);
            PutBits(w, ZeroRunShortBits, run - ZeroRunShortBase);
        } else if (run == 19) {
            // 19 fits neither run code: one single zero, then a run of 18.
            SendSmallSymbol(stage, 0);
            SendSmallSymbol(stage, 1);
            PutBits(w, ZeroRunShortBits, 15);
        } else {
            SendSmallSymbol(stage, 2);
            PutBits(w, ZeroRunLongBits, run - ZeroRunLongBase);
        }
    }
}

// A code of one symbol (or none) is sent as a zero count and the symbol.
void SendSingleSymbolCode(BitWriterState& w, uint32_t countBits, uint32_t symbol) {
    PutBits(w, countBits, 0);
    PutBits(w, countBits, symbol);
}

void ClearCounts(HuffmanStage& stage) {
    std::memset(stage.CharFreq, 0, CharSymbolCount * sizeof stage.CharFreq[0]);
    std::memset(stage.PositionFreq, 0, PositionSymbolCount * sizeof stage.PositionFreq[0]);
}

}  // namespace

void BindStageBuffers(HuffmanStage& stage, uint8_t* output, uint8_t* items) {
    stage.Writer.Buffer = output;
    EmptyBitWriter(stage.Writer);
    stage.Items.Data = items;
    stage.Items.Size = ItemBufferSize;
}

void StartEncoding(HuffmanStage& stage) {
    ItemBufferState& b = stage.Items;
    b.Data[0] = 0;
    b.FlagMask = 0;
    b.WritePos = 0;
    b.FlagPos = 0;
    ClearCounts(stage);
}

uint32_t SendBlockCodes(HuffmanStage& stage, PositionPartCodes& parts) {
    BitWriterState& w = stage.Writer;
    CodeBuilder& builder = stage.Builder;
    const uint32_t root = BuildHuffmanTree(builder, CharSymbolCount, stage.CharFreq, stage.CharLengths, stage.CharCodes);
    // The root's count is the sum of all counts: the number of items.
    const uint32_t size = stage.CharFreq[root];
    PutBits(w, BlockCountBits, size);
    if (root >= static_cast<uint32_t>(CharSymbolCount)) {
        CountPreCodeFreq(stage);
        const uint32_t r =
            BuildHuffmanTree(builder, PreCodeSymbolCount, stage.PreCodeFreq, stage.SmallLengths, stage.SmallCodes);
        if (r >= static_cast<uint32_t>(PreCodeSymbolCount)) {
            WriteSmallCodeLengths(stage, PreCodeSymbolCount, SmallCountBits, PreCodeZeroRunIndex);
        } else {
            SendSingleSymbolCode(w, SmallCountBits, r);
        }
        WriteCharCodeLengths(stage);
    } else {
        SendSingleSymbolCode(w, SmallCountBits, 0);
        SendSingleSymbolCode(w, CharCountBits, root);
    }
    const uint32_t r =
        BuildHuffmanTree(builder, PositionSymbolCount, stage.PositionFreq, stage.SmallLengths, stage.SmallCodes);
    if (r >= static_cast<uint32_t>(PositionSymbolCount)) {
        WriteSmallCodeLengths(stage, PositionSymbolCount, SmallCountBits, 0);
    } else {
        SendSingleSymbolCode(w, SmallCountBits, r);
    }

    for (uint32_t b = 0; b < static_cast<uint32_t>(PositionSymbolCount); ++b) {
        const uint32_t extra = b > 1 ? b - 1 : 0;
        parts.Bits[b] = static_cast<uint8_t>(stage.SmallLengths[b] + extra);
        parts.Codes[b] = static_cast<uint32_t>(stage.SmallCodes[b]) << extra;
    }
    return size;
}

void EndBlock(HuffmanStage& stage) {
    // Whole bytes leave within the block that made them.
    DrainBits(stage.Writer);
    ClearCounts(stage);
}

void SendBlock(HuffmanStage& stage) {
    PositionPartCodes parts;
    const uint32_t size = SendBlockCodes(stage, parts);
    // The items replayed without a branch on their kind: a literal's
    // symbol is its byte, a match's its length code (FirstMatchSymbol
    // onwards), and a literal sends a position part of no bits.  The
    // position part is the position code and the distance's low bits in
    // one call.
    static_assert(FirstMatchSymbol == 256, "a match's symbol is its length byte plus 256");
    // Copied into arrays whose address never leaves here, so that the
    // compiler need not reload them after each store of the BitRun.
    uint8_t positionBits[PositionSymbolCount];
    uint32_t positionCodes[PositionSymbolCount];
    std::memcpy(positionBits, parts.Bits, sizeof positionBits);
    std::memcpy(positionCodes, parts.Codes, sizeof positionCodes);
    const uint8_t* const charLengths = stage.CharLengths;
    const uint16_t* const charCodes = stage.CharCodes;
    const uint8_t* in = stage.Items.Data;
    uint32_t flags = 0;
    BitRun run(stage.Writer);
    for (uint32_t i = 0; i < size; ++i) {
        if ((i & 7) == 0) {
            flags = *in++;
        } else {
            flags <<= 1;
        }
        const uint32_t match = (flags >> 7) & 1;
        const uint32_t all = 0u - match;
        const uint32_t symbol = static_cast<uint32_t>(in[0]) + (match << 8);
        // After a literal these bytes belong to the next items (or to the
        // buffer's spare bytes); the masks drop what they give.
        const uint32_t d = (static_cast<uint32_t>(in[1]) << 8) | in[2];
        const uint32_t b = DistanceBitLength(d);
        const uint32_t lowCount = b > 1 ? b - 1 : 0;
        const uint32_t lowBits = d & ((1u << lowCount) - 1);
        run.PutItem(charLengths[symbol], charCodes[symbol], positionBits[b] & all, positionCodes[b], lowCount,
                    lowBits, all);
        in += 1 + 2 * match;
    }
    run.Commit();
    EndBlock(stage);
}

void FinishEncoding(HuffmanStage& stage) {
    BitWriterState& w = stage.Writer;
    if (w.Transfer->Unpackable == 1) return;
    SendBlock(stage);
    PutBits(w, 7, 0);
    DrainBits(w);
    FlushOutput(w);
    w.Bits = 0;
    w.BitCount = 0;
}

}  // namespace arj
