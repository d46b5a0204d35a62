// File mask lists: the host's (and the engine's own) lists of DOS masks or
// paths.  The exports InitFileMaskList, AppendFileMask and DoneFileMaskList
// are declared in arjengine.h; this header holds the limits they keep.
#pragma once
#include <cstddef>

#include "arjengine.h"

namespace arj {

// The longest mask AppendFileMask stores.  MaskName and MaskExt are 256-byte
// fields and the matcher's buffers hold 255 characters, so a longer mask is
// refused as a whole rather than stored cut (a cut mask would select names
// the host never asked for).
constexpr size_t MaxMaskLength = 255;
constexpr size_t MaskFieldSize = sizeof(MaskNode::MaskName);

}  // namespace arj
