// A plain model of the match finder, written for reading rather than speed:
// 32-bit tables, byte-by-byte compares, the window refilled from memory in
// the same steps as the engine reads the file.  The engine's fast search
// must give exactly its items.
#include <algorithm>
#include <cstring>

#include "encode_harness.h"

namespace encodetest {
namespace {

// Holds each match back for one step: it is emitted only if the search at the next byte finds
// nothing longer, otherwise one literal goes out and the new match waits in its turn. head_ and
// chain_ hold window positions, and 0 ends a chain.
class ReferenceFinder {
public:
    ReferenceFinder(const std::vector<uint8_t>& source, int method) : source_(source) {
        static const uint32_t limits[4][2] = {{5, 6}, {5, 16}, {16, 32}, {64, 256}};
        firstLimit_ = limits[method - 1][0];
        afterMatchLimit_ = limits[method - 1][1];
    }

    std::vector<Item> Run() {
        int32_t n = Read(0, 65536);
        // What lies past a short file is zero (the engine clears it).
        remaining_ = n;
        bestLength_ = n < 2 ? n : 2;
        bestPosition_ = 0;
        position_ = 0;
        hash_ = ((window_[0] & 31u) * 1024u) ^ (window_[1] * 32u) ^ window_[2];
        Insert(0, hash_);
        while (remaining_ > 0) {
            const int32_t pendingLength = bestLength_;
            // Taken before Advance, which moves position_ and may slide the window under
            // bestPosition_.
            const uint32_t pendingDistance = position_ - bestPosition_;
            bestLength_ = pendingLength - 1;
            Advance();
            limit_ = firstLimit_;
            FindMatch();
            Settle();
            // A tie keeps the earlier match: with 5 pending, a new 5 loses and a 6 wins.
            if (bestLength_ > pendingLength || pendingLength < 3) {
                items_.push_back(Lit(window_[position_ - 1]));
                continue;
            }
            items_.push_back(Match(static_cast<uint16_t>(pendingLength), static_cast<uint16_t>(pendingDistance - 1)));
            // FindMatch has already entered the match's second byte, so this enters pendingLength
            // - 2 more; with the advances before and after, the position moves by pendingLength in
            // all.
            for (int32_t k = 0; k < pendingLength - 2; ++k) {
                Advance();
                Insert(position_, hash_);
            }
            Advance();
            limit_ = afterMatchLimit_;
            bestLength_ = 2;
            FindMatch();
            Settle();
        }
        return items_;
    }

private:
    int32_t Read(uint32_t at, int32_t count) {
        const size_t n = std::min(static_cast<size_t>(count), source_.size() - read_);
        std::copy(source_.begin() + static_cast<std::ptrdiff_t>(read_),
                  source_.begin() + static_cast<std::ptrdiff_t>(read_ + n), window_.begin() + at);
        read_ += n;
        return static_cast<int32_t>(n);
    }

    void Advance() {
        remaining_ -= 1;
        position_ += 1;
        if (position_ == 65536) Slide();
        hash_ = ((hash_ & 1023u) * 32u) ^ window_[position_ + 2];
    }

    void Slide() {
        std::memmove(window_.data(), window_.data() + 32768, 32768);
        // remaining_ counts bytes in the window, not in the source, and is 0 on arrival here, so
        // Settle ends matches at the refill border.
        remaining_ += Read(32768, 32768);
        position_ -= 32768;
        // 40000 becomes 7232, while 32768 and below become the end mark. Chain slots need no move,
        // since p and p - 32768 share one.
        for (uint32_t& v : head_) v = v > 32768 ? v - 32768 : 0;
        for (uint32_t& v : chain_) v = v > 32768 ? v - 32768 : 0;
    }

    void Insert(uint32_t p, uint32_t h) {
        chain_[p % 32768] = head_[h];
        head_[h] = p;
    }

    void Settle() {
        if (bestLength_ > remaining_) bestLength_ = remaining_;
        if (bestLength_ == 3 && position_ - bestPosition_ > 16384) bestLength_ = 2;
    }

    void Pass(uint32_t h, uint32_t off, uint32_t cap) {
        const uint32_t p = position_;
        int32_t budget = static_cast<int32_t>(limit_);
        // Running down to the floor clears the flag, but the distance return below leaves it
        // alone. At p = 30000, off = 0, candidate 3377 (distance 26623) is still tried; at p =
        // 40000 the floor is 13377, so 26622 is the farthest.
        const uint32_t floor = p > 32768 ? p + off - 26623 : off;
        uint32_t c = head_[h];
        while (c > floor) {
            if (p + off - c > 26623) return;
            budget -= 1;
            // Tested before the compare, so a limit of 5 tries four candidates; the flag then
            // marks this chain as too long.
            if (budget == 0) {
                flags_[h] = 1;
                return;
            }
            const uint32_t s = c - off;
            if (window_[s + bestLength_] == window_[p + bestLength_]) {
                uint32_t len = 0;
                while (len < cap && window_[s + len] == window_[p + len]) ++len;
                if (len == 3 && p - s > 16384) len = 2;
                if (static_cast<int32_t>(len) > bestLength_) {
                    bestLength_ = static_cast<int32_t>(len);
                    bestPosition_ = s;
                    if (len == cap) return;
                }
            }
            c = chain_[c % 32768];
        }
        flags_[h] = 0;
    }

    void FindMatch() {
        const uint32_t p = position_;
        uint32_t cap = 256;
        if (bestLength_ < 2) bestLength_ = 2;
        bestPosition_ = p;
        uint32_t h = hash_;
        uint32_t off = 0;
        // On a chain marked too long, looks up to 252 bytes ahead for an unmarked hash and
        // searches that chain instead, shifted back by off.
        if (flags_[h] == 1) {
            for (int k = 0; k < 253; ++k) {
                off += 1;
                h = ((h & 1023u) * 32u) ^ window_[p + off + 2];
                if (flags_[h] == 0) break;
            }
            if (off == 253) {
                off = 0;
                h = hash_;
            }
        }
        Pass(h, off, cap);
        // A match longer than off + 2 contains the three shifted bytes, so the first pass covers
        // it. Shorter ones may be missing from that chain: with off = 4 and a best of 6 or less,
        // the position's own chain is searched for up to 6 bytes.
        if (!(bestLength_ > static_cast<int32_t>(off + 2) || off == 0)) {
            cap = off + 2;
            Pass(hash_, 0, cap);
        }
        // Entered after the search, so a position never finds itself.
        Insert(p, hash_);
    }

    const std::vector<uint8_t>& source_;
    size_t read_ = 0;
    uint32_t firstLimit_ = 0, afterMatchLimit_ = 0, limit_ = 0;
    // The 512 extra bytes stay zero and let hashes and compares run past the window's end.
    std::vector<uint8_t> window_ = std::vector<uint8_t>(65536 + 512, 0);
    std::vector<uint32_t> head_ = std::vector<uint32_t>(32768, 0);
    std::vector<uint32_t> chain_ = std::vector<uint32_t>(32768, 0);
    std::vector<uint8_t> flags_ = std::vector<uint8_t>(32768, 0);
    uint32_t position_ = 0, bestPosition_ = 0, hash_ = 0;
    int32_t remaining_ = 0, bestLength_ = 0;
    std::vector<Item> items_;
};

}  // namespace

std::vector<Item> ReferenceItemsOf(const std::vector<uint8_t>& data, int method) {
    return ReferenceFinder(data, method).Run();
}

}  // namespace encodetest
