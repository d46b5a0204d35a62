// The thread start shared by both backends: the test seam in front of the
// system's start.
#include "platform/worker_thread.h"

#include <atomic>

namespace arj {

namespace {

std::atomic<int32_t> StartsLeft{-1};  // negative: no limit

bool TakeStart() {
    int32_t left = StartsLeft.load();
    while (left >= 0) {
        if (left == 0) return false;
        if (StartsLeft.compare_exchange_weak(left, left - 1)) return true;
    }
    return true;
}

}  // namespace

void LimitWorkerThreadsForTest(int32_t count) { StartsLeft.store(count < 0 ? -1 : count); }

bool StartWorkerThread(WorkerThread& thread, void (*run)(void* context), void* context) {
    thread.Run = run;
    thread.Context = context;
    thread.Started = false;
    if (!TakeStart() || !StartNativeThread(thread)) return false;
    thread.Started = true;
    return true;
}

}  // namespace arj
