// ResizeFile's work: copy a finished file to its destination, split into
// volumes when it is longer than the volume size (contract in vkvod40.h).
#pragma once
#include <cstdint>

namespace arj {

// 0 on success, else an archive status (StatusFileError, StatusWriteShort,
// StatusNoMemory, StatusCancelled).
int32_t WriteVolumes(const char* source, const char* destination, uint32_t volumeSize);

}  // namespace arj
