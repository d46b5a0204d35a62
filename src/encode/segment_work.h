// The two kinds of work a segmented compression hands to its worker
// threads (segment_encoder.h): searching one 1 MB piece of the file for its
// items, and coding one block of items into its bits.  Both run on any
// thread, on an encoder of their own, and touch nothing shared.
//
// A piece starting at S (a multiple of SegmentSize past the first) gives the
// items of the one-search stream exactly: the search there depends only on
// the 32 KB before S (loaded and inserted as the last refill before S left
// them, and slid), on the marks (cleared at S in segmented compression) and
// on one bit of the search before it: whether S was reached by the ordinary
// step after a literal, or right after a match, which decides the budget of
// the search at S.  Both are searched until they meet again (the same
// position, the same pending item and the same marks), from where on one
// search goes on; which one holds is known once the piece before has
// ended.  No match crosses S: a match is cut to the data loaded, and the
// data loaded ends at S until the search reaches S.
//
// A block is cut where the one-search stream cuts it (where a new group of
// eight items starts and the item buffer is full), so a block's bits depend
// on its items alone; the blocks' bits are joined at any bit offset.
#pragma once
#include <atomic>
#include <cstdint>

#include "encode/encoder.h"

namespace arj {

// An item as a piece's search gives it: a literal is its byte; a match has
// ItemMatchBit, its length minus 3 in bits 16-23 and its distance code in
// the low 16 bits.
constexpr uint32_t ItemMatchBit = 0x80000000u;

struct ItemList {
    uint32_t* Items;
    // Bit i (bit i % 32 of word i / 32) is item i's match bit, for the
    // first Marked items; one word more than the items need, so that a read
    // of 8 bits from any item on stays inside.  The block cuts are found
    // from these, a thirty-second of the items' bytes.
    uint32_t* MatchBits;
    uint32_t Count;
    uint32_t Capacity;
    uint32_t Marked;
    bool Short;  // memory ran out: items were lost
};

void FreeItemList(ItemList& list);
// Marks the match bits of the items up to Count (whole words only, unless
// all, which also clears the word after the last).
void MarkMatches(ItemList& list, bool all);

// How a search entered a piece: by the ordinary step, or right after a
// match.  The first piece has only the ordinary entry.
constexpr int32_t EntryPlain = 0;
constexpr int32_t EntryAfterMatch = 1;

struct SegmentWork {
    // The file's bytes from DataBase to DataEnd: the 32 KB before Start
    // (none for the first piece) and the piece.
    const uint8_t* Data;
    uint32_t DataBase, DataEnd;
    uint32_t Start;  // a multiple of SegmentSize
    // Start + SegmentSize when the file goes on past it (the search ends
    // there), 0 when the piece is the file's last.
    uint32_t End;
    int32_t Method;
    // The items of each entry (only EntryPlain for the first piece).  When
    // Converged, Items[EntryAfterMatch] holds only the items up to where
    // the two searches met: its first JoinAt[1] items, then those of
    // Items[EntryPlain] from JoinAt[0] on, are that entry's items.
    ItemList Items[2];
    bool Converged;
    uint32_t JoinAt[2];
    // How the search of each entry reached End: EntryPlain or
    // EntryAfterMatch (the next piece's entry); for the last piece unused.
    int32_t Exit[2];
    // The CRC-32 register, from 0, of the piece's own bytes (Start to
    // DataEnd), summed as the search takes them in, while they are still in
    // this thread's cache.
    uint32_t Crc;
    bool Failed;  // memory ran out
};

// Searches the piece with the two encoders' tables (second unused for the
// first piece) and sums its CRC.  Ends early, Failed, when stop is raised.
void SearchSegment(SegmentWork& work, Encoder& first, Encoder& second, const std::atomic<bool>& stop);

// A run of consecutive items of a block.
struct ItemPiece {
    const uint32_t* Items;
    uint32_t Count;
};

// A block spans at most ten pieces of the file (a block holds at most
// 36,392 items, a piece that is not the last at least 4,096), each giving
// it at most two runs.
constexpr uint32_t MaxBlockRuns = 24;

struct BlockWork {
    ItemPiece Runs[MaxBlockRuns];
    uint32_t RunCount;
    // The block's bits: ByteCount whole bytes, then TailCount (0 to 7) bits,
    // the low bits of TailBits.
    uint8_t* Bytes;
    uint32_t ByteCount, Capacity;
    uint32_t TailBits, TailCount;
    bool Failed;  // memory ran out
};

// Codes the block's items with the encoder's Huffman stage.
void CodeBlock(BlockWork& block, Encoder& encoder);
void FreeBlockBytes(BlockWork& block);

}  // namespace arj
