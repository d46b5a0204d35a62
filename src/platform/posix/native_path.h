// The engine's paths at the POSIX system call: backslashes become slashes.
// Paths holding a wildcard ('*' or '?') are refused, as Windows refuses
// them, and so are paths that do not fit the output buffer.
#pragma once
#include <cstddef>

namespace arj {

// Writes the native form of enginePath into out (size bytes, terminated).
// False, with out set to "", for a null or refused path.
bool ToNativePath(const char* enginePath, char* out, size_t size);

}  // namespace arj
