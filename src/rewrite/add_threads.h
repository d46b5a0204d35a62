// How many threads compress the files of one add operation.
#pragma once
#include <cstdint>

namespace arj {

// Most threads an add operation starts.
constexpr int32_t MaxAddThreads = 64;

// The host's thread setting (SetThreadCountArc): 0 for the machine's count,
// 1 for none, else up to MaxAddThreads (more is taken as MaxAddThreads, less
// than 0 as 0).  Kept for the life of the library: the sessions and their
// resets leave it.  Returns the setting stored.
int32_t SetThreadSetting(int32_t threads);

// The thread count for the add operation about to run: the host's setting
// when it is not 0, else the processor count capped at 8.  1 means the
// calling thread compresses every file itself, starting no thread.  Also 1
// while a test seam is armed: the seams count calls in the order they come,
// which only one thread keeps fixed.
int32_t AddThreadCount();

// The host's choice of segmented compression (SetSegmentedModeArc): 1 on, 0
// off (any other value counts as 1).  Kept for the life of the library.
// Returns the setting stored.
int32_t SetSegmentedSetting(int32_t on);
// Whether adding compresses in segments: the long-chain marks cleared at
// every 1 MB of a file, so that a large file is compressed on several
// threads into the same archive as on one (encode/segment_encoder.h).
bool SegmentedSetting();

}  // namespace arj
