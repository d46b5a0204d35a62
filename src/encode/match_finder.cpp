// The match finder's tables, window refills and the engine's instance of
// the search loop.
#include "encode/match_finder.h"

#include "core/progress.h"
#include "encode/huffman_encoder.h"

namespace arj {

uint16_t HeadTable[HashSize];
uint16_t ChainTable[ChainSize];
uint8_t LongChainFlags[HashSize];

namespace {

struct ChainLimits {
    uint32_t First;
    uint32_t AfterMatch;
};
constexpr ChainLimits DepthLimits[4] = {{5, 6}, {5, 16}, {16, 32}, {64, 256}};

// Moves every position down by one slide; those that leave the window
// become 0 (empty).  Written branch-free so that it vectorises.
void ShiftPositions(uint16_t* table, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = table[i];
        table[i] = static_cast<uint16_t>(v > SlideStep ? v - SlideStep : 0);
    }
}

// The Huffman stage as the search loop's sink.
struct HuffmanSink {
    void Literal(uint8_t byte) { RecordLiteral(byte); }
    void Match(uint32_t length, uint32_t distanceCode) { RecordMatch(length, distanceCode); }
};

}  // namespace

MatchFinder MakeMatchFinder(FileHandle source, TransferState& transfer, int32_t method) {
    const ChainLimits& limits = DepthLimits[method >= 1 && method <= 4 ? method - 1 : 0];
    return {source, &transfer, limits.First, limits.AfterMatch};
}

int32_t StartMatchFinder(MatchFinder& finder) {
    std::memset(HeadTable, 0, sizeof HeadTable);
    std::memset(ChainTable, 0, sizeof ChainTable);
    std::memset(LongChainFlags, 0, sizeof LongChainFlags);
    const int32_t loaded = ReadSourceChunk(finder.Source, *finder.Transfer, EncoderWindow, EncoderWindowData);
    // A file shorter than the window: what lies behind it would be left
    // over from an earlier entry or decode.  Searches near the end read
    // those bytes (before cutting their matches to the data), so they are
    // made zero to keep the items a function of the file alone.
    if (loaded < EncoderWindowData) std::memset(EncoderWindow + loaded, 0, static_cast<size_t>(EncoderWindowData - loaded));
    return loaded;
}

int32_t ShiftWindow(MatchFinder& finder) {
    std::memcpy(EncoderWindow, EncoderWindow + SlideStep, SlideStep);
    const int32_t loaded =
        ReadSourceChunk(finder.Source, *finder.Transfer, EncoderWindow + SlideStep, static_cast<int32_t>(SlideStep));
    ShiftPositions(HeadTable, HashSize);
    ShiftPositions(ChainTable, ChainSize);
    return loaded;
}

void EncodeStream(MatchFinder& finder) {
    HuffmanSink sink;
    FindItems(finder, sink);
}

}  // namespace arj
