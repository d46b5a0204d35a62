// The engine's paths at the POSIX system call.  Engine paths are ANSI
// (Windows-1252, or the ANSI page the host selected) with backslashes; names
// on Linux disks are UTF-8 with slashes, so every path is converted on its
// way into the system and every name the system hands back is converted on
// its way out.  Every ANSI page has a UTF-8 form for every byte, so the way
// in always converts; the way out fails for bytes that are not UTF-8 and for
// characters the code page lacks, and such a name is never passed on under
// another one.  Every
// character but the zero byte is taken as it is: '*', '?', ':' and the
// others Windows refuses are legal in a posix name, and extraction keeps
// them (the adding side refuses paths with a wildcard itself).
#pragma once
#include <cstddef>

#include "platform/paths.h"

namespace arj {

// Room for the native form of any engine path: up to three UTF-8 bytes
// stand for one ANSI character.
constexpr size_t NativePathSize = 3 * EnginePathSize;

// Writes the native form of enginePath into out (NativePathSize bytes,
// terminated).  False, with out set to "", for a null path or one of limit
// characters or more.
bool ToNativePath(const char* enginePath, size_t limit, char* out);

// Writes the engine form of a native path or name (slashes become
// backslashes) into out (size bytes, terminated).  False, with out set to
// "", when native is not UTF-8, holds a character the ANSI page lacks, or
// does not fit.
bool ToEnginePath(const char* native, char* out, size_t size);

}  // namespace arj
