// The wording of every archive status: the engine reports numbers only, the
// tool owns the text the user reads.
#pragma once

#include <cstdint>

namespace arjx {

// One sentence, without a final full stop, for a status of arjengine.h; a
// general sentence for a code the header does not name.
const char* StatusMessage(uint32_t status);

}  // namespace arjx
