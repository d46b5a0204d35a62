// The stub program, embedded at build time from the built stub binary
// (sibling/cmake/embed_file.cmake writes the array).
#pragma once
#include <cstdint>

namespace arj {

extern const unsigned char StubProgram[];
extern const uint32_t StubProgramSize;

}  // namespace arj
