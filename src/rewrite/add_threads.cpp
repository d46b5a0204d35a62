// The thread count of adding: a host or benchmark setting, else the machine's.
#include "rewrite/add_threads.h"

#include <cstdlib>

#include "platform/fault_injection.h"
#include "platform/worker_thread.h"

namespace arj {

namespace {

// Past eight, the calling thread's writing and the file system take over.
constexpr int32_t DefaultThreadCap = 8;

}  // namespace

int32_t AddThreadCount() {
    if (fault::Armed) return 1;
    if (const char* setting = std::getenv("ARJ_ADD_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && value >= 1 && value <= MaxAddThreads) return static_cast<int32_t>(value);
    }
    const int32_t processors = ProcessorCount();
    return processors < DefaultThreadCap ? processors : DefaultThreadCap;
}

}  // namespace arj
