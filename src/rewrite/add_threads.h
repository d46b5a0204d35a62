// How many threads compress the files of one add operation.
#pragma once
#include <cstdint>

namespace arj {

// Most threads an add operation starts.
constexpr int32_t MaxAddThreads = 64;

// The thread count for the add operation about to run, read anew each time:
// the environment variable ARJ_ADD_THREADS when it holds a number from 1 to
// MaxAddThreads, else the processor count capped at 8.  1 means the calling
// thread compresses every file itself, starting no thread.  Also 1 while a
// test seam is armed: the seams count calls in the order they come, which
// only one thread keeps fixed.
int32_t AddThreadCount();

}  // namespace arj
