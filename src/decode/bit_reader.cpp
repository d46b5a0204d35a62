// The slow side of the bit reader: block reads from the decoder's source and
// the byte-by-byte refill.
#include "decode/bit_reader.h"

#include "arjengine.h"

namespace arj {

namespace {

// Reads the next block of the entry into the decoder's InputBuffer.
// PackedLeft counts the entry's bytes not yet read into the buffer.  False
// when there is nothing more to take: the entry is used up, the source has
// ended, or the read failed (StatusFileError).
bool ReadInputBlock(Decoder& d, BitCursor& c) {
    TransferState& t = *d.Transfer;
    if (t.PackedLeft <= 0) return false;
    const int32_t wanted = t.PackedLeft < InputBufferSize ? t.PackedLeft : InputBufferSize;
    const int32_t got = d.Input.Read(d.Input.Context, d.InputBuffer, wanted);
    if (got <= 0) {
        // The source ended before the entry did (or could not be read):
        // from here on the stream is zeros.
        if (got < 0) d.Status = StatusFileError;
        t.PackedLeft = 0;
        return false;
    }
    t.PackedLeft -= got;
    c.Next = d.InputBuffer;
    c.Limit = d.InputBuffer + got;
    return true;
}

}  // namespace

BitCursor RefillBitsSlow(Decoder& d, BitCursor c) {
    while (c.BitCount < RefilledBits) {
        if (c.Next == c.Limit && !ReadInputBlock(d, c)) {
            // Nothing read ahead lies below BitCount now (a whole-word
            // refill needs a whole word before the limit), so the buffer below
            // the valid bits is zero: the stream goes on with zeros, counted
            // so that taking one shows (ReadPastData).
            d.ZeroBits += BitWordBits - 1 - c.BitCount;
            c.BitCount = BitWordBits - 1;
            break;
        }
        c.Bits |= static_cast<BitWord>(*c.Next++) << (RefilledBits - c.BitCount);
        c.BitCount += 8;
    }
    return c;
}

BitCursor InitBitReader(Decoder& d) {
    d.ZeroBits = 0;
    BitCursor c = {0, 0, d.InputBuffer, d.InputBuffer};
    if (d.HeldBytes != nullptr && d.HeldCount == d.Transfer->PackedLeft) {
        // The whole entry is one block already read: the refills take it in
        // place and, once it is used up, find nothing left to read.
        c.Next = d.HeldBytes;
        c.Limit = d.HeldBytes + d.HeldCount;
        d.Transfer->PackedLeft = 0;
    }
    d.HeldBytes = nullptr;
    RefillBits(d, c);
    return c;
}

void FinishBitReader(Decoder& d, BitCursor c) {
    d.Transfer->PackedLeft += static_cast<int32_t>(c.Limit - c.Next);
}

}  // namespace arj
