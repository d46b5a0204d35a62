// A libFuzzer mutator for the targets that read whole archives (list,
// testarc): libFuzzer's own mutation first, then every header CRC the
// mutant's frame still allows is written anew, so that a changed name, flag,
// method or size reaches the code behind the scan's CRC check instead of
// ending there.  One mutant in eight stays as mutated, so the damage paths
// keep their share.  Linked only into the libFuzzer programs; the replay
// builds run the saved inputs as they are.
#include <cstddef>
#include <cstdint>

#include "format/arj_format.h"
#include "platform/crc32.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// Walks the headers from the first id (a prefix may stand in front) and
// rewrites the CRC of each basic and extended header, following each local
// header's compressed size to the next one.  Stops at the end marker, at
// bytes that are no header, or where a header would run past the end.
void RepairHeaderCrcs(uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 1 < size && !(data[at] == arj::HeaderIdLow && data[at + 1] == arj::HeaderIdHigh)) ++at;
    for (bool main = true;; main = false) {
        if (at + 4 > size || data[at] != arj::HeaderIdLow || data[at + 1] != arj::HeaderIdHigh) return;
        const size_t basic = arj::GetU16(data + at + 2);
        if (basic == 0 || basic > static_cast<size_t>(arj::MaxBasicSize) || at + 4 + basic + 4 > size) return;
        arj::PutU32(data + at + 4 + basic, arj::Crc32Of(data + at + 4, basic));
        const size_t packed = (!main && basic >= 16) ? arj::GetU32(data + at + arj::hdr::CompressedSize) : 0;
        size_t next = at + 4 + basic + 4;
        for (;;) {
            if (next + 2 > size) return;
            const size_t extended = arj::GetU16(data + next);
            next += 2;
            if (extended == 0) break;
            if (next + extended + 4 > size) return;
            arj::PutU32(data + next + extended, arj::Crc32Of(data + next, extended));
            next += extended + 4;
        }
        if (packed > size - next) return;
        at = next + packed;
    }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 != 0) RepairHeaderCrcs(data, size);
    return size;
}
