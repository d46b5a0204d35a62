// The match finder's tables, window refills and the engine's instance of
// the search loop.
#include "encode/match_finder.h"

#include "arjengine.h"
#include "core/progress.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

namespace arj {

void ShiftPositionsWordwise(uint16_t* table, uint32_t count) {
    // Two entries per 32-bit word: an entry keeps its low 15 bits when its
    // top bit is set (it is SlideStep or more; SlideStep itself gives 0),
    // else it becomes 0.
    for (uint32_t i = 0; i < count; i += 2) {
        uint32_t pair;
        std::memcpy(&pair, table + i, sizeof pair);
        const uint32_t keep = ((pair >> 15) & 0x00010001u) * 0x7FFFu;
        pair &= keep;
        std::memcpy(table + i, &pair, sizeof pair);
    }
}

namespace {

struct ChainLimits {
    uint32_t First;
    uint32_t AfterMatch;
};
constexpr ChainLimits DepthLimits[4] = {{5, 6}, {5, 16}, {16, 32}, {64, 256}};

// The vector loops below need SSE2.  A 64-bit build always has it; the
// i386 builds (the Windows DLL among them) target processors without it, so
// there the loops are compiled for SSE2 alone and taken after a processor
// check, with the plain loops as the fallback.
#if defined(__SSE2__)
#define ARJ_WINDOW_SSE2 1
#define ARJ_WINDOW_SSE2_TARGET
#elif defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
#define ARJ_WINDOW_SSE2 1
// The 32-bit Windows ABI only promises a 4-byte aligned stack; vector spills
// need 16.
#define ARJ_WINDOW_SSE2_TARGET __attribute__((target("sse2"), force_align_arg_pointer))
#else
#define ARJ_WINDOW_SSE2 0
#endif

#if ARJ_WINDOW_SSE2
bool WindowHasSse2() {
#if defined(__SSE2__)
    return true;
#else
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
        return (edx & (1u << 26)) != 0;
    }();
    return has;
#endif
}

// Moves every position down by one slide, 8 at a time: the saturating
// subtraction makes those that leave the window 0.
ARJ_WINDOW_SSE2_TARGET void ShiftPositionsSse2(uint16_t* table, uint32_t count) {
    const __m128i slide = _mm_set1_epi16(static_cast<short>(SlideStep));
    for (uint32_t i = 0; i < count; i += 8) {
        __m128i* const at = reinterpret_cast<__m128i*>(table + i);
        _mm_store_si128(at, _mm_subs_epu16(_mm_load_si128(at), slide));
    }
}

// The hashes of the positions from q on, 16 at a time, while 16 fit before
// to; returns the first position not hashed.
ARJ_WINDOW_SSE2_TARGET uint32_t HashPositionsSse2(const uint8_t* window, uint16_t* hashes, uint32_t q, uint32_t to) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low5 = _mm_set1_epi16(31);
    for (; q + 16 <= to; q += 16) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + q));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + q + 1));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + q + 2));
        const __m128i lo = _mm_xor_si128(
            _mm_xor_si128(_mm_slli_epi16(_mm_and_si128(_mm_unpacklo_epi8(b0, zero), low5), 10),
                          _mm_slli_epi16(_mm_unpacklo_epi8(b1, zero), 5)),
            _mm_unpacklo_epi8(b2, zero));
        const __m128i hi = _mm_xor_si128(
            _mm_xor_si128(_mm_slli_epi16(_mm_and_si128(_mm_unpackhi_epi8(b0, zero), low5), 10),
                          _mm_slli_epi16(_mm_unpackhi_epi8(b1, zero), 5)),
            _mm_unpackhi_epi8(b2, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hashes + q), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hashes + q + 8), hi);
    }
    return q;
}
#endif

// Moves every position down by one slide; those that leave the window
// become 0 (empty).  The tables are 64-byte aligned multiples of 8 entries.
void ShiftPositions(uint16_t* table, uint32_t count) {
#if ARJ_WINDOW_SSE2
    if (WindowHasSse2()) {
        ShiftPositionsSse2(table, count);
        return;
    }
#endif
    ShiftPositionsWordwise(table, count);
}

// The hashes of the positions from `from` to `to` (clamped to the table),
// read from the window as it stands: 16 at a time with SSE2 where the
// processor has it, the rest one by one.
void HashPositions(MatchTables& t, uint32_t from, uint32_t to) {
    if (to > PositionHashCount) to = PositionHashCount;
    const uint8_t* const window = t.Window;
    uint16_t* const hashes = t.PositionHashes;
    uint32_t q = from;
#if ARJ_WINDOW_SSE2
    if (WindowHasSse2()) q = HashPositionsSse2(window, hashes, q, to);
#endif
    for (; q < to; ++q) hashes[q] = static_cast<uint16_t>(HashOf(window + q));
}

// The Huffman stage as the search loop's sink.
struct HuffmanSink {
    HuffmanStage& Stage;
    void Literal(uint8_t byte) { RecordLiteral(Stage, byte); }
    void Match(uint32_t length, uint32_t distanceCode) { RecordMatch(Stage, length, distanceCode); }
};

// Reads a chunk of the source into the window, counts it and tells the
// observer.  Returns the count; 0 after a failed read.
int32_t ReadWindowChunk(MatchFinder& finder, uint8_t* buffer, int32_t size) {
    if (finder.Memory != nullptr) {
        const uint32_t left = finder.MemoryEnd - finder.MemoryNext;
        const uint32_t count = left < static_cast<uint32_t>(size) ? left : static_cast<uint32_t>(size);
        std::memcpy(buffer, finder.Memory + (finder.MemoryNext - finder.MemoryBase), count);
        finder.MemoryNext += count;
        return static_cast<int32_t>(count);
    }
    const int32_t count = ReadCountedChunk(finder.Source, *finder.Transfer, buffer, size);
    if (count < 0) {
        *finder.Failure = StatusFileError;
        return 0;
    }
    const ReadObserver& observer = finder.Observer;
    if (observer.AfterRead != nullptr && !observer.AfterRead(observer.Context, *finder.Transfer))
        *finder.Failure = StatusCancelled;
    return count;
}

}  // namespace

MatchFinder MakeMatchFinder(MatchTables& tables, FileHandle source, TransferState& transfer, int32_t method,
                            const ReadObserver& observer, uint32_t* failure, bool segmented) {
    const ChainLimits& limits = DepthLimits[method >= 1 && method <= 4 ? method - 1 : 0];
    MatchFinder finder{&tables, source, &transfer, observer, failure, limits.First, limits.AfterMatch};
    finder.Segmented = segmented;
    return finder;
}

int32_t StartMatchFinder(MatchFinder& finder) {
    MatchTables& t = *finder.Tables;
    finder.WindowBase = 0;
    std::memset(t.HeadTable, 0, sizeof t.HeadTable);
    std::memset(t.ChainTable, 0, sizeof t.ChainTable);
    std::memset(t.LongChainFlags, 0, sizeof t.LongChainFlags);
    const int32_t loaded = ReadWindowChunk(finder, t.Window, EncoderWindowData);
    // A file shorter than the window: what lies behind it would be left
    // over from an earlier entry or decode.  Searches near the end read
    // those bytes (before cutting their matches to the data), so they are
    // made zero to keep the items a function of the file alone.
    if (loaded < EncoderWindowData) std::memset(t.Window + loaded, 0, static_cast<size_t>(EncoderWindowData - loaded));
    // Only the positions a search reaches: the loaded ones and what the
    // offset probe reads past them.
    HashPositions(t, 0, static_cast<uint32_t>(loaded) + OffsetProbeReach + 1);
    return loaded;
}

namespace {

// The hash rolled into the first two positions of the upper half was taken
// before its refill: it holds the slack bytes that followed the old window's
// end instead of the bytes now loaded there.
void HashHalfStart(MatchTables& t) {
    const uint8_t* const slack = t.Window + EncoderWindowData;
    const uint8_t* const half = t.Window + SlideStep;
    t.PositionHashes[SlideStep] = static_cast<uint16_t>(((slack[0] & 31u) << 10) ^ (static_cast<uint32_t>(slack[1]) << 5) ^ half[2]);
    t.PositionHashes[SlideStep + 1] = static_cast<uint16_t>(((slack[1] & 31u) << 10) ^ (static_cast<uint32_t>(half[2]) << 5) ^ half[3]);
}

}  // namespace

int32_t StartSegmentSearch(MatchFinder& finder, uint32_t start) {
    MatchTables& t = *finder.Tables;
    std::memset(t.HeadTable, 0, sizeof t.HeadTable);
    std::memset(t.ChainTable, 0, sizeof t.ChainTable);
    std::memset(t.LongChainFlags, 0, sizeof t.LongChainFlags);
    // The window before the slide: its upper half the 32 KB before start,
    // hashed as their refill hashed them.  Positions of the lower half
    // leave the tables at the slide, so they need not be there.
    finder.WindowBase = start - EncoderWindowData;
    finder.MemoryNext = start - SlideStep;
    ReadWindowChunk(finder, t.Window + SlideStep, static_cast<int32_t>(SlideStep));
    HashPositions(t, SlideStep + 2, EncoderWindowData);
    HashHalfStart(t);
    for (uint32_t q = SlideStep; q < EncoderWindowData; ++q) InsertPosition(t, q, t.PositionHashes[q]);
    return ShiftWindow(finder);
}

int32_t ShiftWindow(MatchFinder& finder) {
    MatchTables& t = *finder.Tables;
    std::memcpy(t.Window, t.Window + SlideStep, SlideStep);
    const int32_t loaded = ReadWindowChunk(finder, t.Window + SlideStep, static_cast<int32_t>(SlideStep));
    ShiftPositions(t.HeadTable, HashSize);
    ShiftPositions(t.ChainTable, ChainSize);
    finder.WindowBase += SlideStep;
    // The upper half now starts at a multiple of 32 KB of the file.
    if (finder.Segmented && (finder.WindowBase + SlideStep) % SegmentSize == 0)
        std::memset(t.LongChainFlags, 0, sizeof t.LongChainFlags);
    HashPositions(t, SlideStep + 2, SlideStep + static_cast<uint32_t>(loaded) + OffsetProbeReach + 1);
    HashHalfStart(t);
    return loaded;
}

void EncodeStream(MatchFinder& finder, HuffmanStage& stage) {
    HuffmanSink sink{stage};
    FindItems(finder, sink);
}

}  // namespace arj
