// A piece's search with its two entries, and a block coded on its own.
#include "encode/segment_work.h"

#include <cstring>

#include "arjengine.h"
#include "encode/encoder_state.h"
#include "platform/allocator.h"
#include "platform/crc32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace arj {

namespace {

// The two entries are compared this often (in bytes of the file) until they
// meet; past that, the search checks for a stop this often.
constexpr uint32_t MeetCheckStep = 4096;
constexpr uint32_t StopCheckStep = 65536;
constexpr uint32_t FirstItemCapacity = 1u << 16;

bool GrowItemList(ItemList& list) {
    const uint32_t capacity = list.Capacity == 0 ? FirstItemCapacity : list.Capacity * 2;
    uint32_t* items = static_cast<uint32_t*>(EngineAlloc(sizeof(uint32_t) * capacity));
    uint32_t* bits = static_cast<uint32_t*>(EngineAlloc(sizeof(uint32_t) * (capacity / 32 + 1)));
    if (items == nullptr || bits == nullptr) {
        EngineFree(items);
        EngineFree(bits);
        list.Short = true;
        return false;
    }
    if (list.Count != 0) std::memcpy(items, list.Items, sizeof(uint32_t) * list.Count);
    if (list.Marked != 0) std::memcpy(bits, list.MatchBits, sizeof(uint32_t) * (list.Marked / 32));
    EngineFree(list.Items);
    EngineFree(list.MatchBits);
    list.Items = items;
    list.MatchBits = bits;
    list.Capacity = capacity;
    return true;
}

// The match bits of 32 items, their top bits.
inline uint32_t MatchWord(const uint32_t* items) {
#if defined(__SSE2__)
    uint32_t word = 0;
    for (uint32_t j = 0; j < 32; j += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(items + j));
        word |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(four))) << j;
    }
    return word;
#else
    uint32_t word = 0;
    for (uint32_t j = 0; j < 32; ++j) word |= (items[j] >> 31) << j;
    return word;
#endif
}

// The search loop's sink: the items in a list.
struct ItemListSink {
    ItemList& List;
    void Push(uint32_t item) {
        if (List.Count == List.Capacity && !GrowItemList(List)) return;
        List.Items[List.Count++] = item;
    }
    void Literal(uint8_t byte) { Push(byte); }
    void Match(uint32_t length, uint32_t distanceCode) {
        Push(ItemMatchBit | ((length - MinMatchLength) << 16) | distanceCode);
    }
};

// One entry's search of a piece.
struct EntrySearch {
    MatchFinder Finder;
    MatchSearch State;
    uint32_t Failure;
    TransferState Unused;  // the finder's reads from memory count nothing
    SearchStop Stop;
};

void BindFinder(EntrySearch& e, Encoder& encoder, const SegmentWork& work) {
    e.Failure = 0;
    e.Unused = TransferState{};
    e.Finder = MakeMatchFinder(encoder.Tables, InvalidHandle, e.Unused, work.Method, ReadObserver{nullptr, nullptr},
                               &e.Failure, true);
    e.Finder.Memory = work.Data;
    e.Finder.MemoryBase = work.DataBase;
    e.Finder.MemoryNext = work.DataBase;
    e.Finder.MemoryEnd = work.DataEnd;
    e.Finder.StopAt = work.End;
}

// The search at a piece's start, as the entry makes it: the budget of an
// ordinary search or of one right after a match.  The byte before the
// start, when it was a literal, is the piece before's.
void SearchEntry(EntrySearch& e, int32_t loaded, int32_t entry) {
    MatchTables& t = *e.Finder.Tables;
    MatchSearch& s = e.State;
    s.Position = SlideStep;
    s.Remaining = loaded;
    s.Hash = t.PositionHashes[SlideStep];
    s.BestLength = 2;
    s.BestPosition = SlideStep;
    s.Limit = entry == EntryPlain ? e.Finder.FirstChainLimit : e.Finder.AfterMatchChainLimit;
    s.LongUntil = 0;
    s.Shortened = 0;
    s.Ended = 0;
    if (s.Remaining <= 0) return;
    FindMatch(s, t);
    SettleMatch(s);
}

uint32_t FileOffset(const EntrySearch& e) { return e.Finder.WindowBase + e.State.Position; }

// Whether the two searches are at the same point of the loop with the same
// state: all they do from here on is then the same.  Both have inserted
// every position up to here, so their chains are the same already.
bool EntriesMet(const EntrySearch& a, const EntrySearch& b) {
    if (a.Stop != SearchStop::Paused || b.Stop != SearchStop::Paused) return false;
    if (FileOffset(a) != FileOffset(b)) return false;
    const MatchSearch& x = a.State;
    const MatchSearch& y = b.State;
    if (x.BestLength != y.BestLength || x.Position - x.BestPosition != y.Position - y.BestPosition) return false;
    return std::memcmp(a.Finder.Tables->LongChainFlags, b.Finder.Tables->LongChainFlags,
                       sizeof a.Finder.Tables->LongChainFlags) == 0;
}

int32_t ExitOf(SearchStop stop) { return stop == SearchStop::EndedMatch ? EntryAfterMatch : EntryPlain; }

// The piece's CRC, summed up to where a search has loaded the file: the
// bytes the finder has just copied into its window.
struct PieceSum {
    SegmentWork& Work;
    uint32_t Done;  // file offset summed to
    void To(uint32_t end) {
        if (end > Work.DataEnd) end = Work.DataEnd;
        if (end <= Done) return;
        Work.Crc = UpdateCrc32(Work.Crc, Work.Data + (Done - Work.DataBase), end - Done);
        Done = end;
    }
};

// Runs a search to its end, looking at stop between steps.
SearchStop RunToEnd(EntrySearch& e, ItemListSink& sink, PieceSum& sum, const std::atomic<bool>& stop) {
    for (;;) {
        const uint32_t pause = FileOffset(e) + StopCheckStep;
        e.Stop = SearchItems<ItemListSink, true>(e.Finder, e.State, sink, pause);
        sum.To(e.Finder.MemoryNext);
        MarkMatches(sink.List, false);  // while the items are in this thread's cache
        if (e.Stop != SearchStop::Paused) return e.Stop;
        if (stop.load(std::memory_order_relaxed)) return SearchStop::Paused;
    }
}

}  // namespace

void FreeItemList(ItemList& list) {
    EngineFree(list.Items);
    EngineFree(list.MatchBits);
    list = ItemList{};
}

void MarkMatches(ItemList& list, bool all) {
    if (list.Capacity == 0) return;
    uint32_t i = list.Marked;
    for (; i + 32 <= list.Count; i += 32) list.MatchBits[i / 32] = MatchWord(list.Items + i);
    if (all) {
        uint32_t tail = 0;
        for (uint32_t j = i; j < list.Count; ++j) tail |= (list.Items[j] >> 31) << (j - i);
        list.MatchBits[i / 32] = tail;
        if (i / 32 + 1 <= list.Capacity / 32) list.MatchBits[i / 32 + 1] = 0;
        i = list.Count;
    }
    list.Marked = i;
}

void SearchSegment(SegmentWork& work, Encoder& first, Encoder& second, const std::atomic<bool>& stop) {
    for (ItemList& list : work.Items) {
        list.Count = 0;
        list.Marked = 0;
        list.Short = false;
    }
    work.Converged = false;
    work.JoinAt[0] = work.JoinAt[1] = 0;
    work.Exit[0] = work.Exit[1] = EntryPlain;
    work.Failed = false;
    work.Crc = 0;
    PieceSum sum{work, work.Start};

    EntrySearch plain;
    BindFinder(plain, first, work);
    ItemListSink plainSink{work.Items[EntryPlain]};
    if (work.Start == 0) {
        plain.State = StartSearch(plain.Finder);
        work.Exit[EntryPlain] = ExitOf(RunToEnd(plain, plainSink, sum, stop));
        sum.To(work.DataEnd);
        MarkMatches(work.Items[EntryPlain], true);
        work.Failed = plain.Stop == SearchStop::Paused || work.Items[EntryPlain].Short;
        return;
    }

    const int32_t loaded = StartSegmentSearch(plain.Finder, work.Start);
    EntrySearch afterMatch;
    BindFinder(afterMatch, second, work);
    std::memcpy(&second.Tables, &first.Tables, sizeof first.Tables);
    afterMatch.Finder.WindowBase = plain.Finder.WindowBase;
    afterMatch.Finder.MemoryNext = plain.Finder.MemoryNext;
    SearchEntry(plain, loaded, EntryPlain);
    SearchEntry(afterMatch, loaded, EntryAfterMatch);
    plain.Stop = afterMatch.Stop = SearchStop::Paused;
    ItemListSink afterMatchSink{work.Items[EntryAfterMatch]};

    // Both entries side by side, a step at a time, until they meet or end.
    uint32_t pause = work.Start;
    for (;;) {
        pause += MeetCheckStep;
        if (plain.Stop == SearchStop::Paused)
            plain.Stop = SearchItems<ItemListSink, true>(plain.Finder, plain.State, plainSink, pause);
        if (afterMatch.Stop == SearchStop::Paused)
            afterMatch.Stop = SearchItems<ItemListSink, true>(afterMatch.Finder, afterMatch.State, afterMatchSink, pause);
        sum.To(plain.Finder.MemoryNext);
        MarkMatches(work.Items[EntryPlain], false);
        MarkMatches(work.Items[EntryAfterMatch], false);
        if (EntriesMet(plain, afterMatch)) {
            work.Converged = true;
            work.JoinAt[EntryPlain] = work.Items[EntryPlain].Count;
            work.JoinAt[EntryAfterMatch] = work.Items[EntryAfterMatch].Count;
            break;
        }
        if (plain.Stop != SearchStop::Paused && afterMatch.Stop != SearchStop::Paused) break;
        if (stop.load(std::memory_order_relaxed)) {
            work.Failed = true;
            return;
        }
    }
    if (work.Converged || plain.Stop == SearchStop::Paused) {
        work.Exit[EntryPlain] =
            ExitOf(plain.Stop == SearchStop::Paused ? RunToEnd(plain, plainSink, sum, stop) : plain.Stop);
    } else {
        work.Exit[EntryPlain] = ExitOf(plain.Stop);
    }
    if (!work.Converged) {
        if (afterMatch.Stop == SearchStop::Paused) RunToEnd(afterMatch, afterMatchSink, sum, stop);
        work.Exit[EntryAfterMatch] = ExitOf(afterMatch.Stop);
    } else {
        work.Exit[EntryAfterMatch] = work.Exit[EntryPlain];
    }
    sum.To(work.DataEnd);
    for (ItemList& list : work.Items) MarkMatches(list, true);
    work.Failed = plain.Stop == SearchStop::Paused || (!work.Converged && afterMatch.Stop == SearchStop::Paused) ||
                  work.Items[EntryPlain].Short || work.Items[EntryAfterMatch].Short;
}

namespace {

int32_t KeepBlockBytes(void* context, const uint8_t* data, int32_t size) {
    BlockWork& block = *static_cast<BlockWork*>(context);
    const uint32_t need = block.ByteCount + static_cast<uint32_t>(size);
    if (need > block.Capacity) {
        uint32_t capacity = block.Capacity == 0 ? 65536 : block.Capacity;
        while (capacity < need) capacity *= 2;
        uint8_t* bytes = static_cast<uint8_t*>(EngineAlloc(capacity));
        if (bytes == nullptr) return -1;
        if (block.ByteCount != 0) std::memcpy(bytes, block.Bytes, block.ByteCount);
        EngineFree(block.Bytes);
        block.Bytes = bytes;
        block.Capacity = capacity;
    }
    std::memcpy(block.Bytes + block.ByteCount, data, static_cast<size_t>(size));
    block.ByteCount = need;
    return size;
}

// An item's char symbol: a literal's byte, or a match's length byte plus
// 256 (FirstMatchSymbol), picked by masks, not a branch on the kind (the
// kinds mix without pattern, and a branch on them mispredicts often).
inline uint32_t ItemSymbol(uint32_t v) {
    const uint32_t ofMatch = 0u - (v >> 31);
    return (v & ~ofMatch & 0xFFu) | ((((v >> 16) & 0xFFu) + 256) & ofMatch);
}

// DistanceBitLength without its branch on 0: the bits of d.
inline uint32_t BitsOf(uint32_t d) {
    return 32 - static_cast<uint32_t>(__builtin_clz(d | 1u)) - static_cast<uint32_t>(d == 0);
}

}  // namespace

void CodeBlock(BlockWork& block, Encoder& encoder) {
    static_assert(ItemMatchBit == 0x80000000u && FirstMatchSymbol == 256 && MinMatchLength + MatchSymbolBias == 256,
                  "an item's symbol is its low byte, or its length byte plus 256");
    HuffmanStage& stage = encoder.Stage;
    TransferState unused{};
    block.ByteCount = 0;
    ResetBitWriter(stage.Writer, ByteSink{KeepBlockBytes, &block}, unused);
    // The counts the recording calls would make, taken straight from the
    // items (the block starts a group and its items fit one buffer: they
    // were cut where the item buffer cuts them).  Four tables, one per item
    // of each four, so that a run of one symbol does not chain every
    // increment on the one before; a literal's position part is counted in
    // a spare slot past the position symbols.
    constexpr uint32_t Lanes = 4;
    constexpr uint32_t Spare = static_cast<uint32_t>(PositionSymbolCount);
    uint32_t charCounts[Lanes][CharSymbolCount] = {};
    uint32_t positionCounts[Lanes][PositionSymbolCount + 1] = {};
    auto tally = [&](uint32_t lane, uint32_t v) {
        ++charCounts[lane][ItemSymbol(v)];
        const uint32_t b = BitsOf(v & 0xFFFFu);
        ++positionCounts[lane][static_cast<int32_t>(v) < 0 ? b : Spare];
    };
    for (uint32_t r = 0; r < block.RunCount; ++r) {
        const uint32_t* items = block.Runs[r].Items;
        const uint32_t n = block.Runs[r].Count;
        uint32_t i = 0;
        for (; i + Lanes <= n; i += Lanes) {
            tally(0, items[i]);
            tally(1, items[i + 1]);
            tally(2, items[i + 2]);
            tally(3, items[i + 3]);
        }
        for (; i < n; ++i) tally(0, items[i]);
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(CharSymbolCount); ++i)
        stage.CharFreq[i] =
            static_cast<uint16_t>(charCounts[0][i] + charCounts[1][i] + charCounts[2][i] + charCounts[3][i]);
    for (uint32_t i = 0; i < Spare; ++i)
        stage.PositionFreq[i] = static_cast<uint16_t>(positionCounts[0][i] + positionCounts[1][i] +
                                                      positionCounts[2][i] + positionCounts[3][i]);
    PositionPartCodes parts;
    SendBlockCodes(stage, parts);
    // The items as SendBlock replays them from the buffer (the codes in
    // arrays whose address never leaves here, so that the compiler need
    // not reload them after each store of the BitRun).
    uint8_t positionBits[PositionSymbolCount];
    uint32_t positionCodes[PositionSymbolCount];
    std::memcpy(positionBits, parts.Bits, sizeof positionBits);
    std::memcpy(positionCodes, parts.Codes, sizeof positionCodes);
    const uint8_t* const charLengths = stage.CharLengths;
    const uint16_t* const charCodes = stage.CharCodes;
    BitRun run(stage.Writer);
    for (uint32_t r = 0; r < block.RunCount; ++r) {
        const uint32_t* items = block.Runs[r].Items;
        const uint32_t count = block.Runs[r].Count;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t v = items[i];
            const uint32_t all = 0u - (v >> 31);
            const uint32_t symbol = ItemSymbol(v);
            const uint32_t d = v & 0xFFFFu;
            const uint32_t b = BitsOf(d);
            const uint32_t lowCount = b - static_cast<uint32_t>(b != 0);
            const uint32_t lowBits = d & ((1u << lowCount) - 1);
            run.PutItem(charLengths[symbol], charCodes[symbol], positionBits[b] & all, positionCodes[b], lowCount,
                        lowBits, all);
        }
    }
    run.Commit();
    EndBlock(stage);
    BitWriterState& w = stage.Writer;
    if (w.Failure == 0 && w.Fill > 0 && KeepBlockBytes(&block, w.Buffer, w.Fill) < 0) w.Failure = StatusNoMemory;
    block.Failed = w.Failure != 0;
    block.TailCount = w.BitCount;
    block.TailBits = static_cast<uint32_t>(w.Bits & ((1u << w.BitCount) - 1));
    EmptyBitWriter(w);
}

void FreeBlockBytes(BlockWork& block) {
    EngineFree(block.Bytes);
    block.Bytes = nullptr;
    block.ByteCount = block.Capacity = 0;
}

}  // namespace arj
