#include "core/engine_state.h"

namespace arj {

// Zero-initialised at load: no callbacks, no options, StatusOk, no password.
EngineState Engine;

}  // namespace arj
