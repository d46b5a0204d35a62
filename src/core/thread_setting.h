// How many threads the engine's operations spread their work over: the
// host's setting (SetThreadCountArc), else the machine's processors.
#pragma once
#include <cstdint>

namespace arj {

// Most threads an operation starts.
constexpr int32_t MaxEngineThreads = 64;

// The host's thread setting (SetThreadCountArc): 0 for the machine's count,
// 1 for none, else up to MaxEngineThreads (more is taken as
// MaxEngineThreads, less than 0 as 0).  Kept for the life of the library:
// the sessions and their resets leave it.  Returns the setting stored.
int32_t SetThreadSetting(int32_t threads);

// The thread count for the operation about to run: the host's setting when
// it is not 0, else the processor count capped at 8.  1 means the calling
// thread does all the work itself, starting no thread.  Also 1 while a test
// seam is armed: the seams count calls in the order they come, which only
// one thread keeps fixed.
int32_t EngineThreadCount();

}  // namespace arj
