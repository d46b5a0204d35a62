// How many threads compress the files of one add operation: the engine's
// thread count (core/thread_setting.h).
#pragma once
#include <cstdint>

#include "core/thread_setting.h"

namespace arj {

// Most threads an add operation starts.
constexpr int32_t MaxAddThreads = MaxEngineThreads;

// The thread count for the add operation about to run (EngineThreadCount).
inline int32_t AddThreadCount() { return EngineThreadCount(); }

// The host's choice of segmented compression (SetSegmentedModeArc): 1 on, 0
// off (any other value counts as 1).  Kept for the life of the library.
// Returns the setting stored.
int32_t SetSegmentedSetting(int32_t on);
// Whether adding compresses in segments: the long-chain marks cleared at
// every 1 MB of a file, so that a large file is compressed on several
// threads into the same archive as on one (encode/segment_encoder.h).
bool SegmentedSetting();

}  // namespace arj
