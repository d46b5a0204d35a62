// The stub file GetSfxHead2 writes: the embedded program, and for a sealed
// stub the configuration block's template and the trailing area (layout in
// vkvod40.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "arjengine.h"

namespace arj {

// 1 when options ask for a sealed stub (StubKind 2 or more, StubVariant
// neither 0 nor 1); a null options is the plain stub.
int IsSealedStub(const SfxOptions* options);
// Fills the template block (VKVOD40_BLOCK_SIZE bytes) and the trailing area
// (VKVOD40_TRAILER_SIZE bytes) of a sealed stub for options.
void BuildBlockTemplate(const SfxOptions* options, uint8_t* block);
void BuildTrailer(const SfxOptions* options, uint32_t programSize, uint8_t* trailer);
// Writes the stub file at path; 1 on success, else 0 with no file left.
int WriteStubFile(const char* path, const SfxOptions* options);

}  // namespace arj
