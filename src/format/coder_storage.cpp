// The storage of coder_storage.h.  Zero at load; nothing runs at load time.
#include "format/coder_storage.h"

namespace arj {

alignas(64) uint8_t EncoderWindow[EncoderWindowSize];
uint16_t TreeLeft[TreeNodeCount];
uint16_t TreeRight[TreeNodeCount];

}  // namespace arj
