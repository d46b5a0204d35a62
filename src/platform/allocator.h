// The engine's one heap allocator.  Every allocation the engine makes goes
// through here so tests can make the Nth one fail.
#pragma once
#include <cstddef>

namespace arj {

// Returns null on failure (never throws).
void* EngineAlloc(size_t bytes);
// Same, with the bytes zeroed.
void* EngineAllocZeroed(size_t bytes);
// Accepts null.
void EngineFree(void* block);

}  // namespace arj
