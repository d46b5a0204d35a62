// The bit writer: every compressed byte of an entry reaches the archive
// through here.
//
// Bits are appended most significant first; the stream's first bit is bit 7
// of its first byte.  They wait in a 64-bit accumulator (right-aligned: its
// low BitCount bits are pending) and move on in whole bytes: through
// PutBits four at a time while the output buffer has room, or, for a
// block's items, through a BitRun that keeps the accumulator in locals and
// stores all whole bytes at once after each item.  Either way a code costs
// a shift and an OR.
// The byte stream is exactly the one a byte-at-a-time writer gives: the
// accumulator is drained to whole bytes at the end of every block, so bytes
// enter the 16 KB buffer, and the buffer is written, at the same points of
// the entry as they would byte by byte.
//
// The buffer is written when a byte arrives and finds it full, and once more
// at the end of the entry.  The writer is bound per entry to the sink it
// writes to and to the entry's transfer record, whose PackedLeft counts the
// bytes written; the write that takes it past OriginalSize raises
// Unpackable, which makes the caller store the file instead.  Writing goes
// on after that (the stored copy overwrites it).  Once the compression has
// failed (Failure non-zero: a write here, or a read of the source) nothing
// more is written.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/transfer_state.h"
#include "encode/encoder.h"
#include "platform/file_io.h"

namespace arj {

constexpr int32_t OutputBufferSize = 16384;

struct BitWriterState {
    uint64_t Bits;             // pending bits in the low BitCount bits
    uint32_t BitCount;         // below 32 between calls of PutBits
    uint8_t* Buffer;           // OutputBufferSize bytes, held per operation
    int32_t Fill;              // bytes waiting in Buffer
    ByteSink Output;           // where the buffer is written
    TransferState* Transfer;   // counts what is written; null while unbound
    uint32_t Failure;          // the compression's latest failure, 0 while none
};

// Starts an entry: empties the writer (no pending bits, empty buffer, no
// failure), binds it to output and transfer, and clears transfer,
// Unpackable and StepBytes included.
void ResetBitWriter(BitWriterState& writer, const ByteSink& output, TransferState& transfer);

// Empties the writer and unbinds it; the buffer stays as it is.
void EmptyBitWriter(BitWriterState& writer);

// Writes the buffer to the bound output and empties it.  Does nothing (and
// drops the buffer's contents) once Failure is set.  A failed write sets it
// to StatusFileError, a short one to StatusWriteShort.
void FlushOutput(BitWriterState& writer);

// Appends one byte to the buffer, writing the buffer first when it is full.
void PutByte(BitWriterState& writer, uint8_t b);

// Moves the whole bytes of the accumulator into the buffer; at most 7 bits
// stay pending.
void DrainBits(BitWriterState& writer);

// Appends the low n bits of value (n from 0 to 32, value below 2^n), most
// significant first.
inline void PutBits(BitWriterState& w, uint32_t n, uint32_t value) {
    w.Bits = (w.Bits << n) | value;
    w.BitCount += n;
    if (w.BitCount >= 32) {
        w.BitCount -= 32;
        const uint32_t word = static_cast<uint32_t>(w.Bits >> w.BitCount);
        if (w.Fill <= OutputBufferSize - 4) {
            uint8_t* out = w.Buffer + w.Fill;
            out[0] = static_cast<uint8_t>(word >> 24);
            out[1] = static_cast<uint8_t>(word >> 16);
            out[2] = static_cast<uint8_t>(word >> 8);
            out[3] = static_cast<uint8_t>(word);
            w.Fill += 4;
        } else {
            PutByte(w, static_cast<uint8_t>(word >> 24));
            PutByte(w, static_cast<uint8_t>(word >> 16));
            PutByte(w, static_cast<uint8_t>(word >> 8));
            PutByte(w, static_cast<uint8_t>(word));
        }
    }
}

// The bit writer's state copied into locals for a run of codes (a block's
// items), so that codes do not chain through memory.  The bits wait in a
// machine word (64 or 32 bits), so that a 32-bit build pays no two-register
// shifts for them.  Codes are collected with Put, and Flush moves the whole
// bytes out in one word store, with no branch on how many there are: the
// bits, the bytes and the writes are those of PutBits, since bytes enter
// the buffer in order and a nearly full buffer takes them one at a time
// through PutByte.  Commit writes the state back; nothing else may use the
// bit writer while a run is open.
class BitRun {
public:
#ifdef ARJ_RUN64
    using Word = uint64_t;
#else
    using Word = uintptr_t;
#endif
    static constexpr uint32_t WordBits = 8 * sizeof(Word);
    // Bits that may be added between two Flush calls, to the 7 or fewer
    // that wait after one: 56, or 24 in a 32-bit word.
    static constexpr uint32_t Room = WordBits - 8;
    static_assert(WordBits == 64 || WordBits == 32, "a word of 32 or 64 bits");

    // Opens with the whole bytes of the writer moved out already.
    explicit BitRun(BitWriterState& writer)
        : writer_(writer),
          bits_(static_cast<Word>(writer.Bits)),
          count_(writer.BitCount),
          out_(writer.Buffer + writer.Fill),
          wordLimit_(writer.Buffer + (OutputBufferSize - static_cast<int32_t>(sizeof(Word)))),
          itemLimit_(writer.Buffer + (OutputBufferSize - ItemRoom)) {
        Flush();
    }

    void Commit() {
        writer_.Bits = bits_;
        writer_.BitCount = count_;
        writer_.Fill = static_cast<int32_t>(out_ - writer_.Buffer);
    }

    // Adds the low n bits of value (value below 2^n); at most Room bits may
    // wait between two Flush calls.
    void Put(uint32_t n, uint32_t value) {
        bits_ = (bits_ << n) | value;
        count_ += n;
    }

    // An item: its code (charLength bits of charCode, at most 16), then its
    // position part, and the whole bytes moved out.  The part is codeBits
    // bits (at most 30): the position code shifted left by lowCount and the
    // lowCount low bits of the distance, lowBits, both masked with keep (0
    // for a literal, which sends none: codeBits is 0 then).  A 64-bit word
    // takes it all before one Flush.  A 32-bit one flushes after the code,
    // and then takes a part of up to Room bits whole (a literal's, and
    // nearly every match's); a longer part is split between the position
    // code and the low bits, with one more flush.
    void PutItem(uint32_t charLength, uint32_t charCode, uint32_t codeBits, uint32_t code, uint32_t lowCount,
                 uint32_t lowBits, uint32_t keep) {
        Put(charLength, charCode);
        if constexpr (WordBits == 64) {
            Put(codeBits, (code | lowBits) & keep);
            Flush();
            return;
        }
        const bool room = out_ <= itemLimit_;
        if (__builtin_expect(codeBits <= Room, 1)) {
            const uint32_t part = (code | lowBits) & keep;
            if (room) {
                // Room for the whole item: the stores need no check.
                Store();
                Put(codeBits, part);
                Store();
            } else {
                Flush();
                Put(codeBits, part);
                Flush();
            }
            return;
        }
        lowCount &= keep;
        const uint32_t high = (code & keep) >> lowCount;
        lowBits &= keep;
        if (room) {
            Store();
            Put(codeBits - lowCount, high);
            Store();
            Put(lowCount, lowBits);
            Store();
        } else {
            Flush();
            Put(codeBits - lowCount, high);
            Flush();
            Put(lowCount, lowBits);
            Flush();
        }
    }

    // Moves the whole bytes out: at most 7 bits stay.
    void Flush() {
        if (out_ <= wordLimit_) {
            Store();
        } else {
            out_ = Spill(writer_, bits_, count_, out_);
            count_ &= 7;
        }
    }

private:
    // An item moves at most 7 whole bytes out (7 pending bits and 46 of its
    // own); its last store writes a word from there.
    static constexpr int32_t ItemRoom = 8 + static_cast<int32_t>(sizeof(Word));

    // Flush where the buffer has room for a word.
    void Store() {
        // The pending bits at the top of a word, stored most significant
        // byte first; the bytes past the whole ones are rewritten later.
        const Word top = ByteSwap((bits_ << 1) << (WordBits - 1 - count_));
        std::memcpy(out_, &top, sizeof top);
        out_ += count_ >> 3;
        count_ &= 7;
    }

    static Word ByteSwap(Word v) {
        if constexpr (WordBits == 64) {
            return static_cast<Word>(__builtin_bswap64(static_cast<uint64_t>(v)));
        } else {
            return static_cast<Word>(__builtin_bswap32(static_cast<uint32_t>(v)));
        }
    }

    // Flush near the buffer's end: the bytes one at a time through the
    // writer, which writes the buffer when it is full.  The state goes in
    // and out by value, so that the run's own stays in registers.
    __attribute__((noinline)) static uint8_t* Spill(BitWriterState& w, Word bits, uint32_t count, uint8_t* out) {
        w.Bits = bits;
        w.BitCount = count;
        w.Fill = static_cast<int32_t>(out - w.Buffer);
        DrainBits(w);
        return w.Buffer + w.Fill;
    }

    BitWriterState& writer_;
    Word bits_;
    uint32_t count_;
    uint8_t* out_;
    uint8_t* const wordLimit_;
    uint8_t* const itemLimit_;
};

}  // namespace arj
