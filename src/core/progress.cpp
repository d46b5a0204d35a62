// Progress reporting and the source chunk reader.
#include "core/progress.h"

#include "core/engine_state.h"
#include "platform/crc32.h"
#include "platform/file_io.h"

namespace arj {
namespace {

// Above this, done * 100 would leave the signed 32-bit range.
constexpr int32_t HalvingThreshold = 20971520;  // 0x1400000

int32_t Percentage(int32_t done, int32_t total) {
    while (done >= HalvingThreshold) {
        done >>= 1;  // arithmetic shift: a negative total stays negative
        total >>= 1;
    }
    if (total == 0) return 0;
    // In 64 bits, so that a negative count (a file of 2 GiB or more) cannot
    // overflow; for every count the halving leaves, the result is the
    // 32-bit one.
    return static_cast<int32_t>(static_cast<int64_t>(done) * 100 / total);
}

}  // namespace

bool TellProgress(const TransferState& t) {
    const auto& slot = Engine.Callbacks.ProgressProc;
    if (slot.Proc == nullptr) return true;
    return slot.Proc(slot.User, Percentage(t.BytesDone, t.OriginalSize), t.StepBytes) != 0;
}

void ReportProgress(const TransferState& t) {
    if (!TellProgress(t)) SetStatus(StatusCancelled);
}

int32_t ReadCountedChunk(FileHandle source, TransferState& t, void* buffer, int32_t size) {
    const int32_t count = ReadBytes(buffer, size, source);
    if (count < 0) return -1;
    if (count > 0) t.Crc = UpdateCrc32(t.Crc, buffer, static_cast<size_t>(count));
    t.StepBytes = count;
    // Wrapping, as the 32-bit counter of a file past 2 GiB would.
    t.BytesDone = static_cast<int32_t>(static_cast<uint32_t>(t.BytesDone) + static_cast<uint32_t>(count));
    return count;
}

int32_t ReadSourceChunk(FileHandle source, TransferState& t, void* buffer, int32_t size) {
    const int32_t count = ReadCountedChunk(source, t, buffer, size);
    if (count < 0) {
        SetStatus(StatusFileError);
        return 0;
    }
    ReportProgress(t);
    return count;
}

}  // namespace arj
