// The slow side of the bit reader: block reads from the archive and the
// byte-by-byte refill.
#include "decode/bit_reader.h"

#include "core/engine_state.h"

namespace arj {

namespace {

uint8_t InputBuffer[InputBufferSize];

// The bytes ServeNextEntryFromMemory handed on; null when none wait.
const uint8_t* HeldBytes = nullptr;
int32_t HeldCount = 0;

// Reads the next block of the entry into InputBuffer.  PackedLeft counts the
// entry's bytes not yet read into the buffer.  False when there is nothing
// more to take: the entry is used up, the archive has ended, or the read
// failed (StatusFileError).
bool ReadInputBlock(BitCursor& c) {
    TransferState& t = *c.Source->Transfer;
    if (t.PackedLeft <= 0) return false;
    const int32_t wanted = t.PackedLeft < InputBufferSize ? t.PackedLeft : InputBufferSize;
    const int32_t got = ReadBytes(InputBuffer, wanted, c.Source->Input);
    if (got <= 0) {
        // The archive ended before the entry did (or could not be read):
        // from here on the stream is zeros.
        if (got < 0) SetStatus(StatusFileError);
        t.PackedLeft = 0;
        return false;
    }
    t.PackedLeft -= got;
    c.Next = InputBuffer;
    c.Limit = InputBuffer + got;
    return true;
}

}  // namespace

BitCursor RefillBitsSlow(BitCursor c) {
    while (c.BitCount < RefilledBits) {
        if (c.Next == c.Limit && !ReadInputBlock(c)) {
            // Nothing read ahead lies below BitCount now (a whole-word
            // refill needs 8 bytes before the limit), so the buffer below
            // the valid bits is zero: the stream goes on with zeros, counted
            // so that taking one shows (ReadPastData).
            c.Source->ZeroBits += 63 - c.BitCount;
            c.BitCount = 63;
            break;
        }
        c.Bits |= static_cast<uint64_t>(*c.Next++) << (56 - c.BitCount);
        c.BitCount += 8;
    }
    return c;
}

void ServeNextEntryFromMemory(const uint8_t* bytes, int32_t count) {
    HeldBytes = bytes;
    HeldCount = count;
}

BitCursor InitBitReader(BitSource& source) {
    source.ZeroBits = 0;
    BitCursor c = {0, 0, InputBuffer, InputBuffer, &source};
    if (HeldBytes != nullptr && HeldCount == source.Transfer->PackedLeft) {
        // The whole entry is one block already read: the refills take it in
        // place and, once it is used up, find nothing left to read.
        c.Next = HeldBytes;
        c.Limit = HeldBytes + HeldCount;
        source.Transfer->PackedLeft = 0;
    }
    HeldBytes = nullptr;
    RefillBits(c);
    return c;
}

void FinishBitReader(BitCursor c) {
    c.Source->Transfer->PackedLeft += static_cast<int32_t>(c.Limit - c.Next);
}

}  // namespace arj
