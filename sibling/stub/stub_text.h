// Small text helpers of the self-extracting program, which has no C
// runtime on Windows: bounded copies, path joins and numbers as text.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Copies src into dst (size bytes); false (dst then cut) when it does not fit.
bool CopyText(char* dst, const char* src, size_t size);
// Appends src to the text in dst (size bytes); false when it does not fit.
bool AppendText(char* dst, const char* src, size_t size);
// dst := folder, the target's separator unless folder ends in one (or is
// empty), then name.  False when it does not fit.
bool JoinPath(const char* folder, const char* name, char* dst, size_t size);
// The decimal digits of value, into out (at least 21 bytes); returns out.
char* NumberText(uint64_t value, char* out);
// value as decimal text, right-aligned in width characters.
char* PaddedNumberText(uint64_t value, int width, char* out);

}  // namespace arj
