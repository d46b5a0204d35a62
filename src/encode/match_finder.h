// The LZ77 match finder: turns the source file of the current entry into
// literals and matches (at most 256 bytes long, at most 26,623 bytes back).
//
// The file passes through a 64 KB window that slides by 32 KB.  Positions
// are found through hash chains over the next three bytes: HeadTable holds
// the newest position of each hash value, ChainTable (indexed by position
// mod 32 KB) the next older one.  A search compares at most a fixed number
// of candidates (the search depth: the compression method picks the
// limits).  When a hash value's chain used up its budget last time, the
// search follows instead the chain of one of the next 253 positions whose
// chain is not known to be long, and tests those candidates from the
// current position.  One step of lazy evaluation: a match is taken only if
// the search at the next position finds nothing longer.
//
// The hash of every window position is computed once per window load into
// PositionHashes, where the search loop and the offset probe look it up.
// The values are those of a hash rolled byte by byte along the window: the
// hashes of the last two positions read the slack behind the window, and
// after a slide the first two positions of the new upper half (where the
// old window ended) keep the slack bytes their rolled hash took before the
// refill.  The chains are built on exactly these values.
//
// Which items come out is fixed by the rules below alone (first candidate
// found wins among equals, the 3-byte rule, the budget), so an archive is
// determined by its input.  The window bytes past the loaded data are
// zeroed when a file is shorter than the window, so that searches near the
// end never see bytes of an earlier entry.  The shortcuts of the search
// (the beat test, the resumed offset probe) only skip work whose outcome
// is known; the items are those of a plain candidate-by-candidate search.
//
// The search loop is a template over its item sink: the engine feeds the
// Huffman stage (EncodeStream), tests can record the items instead, and the
// real path pays nothing for the choice.
//
// A MatchFinder names what one entry's search works on: the tables (the
// window and the hash chains, one set per encoder), the source file, the
// transfer record its reads are counted in, and the chain limits of the
// search depth.  The search takes the tables' address once, into a local,
// so that its loads are at fixed offsets from one register.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/transfer_state.h"
#include "encode/encoder.h"
#include "encode/huffman_encoder.h"
#include "format/coder_storage.h"
#include "format/stream_format.h"
#include "platform/file_io.h"

namespace arj {

constexpr uint32_t HashSize = 32768;  // 15-bit hash of three bytes
constexpr uint32_t SlideStep = 32768;
constexpr uint32_t ChainSize = SlideStep;
constexpr uint32_t FarthestDistance = DecodeWindowSize - 1;  // 26,623
// A 3-byte match reaching back further than this is not worth its codes.
constexpr uint32_t ShortMatchReach = 16384;
constexpr uint32_t OffsetProbeLimit = 253;
// The offset probe reads the hashes of the positions up to p + 252.
constexpr uint32_t OffsetProbeReach = OffsetProbeLimit;
// Positions with a hash: the window's and those the offset probe reads past
// its last one.
constexpr uint32_t PositionHashCount = EncoderWindowData + OffsetProbeReach;

static_assert(EncoderWindowData == 2 * SlideStep, "the window slides by half");
// A search reads at most this far beyond its position: the hashes of the
// offset probe (each of three bytes), and a length count of 256 bytes done
// in words.
static_assert(EncoderWindowSlack >= OffsetProbeReach + 2 && EncoderWindowSlack >= MaxMatchLength + 8,
              "the slack takes every read past the last position");

// The tables of one match finder.
struct MatchTables {
    // The sliding window (coder_storage.h); the slack behind the data is
    // never written, so it stays as zero as the encoder was made.
    alignas(64) uint8_t Window[EncoderWindowSize];
    // Window positions fit 16 bits; 0 marks an empty head or a chain's end.
    alignas(64) uint16_t HeadTable[HashSize];
    alignas(64) uint16_t ChainTable[ChainSize];
    // 1 when the last walk of a hash value's chain used up its budget.
    alignas(64) uint8_t LongChainFlags[HashSize];
    // The hash of each window position, filled at each window load.
    alignas(64) uint16_t PositionHashes[PositionHashCount];
};

// Segmented compression clears the long-chain marks at every multiple of
// this many bytes of the file, so that the items from there on depend on
// the 32 KB before it and the rest of the file alone: pieces of one file can
// be searched side by side and give what one search gives (segment_encoder.h).
constexpr uint32_t SegmentSize = 1u << 20;
static_assert(SegmentSize % SlideStep == 0, "segment starts are slide points");

struct MatchFinder {
    MatchTables* Tables;      // zeroed when made
    FileHandle Source;        // read from its current position to its end
    TransferState* Transfer;  // Crc, BytesDone and StepBytes of the reads
    ReadObserver Observer;    // told after every read
    uint32_t* Failure;        // set to StatusFileError or StatusCancelled
    // Candidates a pass may compare, plus one: the ordinary search and the
    // search right after a match.
    uint32_t FirstChainLimit;
    uint32_t AfterMatchChainLimit;
    // The file offset of window position 0.
    uint32_t WindowBase = 0;
    // Segmented compression: the marks are cleared at every SegmentSize.
    bool Segmented = false;
    // A search of one piece ends at the slide that would bring it to this
    // file offset (0: at the end of the data).
    uint32_t StopAt = 0;
    // Data in memory instead of Source: the bytes from file offset
    // MemoryBase to MemoryEnd, read from MemoryNext on; neither counted nor
    // told.
    const uint8_t* Memory = nullptr;
    uint32_t MemoryBase = 0, MemoryNext = 0, MemoryEnd = 0;
};

// A finder over source for the compression method's search depth (1 to 4;
// any other value gives the limits of method 1).  Its failures go to
// *failure, which the search watches: a failed read sets StatusFileError,
// the observer's refusal StatusCancelled.  segmented: the marks are cleared
// at every SegmentSize of the file.
MatchFinder MakeMatchFinder(MatchTables& tables, FileHandle source, TransferState& transfer, int32_t method,
                            const ReadObserver& observer, uint32_t* failure, bool segmented = false);

// Codes the whole source file into RecordLiteral and RecordMatch calls of
// the Huffman stage.  Expects the finder's transfer record reset (Crc all
// ones, OriginalSize the file size) and StartEncoding done.  Once the
// finder's failure is set, the coding ends at the next refill (after its
// read), or at once when the refill's own read or report failed.
void EncodeStream(MatchFinder& finder, HuffmanStage& stage);

// The state of the search loop (kept in registers while it runs).
struct MatchSearch {
    uint32_t Position;
    int32_t Remaining;  // loaded bytes from Position to the end of the data read
    uint32_t Hash;      // of the bytes at Position
    int32_t BestLength;
    uint32_t BestPosition;
    uint32_t Limit;     // the budget of a pass
    // What the last offset probe learnt: every position from the one after
    // its own up to (not including) LongUntil had its chain marked long.
    // That stays true until a mark is cleared, which sets Shortened.
    uint32_t LongUntil;
    uint32_t Shortened;
    uint32_t Ended;  // the search of a piece reached its StopAt
};

inline uint32_t HashOf(const uint8_t* p) {
    return ((static_cast<uint32_t>(p[0]) & 31) << 10) ^ (static_cast<uint32_t>(p[1]) << 5) ^ p[2];
}

inline void InsertPosition(MatchTables& t, uint32_t position, uint32_t hash) {
    t.ChainTable[position & (ChainSize - 1)] = t.HeadTable[hash];
    t.HeadTable[hash] = static_cast<uint16_t>(position);
}

inline uint32_t LoadWord32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The number of equal bytes at the start of a and b, up to cap (which may
// be any value up to 256); may read up to 7 bytes beyond cap.
inline uint32_t CountEqualBytes(const uint8_t* a, const uint8_t* b, uint32_t cap) {
    using Word = uintptr_t;
    uint32_t n = 0;
    do {
        Word x, y;
        std::memcpy(&x, a + n, sizeof x);
        std::memcpy(&y, b + n, sizeof y);
        const Word diff = x ^ y;
        if (diff != 0) {
            // Little-endian: the lowest set bit is in the first differing byte.
            n += static_cast<uint32_t>(sizeof(Word) == 8 ? __builtin_ctzll(static_cast<unsigned long long>(diff))
                                                         : __builtin_ctz(static_cast<unsigned>(diff))) >>
                 3;
            return n < cap ? n : cap;
        }
        n += sizeof(Word);
    } while (n < cap);
    return cap;
}
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "CountEqualBytes assumes a little-endian machine"
#endif

// One pass over the chain of hash value h for the match at p, the
// candidates offset by off (their chain belongs to position p + off).
// Candidates longer than the best so far replace it; a match of cap bytes
// ends the walk.  Marks the chain long when the budget runs out, short when
// the chain ends.
// Always inlined into FindMatch, so that the search state stays in registers.
//
// The beat test: what a candidate must share with the position searched to
// be longer than the best length so far, the 4 bytes that end at index best
// (for a best of 2, the first 3 bytes).  A candidate that fails it cannot
// win, so most are turned away by one word compare.  The walk runs in two
// loops: the first while the best is still 2 (the test's mask and offset
// then fixed), the second once a match is found, and each takes the address
// of its test as one value.  That keeps the link in a register even on
// i386, whose seven registers hold no more, and it spares a 64-bit build the
// mask and the offset on every step.
__attribute__((always_inline)) inline void SearchChain(MatchSearch& s, MatchTables& t, uint32_t h, uint32_t off,
                                                       uint32_t cap) {
    const uint8_t* const window = t.Window;
    const uint32_t p = s.Position;
    const uint32_t probe = p + off;
    const uint32_t floor = p > SlideStep ? probe - FarthestDistance : off;
    const uint32_t reach = probe > FarthestDistance ? probe - FarthestDistance - 1 : 0;
    const uint32_t end = floor > reach ? floor : reach;
    uint32_t budget = s.Limit;
    int32_t best = s.BestLength;
    uint32_t bestPosition = s.BestPosition;
    uint32_t c = t.HeadTable[h];
    // Candidate c's bytes start at from + c: kept as a number, since
    // window - off itself lies before the window.
    const uintptr_t from = reinterpret_cast<uintptr_t>(window) - off;
    if (best < 3) {
        const uint32_t bytes = LoadWord32(window + p) & 0x00FFFFFFu;
        for (;;) {
            --budget;
            if ((c <= end) | (budget == 0)) goto walked;
            const uint32_t next = t.ChainTable[c & (ChainSize - 1)];
            if (((LoadWord32(reinterpret_cast<const uint8_t*>(from + c)) & 0x00FFFFFFu) ^ bytes) == 0) {
                const uint32_t start = c - off;
                uint32_t len = CountEqualBytes(window + start, window + p, cap);
                if (len == 3 && p - start > ShortMatchReach) len = 2;
                if (static_cast<int32_t>(len) > best) {
                    best = static_cast<int32_t>(len);
                    bestPosition = start;
                    if (len == cap) goto done;
                    c = next;
                    break;
                }
            }
            c = next;
        }
    }
    for (;;) {
        const uint32_t offset = static_cast<uint32_t>(best) - 3;
        const uint32_t bytes = LoadWord32(window + p + offset);
        const uintptr_t at = from + offset;
        for (;;) {
            --budget;
            if ((c <= end) | (budget == 0)) goto walked;
            const uint32_t next = t.ChainTable[c & (ChainSize - 1)];
            if (LoadWord32(reinterpret_cast<const uint8_t*>(at + c)) == bytes) {
                const uint32_t start = c - off;
                uint32_t len = CountEqualBytes(window + start, window + p, cap);
                if (len == 3 && p - start > ShortMatchReach) len = 2;
                if (static_cast<int32_t>(len) > best) {
                    best = static_cast<int32_t>(len);
                    bestPosition = start;
                    if (len == cap) goto done;
                    c = next;
                    break;  // a new beat test
                }
            }
            c = next;
        }
    }
walked:
    if (c > end) {
        t.LongChainFlags[h] = 1;  // the budget ran out first
    } else if (c <= floor) {      // the chain ran out
        s.Shortened |= t.LongChainFlags[h];
        t.LongChainFlags[h] = 0;
    }
done:
    s.BestLength = best;
    s.BestPosition = bestPosition;
}

// The first offset from 1 to OffsetProbeLimit - 1 whose position's chain is
// not marked long, or 0 when there is none.  Consecutive searches probe
// mostly the same positions, and marks change rarely: while no mark has
// been cleared since the last probe, the positions it found long are long
// still, and the scan resumes where it stopped.
inline uint32_t FirstShortChainOffset(MatchSearch& s, const MatchTables& t) {
    const uint32_t p = s.Position;
    const uint16_t* const hashes = t.PositionHashes;
    const uint8_t* const flags = t.LongChainFlags;
    const uint32_t last = p + OffsetProbeLimit - 1;
    uint32_t q = p + 1;
    if (s.Shortened == 0 && s.LongUntil > q) q = s.LongUntil;
    while (q <= last && flags[hashes[q]] != 0) ++q;
    s.LongUntil = q;
    s.Shortened = 0;
    return q <= last ? q - p : 0;
}

// Finds the longest match at s.Position longer than s.BestLength (at least
// 2), then inserts the position.
// Always inlined: its two passes make it large enough for the compiler to
// call it instead, which would move the search state through memory.
__attribute__((always_inline)) inline void FindMatch(MatchSearch& s, MatchTables& t) {
    const uint32_t p = s.Position;
    const uint32_t hp = s.Hash;
    {
        // The next position's chain head and its first candidate, fetched
        // ahead while this search runs.
        const uint32_t hn = t.PositionHashes[p + 1];
        __builtin_prefetch(&t.LongChainFlags[hn]);
        const uint32_t cn = t.HeadTable[hn];
        __builtin_prefetch(t.Window + cn);
        __builtin_prefetch(&t.ChainTable[cn & (ChainSize - 1)]);
        __builtin_prefetch(&t.HeadTable[t.PositionHashes[p + 2]]);
    }
    if (s.BestLength < 2) s.BestLength = 2;
    s.BestPosition = p;
    uint32_t h = hp;
    uint32_t off = 0;
    if (t.LongChainFlags[h] != 0) {
        off = FirstShortChainOffset(s, t);
        if (off != 0) h = t.PositionHashes[p + off];
    }
    SearchChain(s, t, h, off, MaxMatchLength);
    if (off != 0 && s.BestLength <= static_cast<int32_t>(off + 2)) {
        // What the later chain found is short enough for the position's own
        // chain to have it too: search that, for matches up to off + 2 bytes.
        SearchChain(s, t, hp, 0, off + 2);
    }
    InsertPosition(t, p, hp);
}

// Moves every entry of a position table down by one slide, entries that
// leave the window becoming 0, two entries per 32-bit word (count even):
// the form a processor without SSE2 runs at every slide.
void ShiftPositionsWordwise(uint16_t* table, uint32_t count);

// Moves the upper half of the window down, refills the upper half from the
// source, hashes its positions and moves every table entry with it (entries
// that fall out of the window become 0).  Returns the bytes read.
int32_t ShiftWindow(MatchFinder& finder);

inline void SlideWindow(MatchSearch& s, MatchFinder& finder) {
    if (finder.StopAt != 0 && finder.WindowBase + EncoderWindowData == finder.StopAt) {
        s.Ended = 1;  // the next piece's search takes over here
        return;
    }
    s.Remaining += ShiftWindow(finder);
    s.Position -= SlideStep;
    s.LongUntil = 0;
    // A failed read, write or report: let the loop record the pending item
    // and end.
    if (*finder.Failure != 0) s.Remaining = 1;
}

// Advances one position (refilling the window when it reaches the end) and
// takes its hash.
inline void StepPosition(MatchSearch& s, MatchFinder& finder, const MatchTables& t) {
    --s.Remaining;
    ++s.Position;
    if (s.Position == EncoderWindowData) SlideWindow(s, finder);
    s.Hash = t.PositionHashes[s.Position];
}

// Steps over count positions, inserting each: the positions inside a match.
// Runs up to the window's last position in a plain loop, refilling only
// where the window ends.
inline void InsertPositions(MatchSearch& s, MatchFinder& finder, MatchTables& t, int32_t count) {
    while (count > 0) {
        const int32_t room = static_cast<int32_t>(EncoderWindowData - 1 - s.Position);
        if (room == 0) {
            StepPosition(s, finder, t);
            InsertPosition(t, s.Position, s.Hash);
            --count;
            continue;
        }
        const uint32_t from = s.Position + 1;
        const uint32_t to = from + static_cast<uint32_t>(count < room ? count : room);
        for (uint32_t q = from; q < to; ++q) InsertPosition(t, q, t.PositionHashes[q]);
        const int32_t n = static_cast<int32_t>(to - from);
        s.Position += static_cast<uint32_t>(n);
        s.Remaining -= n;
        count -= n;
    }
    s.Hash = t.PositionHashes[s.Position];
}

// Cuts the match found to the loaded data and drops a far 3-byte one.
inline void SettleMatch(MatchSearch& s) {
    if (s.BestLength > s.Remaining) s.BestLength = s.Remaining;
    if (s.BestLength == 3 && s.Position - s.BestPosition > ShortMatchReach) s.BestLength = 2;
}

// Loads the first window of the source, hashes its positions and clears
// the tables; returns the bytes read.
int32_t StartMatchFinder(MatchFinder& finder);

// Rebuilds the tables as a search of the whole file has them at the slide
// that brings it to start (a multiple of SegmentSize past the first, the
// data read from finder's memory): the 32 KB before start loaded, hashed and
// inserted as the last refill left them, then that slide with its refill.
// Returns the bytes the refill read.
int32_t StartSegmentSearch(MatchFinder& finder, uint32_t start);

// The search state at the start of the data, with position 0 inserted.
inline MatchSearch StartSearch(MatchFinder& finder) {
    MatchTables& t = *finder.Tables;
    const int32_t loaded = StartMatchFinder(finder);
    MatchSearch s;
    s.Remaining = loaded;
    s.BestLength = loaded < 2 ? loaded : 2;
    s.BestPosition = 0;
    s.Position = 0;
    s.Limit = finder.FirstChainLimit;
    s.LongUntil = 0;
    s.Shortened = 0;
    s.Ended = 0;
    s.Hash = t.PositionHashes[0];
    InsertPosition(t, 0, s.Hash);
    return s;
}

// How a bounded search (SearchItems<Sink, true>) stopped.
enum class SearchStop : int32_t {
    DataEnd,     // the data is used up
    Paused,      // at the top of the loop at pauseAt or later
    EndedPlain,  // at StopAt, reached by the ordinary step (the byte before it a literal, sent)
    EndedMatch,  // at StopAt, reached right after a match
};

// The search loop from state s, whose last search's result is the pending
// item.  Sink has Literal(uint8_t) and Match(length, distanceCode).  A
// bounded loop also pauses at the top of the loop once the file offset of
// its position reaches pauseAt, and ends at the finder's StopAt; the plain
// one runs to the end of the data and costs nothing for the choice.
template <typename Sink, bool Bounded>
SearchStop SearchItems(MatchFinder& finder, MatchSearch& state, Sink& sink, uint32_t pauseAt) {
    MatchTables& t = *finder.Tables;
    const uint8_t* const window = t.Window;
    const uint32_t firstChainLimit = finder.FirstChainLimit;
    const uint32_t afterMatchChainLimit = finder.AfterMatchChainLimit;
    MatchSearch s = state;
    SearchStop stop = SearchStop::DataEnd;
    while (s.Remaining > 0) {
        if constexpr (Bounded) {
            if (finder.WindowBase + s.Position >= pauseAt) {
                stop = SearchStop::Paused;
                break;
            }
        }
        // The last search's result is the pending item, at Position.
        const int32_t pendingLength = s.BestLength;
        const uint32_t pendingDistance = s.Position - s.BestPosition;
        s.BestLength = pendingLength - 1;
        s.Limit = firstChainLimit;
        StepPosition(s, finder, t);
        if constexpr (Bounded) {
            if (s.Ended) {
                // The window's last byte was searched with one byte left:
                // it is a literal whatever follows.
                sink.Literal(window[EncoderWindowData - 1]);
                stop = SearchStop::EndedPlain;
                break;
            }
        }
        FindMatch(s, t);
        SettleMatch(s);
        if (s.BestLength > pendingLength || pendingLength < MinMatchLength) {
            sink.Literal(window[s.Position - 1]);
            continue;
        }
        sink.Match(static_cast<uint32_t>(pendingLength), pendingDistance - 1);
        // The positions inside the match are inserted, not searched.
        InsertPositions(s, finder, t, pendingLength - 2);
        StepPosition(s, finder, t);
        if constexpr (Bounded) {
            if (s.Ended) {
                stop = SearchStop::EndedMatch;
                break;
            }
        }
        s.Limit = afterMatchChainLimit;
        s.BestLength = 2;
        FindMatch(s, t);
        SettleMatch(s);
    }
    state = s;
    return stop;
}

// The search loop over the whole source.
template <typename Sink>
void FindItems(MatchFinder& finder, Sink& sink) {
    MatchSearch s = StartSearch(finder);
    SearchItems<Sink, false>(finder, s, sink, 0);
}

}  // namespace arj
