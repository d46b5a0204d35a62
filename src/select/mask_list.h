// File mask lists: the host's (and the engine's own) lists of DOS masks or
// paths, and the limits they keep.  A mask is split once, when it is
// appended, into its directory, its name and its extension.
#pragma once
#include <cstddef>
#include <cstdint>

#include "arjengine.h"

namespace arj {

// The longest mask AppendMask stores.  MaskName and MaskExt are 256-byte
// fields and the matcher's buffers hold 255 characters, so a longer mask is
// refused as a whole rather than stored cut (a cut mask would select names
// the host never asked for).
constexpr size_t MaxMaskLength = 255;
constexpr size_t MaskFieldSize = sizeof(MaskNode::MaskName);

// Empties list without releasing anything.
void ClearMaskList(FileMaskList* list);

// Appends mask (slashes taken as backslashes) to list.  1, or 0: a mask
// longer than MaxMaskLength is refused with the status left as it is, since
// no status names a bad mask and StatusNoMemory would tell the host it ran
// out of memory; an allocation failure sets StatusNoMemory and leaves the
// list unchanged.
int32_t AppendMask(const char* mask, FileMaskList* list);

// Releases every node of list; the list becomes empty.
void ReleaseMaskList(FileMaskList* list);

}  // namespace arj
