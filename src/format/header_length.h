// A header's length on disk, measured from the bytes read of it and the
// archive behind them: the chain of extended headers may run past what
// was read.
#pragma once
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

// The header's total length on disk: 10 + basic size + the extended-header
// chain.  The chain is followed in buffered (the bytes from the id, as far
// as they were read) and then in the file behind it, from headerPos.  A chain
// cut short by the end of the file ends there.  -1 when the total would not
// fit 32 bits.
int32_t MeasureHeaderLength(FileHandle file, int32_t headerPos, int32_t basicSize,
                            const uint8_t* buffered, int32_t bufferedLength);

}  // namespace arj
