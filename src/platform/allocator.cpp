// The engine allocator: the C heap behind the Alloc seam.  A request for zero
// bytes still gets a distinct block, so a null result always means failure.
#include "platform/allocator.h"

#include <cstdlib>

#include "platform/fault_injection.h"

namespace arj {

void* EngineAlloc(size_t bytes) {
    if (fault::ShouldFail(FaultSite::Alloc)) return nullptr;
    return std::malloc(bytes != 0 ? bytes : 1);
}

void* EngineAllocZeroed(size_t bytes) {
    if (fault::ShouldFail(FaultSite::Alloc)) return nullptr;
    return std::calloc(bytes != 0 ? bytes : 1, 1);
}

void EngineFree(void* block) { std::free(block); }

}  // namespace arj
