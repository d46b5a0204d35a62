// The thread count of adding: the host's setting, else the machine's.
#include "rewrite/add_threads.h"

#include <atomic>

#include "platform/fault_injection.h"
#include "platform/worker_thread.h"

namespace arj {

namespace {

// Past eight, the calling thread's writing and the file system take over.
constexpr int32_t DefaultThreadCap = 8;

// The host's setting; 0 until it sets one.  Atomic because a host may set it
// from any thread, while an operation runs on another.
std::atomic<int32_t> ThreadSetting{0};
std::atomic<int32_t> SegmentedMode{0};

}  // namespace

int32_t SetThreadSetting(int32_t threads) {
    const int32_t kept = threads < 0 ? 0 : threads > MaxAddThreads ? MaxAddThreads : threads;
    ThreadSetting.store(kept);
    return kept;
}

int32_t SetSegmentedSetting(int32_t on) {
    const int32_t kept = on != 0 ? 1 : 0;
    SegmentedMode.store(kept);
    return kept;
}

bool SegmentedSetting() { return SegmentedMode.load() != 0; }

int32_t AddThreadCount() {
    if (fault::Armed) return 1;
    const int32_t setting = ThreadSetting.load();
    if (setting > 0) return setting;
    const int32_t processors = ProcessorCount();
    if (processors < 1) return 1;
    return processors < DefaultThreadCap ? processors : DefaultThreadCap;
}

}  // namespace arj
