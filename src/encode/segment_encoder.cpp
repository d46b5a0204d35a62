// The calling thread's side of a segmented compression: it reads and tells,
// joins the pieces' items in order and cuts them into blocks; workers search
// the pieces, code the blocks and, one at a time, join the blocks' bits in
// order and write them.
#include "encode/segment_encoder.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "arjengine.h"
#include "encode/encoder_state.h"
#include "encode/segment_work.h"
#include "platform/allocator.h"
#include "platform/crc32.h"
#include "platform/worker_thread.h"

namespace arj {

namespace {

constexpr int32_t MaxSegmentThreads = 64;
constexpr uint32_t PieceDataSize = SlideStep + SegmentSize;
// A block is cut where a new group starts and the item buffer has less than
// a full group's room left.
constexpr uint32_t BlockCutFill = static_cast<uint32_t>(ItemBufferSize - ItemGroupReserve);
// Pieces in flight besides one per thread: the one being read, the one
// waiting to learn whether the file goes on, and those whose items the open
// block still holds (a block of long matches spans up to five pieces).
constexpr int32_t SparePieces = 6;
// Blocks in flight (closed, not yet written): those of the piece being
// joined (at most 32: a block takes at least 36,000 bytes of the file) and
// one per thread being coded, with room to spare.  Slots are reused, their
// buffers with them, so fewer slots touch less memory.
constexpr uint64_t BlocksPerPiece = 32;
constexpr uint64_t BlocksPerThread = 4;

struct Piece {
    uint8_t* Data;  // the file from Work.DataBase, PieceDataSize bytes
    SegmentWork Work;
    bool Touched;        // under the lock: its pages are mapped
    bool Searched;       // under the lock
    uint64_t LastBlock;  // the block that holds its last item
};

struct BlockSlot {
    BlockWork Work;
    bool Coded;  // under the lock
};

// Appends a block's bits to the writer at whatever bit offset it stands:
// its bytes shifted by the bits pending (at most 7 once the writer is
// drained), eight at a time, into the output buffer, which is written
// whenever it is full and a byte arrives, as PutByte writes it.
void AppendBlockBits(BitWriterState& w, const BlockWork& b) {
    DrainBits(w);
    const uint32_t k = w.BitCount;
    uint64_t carry = w.Bits & ((1u << k) - 1);
    const uint8_t* p = b.Bytes;
    uint32_t n = b.ByteCount;
    while (n > 0) {
        if (w.Fill >= OutputBufferSize) FlushOutput(w);
        const uint32_t room = static_cast<uint32_t>(OutputBufferSize - w.Fill);
        const uint32_t chunk = n < room ? n : room;
        uint8_t* out = w.Buffer + w.Fill;
        uint32_t i = 0;
        if (k == 0) {
            std::memcpy(out, p, chunk);
            i = chunk;
        } else {
            for (; i + 8 <= chunk; i += 8) {
                uint64_t v;
                std::memcpy(&v, p + i, sizeof v);
                v = __builtin_bswap64(v);
                const uint64_t shifted = __builtin_bswap64((carry << (64 - k)) | (v >> k));
                std::memcpy(out + i, &shifted, sizeof shifted);
                carry = v & ((1u << k) - 1);
            }
            for (; i < chunk; ++i) {
                const uint32_t v = p[i];
                out[i] = static_cast<uint8_t>((carry << (8 - k)) | (v >> k));
                carry = v & ((1u << k) - 1);
            }
        }
        w.Fill += static_cast<int32_t>(chunk);
        p += chunk;
        n -= chunk;
    }
    w.Bits = carry;
    PutBits(w, b.TailCount, b.TailBits);
}

// The matches among the eight items from item at on: their bits of the
// list's match bits, counted by a table.
struct BitCounts {
    uint8_t Of[256];
};
constexpr BitCounts BuildBitCounts() {
    BitCounts counts{};
    for (uint32_t i = 1; i < 256; ++i) counts.Of[i] = static_cast<uint8_t>(counts.Of[i >> 1] + (i & 1u));
    return counts;
}
constexpr BitCounts BitCountOf = BuildBitCounts();

inline uint32_t MatchesOfGroup(const uint32_t* bits, uint32_t at) {
    const uint64_t two = bits[at / 32] | static_cast<uint64_t>(bits[at / 32 + 1]) << 32;
    return BitCountOf.Of[(two >> (at % 32)) & 0xFFu];
}

class SegmentedRun {
public:
    SegmentedRun(Encoder& encoder, FileHandle source, int32_t method, TransferState& transfer,
                 const ReadObserver& observer)
        : encoder_(encoder), source_(source), method_(method), transfer_(transfer), observer_(observer) {}
    ~SegmentedRun() { Release(); }

    // False when the workers or their memory cannot be had: nothing read.
    bool Start(int32_t threads);
    uint32_t Run();

private:
    static void RunWorker(void* run);
    void WorkerLoop();
    void StopWorkers();
    void ReleasePiece(uint64_t k);
    void Release();

    Piece& PieceAt(uint64_t k) { return pieces_[k % pieceCap_]; }
    BlockSlot& BlockAt(uint64_t b) { return blocks_[b % blockCap_]; }

    void TouchPiece(uint64_t k);
    void AwaitTouched(uint64_t k);
    bool ReadChunk();
    int32_t ReadTold(uint8_t* at, int32_t size);
    void Submit(uint64_t k, bool goesOn);
    bool JoinReady();
    void Join(Piece& piece, uint64_t k);
    void CutBlocks(const ItemList& list, uint32_t first, uint32_t count);
    void AddRun(const uint32_t* items, uint32_t count);
    void CloseBlock();
    bool WriteClaimable() const;
    void WriteBlocks(std::unique_lock<std::mutex>& hold);
    bool WriterDone() const { return writeFailure_ != StatusOk || writeUnpackable_; }
    bool Collect(bool wait);
    void EndWriter();
    void ReadRest();
    bool Ending() const { return failure_ != StatusOk || transfer_.Unpackable != 0; }

    Encoder& encoder_;
    FileHandle source_;
    int32_t method_;
    TransferState& transfer_;
    const ReadObserver& observer_;

    Piece* pieces_ = nullptr;
    uint64_t pieceCap_ = 0;
    BlockSlot* blocks_ = nullptr;
    uint64_t blockCap_ = 0;
    Encoder* encoders_[2 * MaxSegmentThreads] = {};
    WorkerThread workers_[MaxSegmentThreads] = {};
    int32_t workerCount_ = 0;

    // The calling thread's own.
    uint32_t fileOffset_ = 0;  // bytes read
    bool firstRead_ = true;
    bool readEnded_ = false;
    bool holding_ = false;   // piece readPiece_ - 1 is read; whether the file goes on is not known yet
    uint64_t readPiece_ = 0;  // the piece being read
    uint64_t joined_ = 0, released_ = 0;
    uint64_t seenWritten_ = 0;  // written_ as Collect last saw it
    int32_t entry_ = EntryPlain;  // how the search enters the next piece to join
    uint64_t itemIndex_ = 0;      // items joined
    uint32_t bufferFill_ = 0;     // the item buffer's fill the one-search stream has
    bool lastClosed_ = false;  // set under the lock: the writer reads it
    bool sumReads_ = false;  // once no worker sums pieces: each read's CRC here
    uint32_t failure_ = StatusOk;

    std::mutex lock_;
    std::condition_variable workReady_;
    std::condition_variable workDone_;
    std::atomic<bool> stop_{false};
    uint64_t submitted_ = 0, piecesClaimed_ = 0;  // under the lock
    // Under the lock: the workers touch pieces touchesClaimed_ to
    // touchEnd_ - 1, from piece 1 (piece 0 is read at once), once every
    // worker has started (their page faults would slow the starts).
    uint64_t touchesClaimed_ = 1, touchEnd_ = 0;
    uint64_t closed_ = 0, blocksClaimed_ = 0;     // under the lock
    bool allSubmitted_ = false, allClosed_ = false;  // under the lock: no piece, no block to come

    // The writer: the worker that holds writing_ appends blocks written_
    // on to encoder_'s bit writer, which writes to the output and counts in
    // writerCount_ (the calling thread's transfer_ is the host's to see);
    // under the lock it publishes what the calling thread picks up at its
    // next Collect.  It stops at the first failed or short write and once
    // the output has passed the file's length, as the calling thread
    // stopped writing there.
    TransferState writerCount_{};
    uint64_t written_ = 0;            // under the lock: blocks written
    bool writing_ = false;            // under the lock: a worker is writing
    uint32_t writeFailure_ = StatusOk;  // under the lock
    bool writeUnpackable_ = false;      // under the lock
    int32_t writtenPacked_ = 0;         // under the lock: writerCount_.PackedLeft
};

bool SegmentedRun::Start(int32_t threads) {
    if (threads > MaxSegmentThreads) threads = MaxSegmentThreads;
    pieceCap_ = static_cast<uint64_t>(threads) + SparePieces;
    blockCap_ = 2 * BlocksPerPiece + BlocksPerThread * static_cast<uint64_t>(threads);
    pieces_ = static_cast<Piece*>(EngineAllocZeroed(sizeof(Piece) * pieceCap_));
    blocks_ = static_cast<BlockSlot*>(EngineAllocZeroed(sizeof(BlockSlot) * blockCap_));
    if (pieces_ == nullptr || blocks_ == nullptr) return false;
    for (uint64_t k = 0; k < pieceCap_; ++k) {
        pieces_[k].Data = static_cast<uint8_t*>(EngineAlloc(PieceDataSize));
        if (pieces_[k].Data == nullptr) return false;
    }
    int32_t usable = 0;
    while (usable < threads) {
        encoders_[2 * usable] = CreateEncoder();
        encoders_[2 * usable + 1] = CreateEncoder();
        if (encoders_[2 * usable] == nullptr || encoders_[2 * usable + 1] == nullptr) break;
        ++usable;
    }
    for (int32_t i = 0; i < usable; ++i) {
        if (!StartWorkerThread(workers_[i], RunWorker, this)) break;
        ++workerCount_;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The pieces the file needs at its length, at most the ring.
        const uint64_t needed = (static_cast<uint64_t>(static_cast<uint32_t>(transfer_.OriginalSize)) +
                                 SegmentSize - 1) / SegmentSize;
        touchEnd_ = needed < pieceCap_ ? needed : pieceCap_;
    }
    workReady_.notify_all();
    return workerCount_ > 0;
}

void SegmentedRun::RunWorker(void* run) { static_cast<SegmentedRun*>(run)->WorkerLoop(); }

void SegmentedRun::WorkerLoop() {
    Encoder* first = nullptr;
    Encoder* second = nullptr;
    std::unique_lock<std::mutex> hold(lock_);
    // Each worker takes the first pair of encoders no worker has taken; the
    // pairs left over are Release's.
    for (int32_t i = 0; i < MaxSegmentThreads; ++i) {
        if (encoders_[2 * i] == nullptr) continue;
        first = encoders_[2 * i];
        second = encoders_[2 * i + 1];
        encoders_[2 * i] = encoders_[2 * i + 1] = nullptr;
        break;
    }
    // An encoder no work can need any more goes back at once, while the
    // last pieces are searched, rather than at the end.
    auto spare = [&]() -> Encoder** {
        if (second != nullptr && allSubmitted_ && piecesClaimed_ == submitted_) return &second;
        if (first != nullptr && allClosed_ && blocksClaimed_ == closed_ && piecesClaimed_ == submitted_) return &first;
        return nullptr;
    };
    for (;;) {
        workReady_.wait(hold, [&] {
            return stop_.load() || WriteClaimable() || blocksClaimed_ < closed_ || touchesClaimed_ < touchEnd_ ||
                   piecesClaimed_ < submitted_ || spare() != nullptr;
        });
        if (stop_.load()) break;
        if (WriteClaimable()) {
            WriteBlocks(hold);
        } else if (touchesClaimed_ < touchEnd_) {
            const uint64_t k = touchesClaimed_++;
            hold.unlock();
            TouchPiece(k);
            hold.lock();
            PieceAt(k).Touched = true;
        } else if (blocksClaimed_ < closed_) {
            BlockSlot& block = BlockAt(blocksClaimed_++);
            hold.unlock();
            CodeBlock(block.Work, *first);
            hold.lock();
            block.Coded = true;
        } else if (piecesClaimed_ < submitted_) {
            Piece& piece = PieceAt(piecesClaimed_++);
            hold.unlock();
            SearchSegment(piece.Work, *first, *second, stop_);
            hold.lock();
            piece.Searched = true;
        } else {
            Encoder** unused = spare();
            Encoder* e = *unused;
            *unused = nullptr;
            hold.unlock();
            DestroyEncoder(e);
            hold.lock();
            continue;  // nothing for the calling thread to hear
        }
        workDone_.notify_one();
    }
    hold.unlock();
    DestroyEncoder(first);
    DestroyEncoder(second);
}

void SegmentedRun::StopWorkers() {
    if (workerCount_ == 0) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_.store(true);
    }
    workReady_.notify_all();
    for (int32_t i = 0; i < workerCount_; ++i) JoinWorkerThread(workers_[i]);
    workerCount_ = 0;
}

void SegmentedRun::Release() {
    StopWorkers();
    for (Encoder*& e : encoders_) {
        DestroyEncoder(e);
        e = nullptr;
    }
    if (pieces_ != nullptr) {
        for (uint64_t k = 0; k < pieceCap_; ++k) {
            EngineFree(pieces_[k].Data);
            for (ItemList& list : pieces_[k].Work.Items) FreeItemList(list);
        }
    }
    if (blocks_ != nullptr)
        for (uint64_t b = 0; b < blockCap_; ++b) FreeBlockBytes(blocks_[b].Work);
    EngineFree(pieces_);
    EngineFree(blocks_);
    pieces_ = nullptr;
    blocks_ = nullptr;
}

// Whether the next block to write is coded and no worker is writing.
bool SegmentedRun::WriteClaimable() const {
    return !writing_ && !WriterDone() && written_ < closed_ && blocks_[written_ % blockCap_].Coded;
}

// Called and left with the lock held: writes the blocks coded, in order,
// until the next is not coded yet, the writes have failed, the output has
// passed the file's length, or the run stops.
void SegmentedRun::WriteBlocks(std::unique_lock<std::mutex>& hold) {
    BitWriterState& w = encoder_.Stage.Writer;
    writing_ = true;
    while (!stop_.load() && written_ < closed_ && BlockAt(written_).Coded) {
        BlockWork& b = BlockAt(written_).Work;
        const bool lastBlocks = lastClosed_;
        hold.unlock();
        uint32_t failure = b.Failed ? static_cast<uint32_t>(StatusNoMemory) : static_cast<uint32_t>(StatusOk);
        if (failure == StatusOk) {
            AppendBlockBits(w, b);
            failure = w.Failure;
        }
        // Once the last block is closed no slot takes another block.
        if (lastBlocks) FreeBlockBytes(b);
        hold.lock();
        ++written_;
        writeFailure_ = failure;
        writeUnpackable_ = writerCount_.Unpackable != 0;
        writtenPacked_ = writerCount_.PackedLeft;
        workDone_.notify_one();
        if (WriterDone()) break;
    }
    writing_ = false;
}

// Maps a piece's pages before its first read, on a worker while the calling
// thread reads the pieces before it, so that the kernel's copy into it takes
// no page faults on the calling thread.
void SegmentedRun::TouchPiece(uint64_t k) {
    volatile uint8_t* data = PieceAt(k).Data;
    for (uint32_t at = 0; at < PieceDataSize; at += 4096) data[at] = 0;
}

// Before the first read into piece k: waits for the worker touching it, or,
// when none has taken it yet, keeps it and the pieces after it from them
// (the reads map them).
void SegmentedRun::AwaitTouched(uint64_t k) {
    std::unique_lock<std::mutex> hold(lock_);
    if (k >= touchEnd_) return;
    if (touchesClaimed_ <= k) {
        touchEnd_ = k;
        return;
    }
    workDone_.wait(hold, [&] { return PieceAt(k).Touched; });
}

// One read of the source, counted and told.  The count, or -1 after a
// failed read (failure_ set); a refusal sets failure_ too.
int32_t SegmentedRun::ReadTold(uint8_t* at, int32_t size) {
    // Counted as ReadCountedChunk counts, but for the CRC: the workers sum
    // each piece's and Join combines them.
    const int32_t count = ReadBytes(at, size, source_);
    if (count < 0) {
        failure_ = StatusFileError;
        return -1;
    }
    if (sumReads_ && count > 0) transfer_.Crc = UpdateCrc32(transfer_.Crc, at, static_cast<size_t>(count));
    transfer_.StepBytes = count;
    transfer_.BytesDone =
        static_cast<int32_t>(static_cast<uint32_t>(transfer_.BytesDone) + static_cast<uint32_t>(count));
    if (observer_.AfterRead != nullptr && !observer_.AfterRead(observer_.Context, transfer_))
        failure_ = StatusCancelled;
    return count;
}

// Reads the next chunk into the piece being read.  False once reading has
// ended (the end of the file, or a failure).
bool SegmentedRun::ReadChunk() {
    Piece& piece = PieceAt(readPiece_);
    const uint32_t start = static_cast<uint32_t>(readPiece_) * SegmentSize;
    if (fileOffset_ == start) {
        // A new piece: the 32 KB before it come from the piece before.
        if (readPiece_ > 0 && readPiece_ < pieceCap_) AwaitTouched(readPiece_);
        piece.Work.DataBase = readPiece_ == 0 ? 0 : start - SlideStep;
        if (readPiece_ > 0) {
            const Piece& before = PieceAt(readPiece_ - 1);
            std::memcpy(piece.Data, before.Data + (piece.Work.DataBase - before.Work.DataBase), SlideStep);
        }
    }
    const int32_t size = firstRead_ ? EncoderWindowData : static_cast<int32_t>(SlideStep);
    uint8_t* at = piece.Data + (fileOffset_ - piece.Work.DataBase);
    const bool wasFirst = firstRead_;
    firstRead_ = false;
    const int32_t count = ReadTold(at, size);
    if (failure_ != StatusOk) {
        // The refusal of the first report lets the search run through the
        // first window, which reads once more at its end.
        if (wasFirst && count == size && failure_ == StatusCancelled) ReadTold(at + count, static_cast<int32_t>(SlideStep));
        readEnded_ = true;
        return false;
    }
    fileOffset_ += static_cast<uint32_t>(count);
    if (holding_) {
        holding_ = false;
        Submit(readPiece_ - 1, count > 0);
        if (count == 0) {
            readEnded_ = true;
            return false;
        }
    }
    if (count < size) {
        Submit(readPiece_, false);
        ++readPiece_;
        readEnded_ = true;
        return false;
    }
    if (fileOffset_ == start + SegmentSize) {
        holding_ = true;
        ++readPiece_;
        return false;  // the piece is read
    }
    return true;
}

void SegmentedRun::Submit(uint64_t k, bool goesOn) {
    Piece& piece = PieceAt(k);
    SegmentWork& w = piece.Work;
    w.Data = piece.Data;
    w.Start = static_cast<uint32_t>(k) * SegmentSize;
    w.End = goesOn ? w.Start + SegmentSize : 0;
    w.DataEnd = goesOn ? w.End : fileOffset_;
    w.Method = method_;
    piece.Searched = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        submitted_ = k + 1;
        if (!goesOn) allSubmitted_ = true;
    }
    workReady_.notify_one();
}

// Joins the pieces searched, in order.  True when one was joined.
bool SegmentedRun::JoinReady() {
    bool any = false;
    while (failure_ == StatusOk && !transfer_.Unpackable) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (joined_ >= submitted_ || !PieceAt(joined_).Searched) break;
        }
        Join(PieceAt(joined_), joined_);
        ++joined_;
        any = true;
    }
    return any;
}

void SegmentedRun::Join(Piece& piece, uint64_t k) {
    SegmentWork& w = piece.Work;
    if (w.Failed) {
        failure_ = StatusNoMemory;
        return;
    }
    const int32_t entry = k == 0 ? EntryPlain : entry_;
    const ItemList& plain = w.Items[EntryPlain];
    const ItemList& afterMatch = w.Items[EntryAfterMatch];
    if (entry == EntryPlain) {
        CutBlocks(plain, 0, plain.Count);
    } else if (w.Converged) {
        CutBlocks(afterMatch, 0, w.JoinAt[EntryAfterMatch]);
        CutBlocks(plain, w.JoinAt[EntryPlain], plain.Count - w.JoinAt[EntryPlain]);
    } else {
        CutBlocks(afterMatch, 0, afterMatch.Count);
    }
    entry_ = w.Exit[entry];
    piece.LastBlock = closed_;
    transfer_.Crc = CombineCrc32(transfer_.Crc, w.Crc, w.DataEnd - w.Start);
}

// The block cuts of the one-search stream: where a group starts (every
// eighth item of the file) with the item buffer filled past BlockCutFill.
void SegmentedRun::CutBlocks(const ItemList& list, uint32_t first, uint32_t count) {
    const uint32_t* items = list.Items + first;
    uint32_t from = 0;
    uint32_t fill = bufferFill_;
    uint64_t index = itemIndex_;
    uint32_t i = 0;
    // A literal takes one byte, a match three; a group its flag byte too.
    auto one = [&](bool groupStart) {
        if (groupStart) {
            if (fill >= BlockCutFill) {
                AddRun(items + from, i - from);
                CloseBlock();
                from = i;
                fill = 0;
            }
            fill += 1;
        }
        fill += 1 + ((items[i] >> 30) & 2);
        ++i;
        ++index;
    };
    while (i < count && (index & 7) != 0) one(false);
    // Whole groups at once, from their match bits alone.
    for (; i + 8 <= count; i += 8, index += 8) {
        if (fill >= BlockCutFill) {
            AddRun(items + from, i - from);
            CloseBlock();
            from = i;
            fill = 0;
        }
        fill += 9 + 2 * MatchesOfGroup(list.MatchBits, first + i);
    }
    while (i < count) one((index & 7) == 0);
    AddRun(items + from, count - from);
    bufferFill_ = fill;
    itemIndex_ = index;
}

void SegmentedRun::AddRun(const uint32_t* items, uint32_t count) {
    // After a failure or Unpackable nothing more is coded, and the open
    // block's slot may still be a block in the workers' hands.
    if (count == 0 || Ending()) return;
    BlockWork& b = BlockAt(closed_).Work;
    if (b.RunCount == MaxBlockRuns) {
        failure_ = StatusNoMemory;  // cannot happen with pieces of SegmentSize
        return;
    }
    b.Runs[b.RunCount++] = ItemPiece{items, count};
}

void SegmentedRun::CloseBlock() {
    if (Ending()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        BlockAt(closed_).Coded = false;
        ++closed_;
    }
    workReady_.notify_one();
    // The next block's slot: free once the block there before is written.
    while (closed_ - seenWritten_ >= blockCap_ && !Ending()) Collect(true);
    if (!Ending()) BlockAt(closed_).Work.RunCount = 0;
}

// Takes in what the writer has done since the last call: the blocks
// written (freeing the pieces they held), the bytes written, a failed write
// and the output passing the file's length.  With wait, waits for one of
// them first.  True when a block was written.
bool SegmentedRun::Collect(bool wait) {
    uint64_t written;
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (wait) workDone_.wait(hold, [&] { return written_ != seenWritten_ || WriterDone(); });
        written = written_;
        transfer_.PackedLeft = writtenPacked_;
        if (writeUnpackable_) transfer_.Unpackable = 1;
        if (writeFailure_ != StatusOk && failure_ == StatusOk) failure_ = writeFailure_;
    }
    const bool any = written != seenWritten_;
    seenWritten_ = written;
    while (released_ < joined_ && PieceAt(released_).LastBlock < seenWritten_) ReleasePiece(released_++);
    return any;
}

// Stops the workers, the writer among them (the blocks not written yet are
// dropped), and gives the bit writer back to the calling thread with the
// writer's count.
void SegmentedRun::EndWriter() {
    StopWorkers();
    BitWriterState& w = encoder_.Stage.Writer;
    if (w.Transfer != &writerCount_) return;
    transfer_.PackedLeft = writerCount_.PackedLeft;
    if (writerCount_.Unpackable != 0) transfer_.Unpackable = 1;
    w.Transfer = &transfer_;
}

// A piece whose blocks are all written.  Once the reads have ended nothing
// is read into its slot again: its memory goes back now, while the calling
// thread waits for the last pieces anyway, instead of all at the end.
void SegmentedRun::ReleasePiece(uint64_t k) {
    if (!readEnded_ || holding_) return;
    Piece& piece = PieceAt(k);
    EngineFree(piece.Data);
    piece.Data = nullptr;
    for (ItemList& list : piece.Work.Items) FreeItemList(list);
}

// After Unpackable: the rest of the file is read and told, nothing more
// searched or written.
void SegmentedRun::ReadRest() {
    EndWriter();
    // The CRC of the bytes read but not joined, from the pieces that hold
    // them, and then of each read here.
    for (uint64_t k = joined_; k * SegmentSize < fileOffset_; ++k) {
        const uint32_t start = static_cast<uint32_t>(k) * SegmentSize;
        const uint32_t end = fileOffset_ - start < SegmentSize ? fileOffset_ : start + SegmentSize;
        const uint32_t base = k == 0 ? 0 : start - SlideStep;
        transfer_.Crc = UpdateCrc32(transfer_.Crc, PieceAt(k).Data + (start - base), end - start);
    }
    sumReads_ = true;
    uint8_t* scratch = pieces_[0].Data;
    if (holding_ || !readEnded_) {
        for (;;) {
            const int32_t size = firstRead_ ? EncoderWindowData : static_cast<int32_t>(SlideStep);
            firstRead_ = false;
            const int32_t count = ReadTold(scratch, size);
            if (failure_ != StatusOk || count < size) break;
        }
    }
}

uint32_t SegmentedRun::Run() {
    BitWriterState& w = encoder_.Stage.Writer;
    // The writer counts what it writes apart from the host's transfer.
    writerCount_ = transfer_;
    w.Transfer = &writerCount_;
    BlockAt(0).Work.RunCount = 0;
    while (failure_ == StatusOk && !transfer_.Unpackable) {
        bool moved = Collect(false);
        moved |= JoinReady();
        if (failure_ != StatusOk || transfer_.Unpackable) break;
        if (!readEnded_ && readPiece_ - released_ < pieceCap_) {
            while (ReadChunk()) {
            }
            moved = true;
            continue;
        }
        if (readEnded_ && !lastClosed_) {
            std::lock_guard<std::mutex> hold(lock_);
            if (joined_ == submitted_) lastClosed_ = true;
        }
        if (lastClosed_) {
            if (BlockAt(closed_).Work.RunCount > 0) CloseBlock();
            {
                std::lock_guard<std::mutex> hold(lock_);
                allClosed_ = true;
            }
            workReady_.notify_all();
            while (seenWritten_ < closed_ && failure_ == StatusOk && !transfer_.Unpackable) Collect(true);
            break;
        }
        if (!moved) {
            std::unique_lock<std::mutex> hold(lock_);
            workDone_.wait(hold, [&] {
                return (joined_ < submitted_ && PieceAt(joined_).Searched) || written_ != seenWritten_ ||
                       WriterDone();
            });
        }
    }
    if (failure_ != StatusOk) {
        EndWriter();
        return failure_;
    }
    if (transfer_.Unpackable) {
        ReadRest();
        return failure_;
    }
    // Every block is written: the end of the stream, the last byte
    // completed with zero bits, here.
    EndWriter();
    PutBits(w, 7, 0);
    DrainBits(w);
    FlushOutput(w);
    w.Bits = 0;
    w.BitCount = 0;
    return w.Failure;
}

}  // namespace

uint32_t EncodeSegmented(Encoder& encoder, FileHandle source, int32_t method, TransferState& transfer,
                         const ByteSink& output, const ReadObserver& observer, int32_t threads) {
    if (threads < 2 || transfer.OriginalSize <= static_cast<int32_t>(SegmentSize))
        return EncodeSource(encoder, source, method, transfer, output, observer, true);
    {
        SegmentedRun run(encoder, source, method, transfer, observer);
        if (run.Start(threads)) {
            const int32_t originalSize = transfer.OriginalSize;
            ResetBitWriter(encoder.Stage.Writer, output, transfer);
            transfer.Crc = 0xFFFFFFFFu;
            transfer.OriginalSize = originalSize;
            return run.Run();
        }
    }
    // Too little memory or no thread: the same stream on this thread.
    return EncodeSource(encoder, source, method, transfer, output, observer, true);
}

}  // namespace arj
