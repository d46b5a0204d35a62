// The host's choice of segmented compression for adding.
#include "rewrite/add_threads.h"

#include <atomic>

namespace arj {

namespace {

// Off until the host asks; atomic because a host may set it from any
// thread, while an operation runs on another.
std::atomic<int32_t> SegmentedMode{0};

}  // namespace

int32_t SetSegmentedSetting(int32_t on) {
    const int32_t kept = on != 0 ? 1 : 0;
    SegmentedMode.store(kept);
    return kept;
}

bool SegmentedSetting() { return SegmentedMode.load() != 0; }

}  // namespace arj
