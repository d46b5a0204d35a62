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

}  // namespace arj
