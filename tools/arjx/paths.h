// Native paths (the command line's, '/' on Linux) and the engine's form of
// them (ANSI, '\'), and the file-system facts the commands need.
#pragma once

#include <cstdint>
#include <string>

namespace arjx {

#ifdef _WIN32
const char kNativeSeparator = '\\';
#else
const char kNativeSeparator = '/';
#endif

// The engine's form: every '/' becomes '\'.  (The engine maps '\' back to '/'
// at the Linux system call.)
std::string ToEngineForm(const std::string& nativePath);
// A path or stored name from the engine in the native form, for messages.
std::string ToNativeForm(const std::string& enginePath);

// The path with "." parts, doubled separators and "name/.." pairs removed,
// with native separators.  A relative path that leads out of the current
// folder ("../x") is made absolute, so that the name stored for it never
// climbs above the folder it is extracted into.
std::string CleanPath(const std::string& nativePath);

// The path made absolute (against the current folder) and cleaned.
std::string AbsolutePath(const std::string& nativePath);

// Whether the path is "." or a root ("/", "C:\\"): folders that have no name
// to store.
bool IsRootOrCurrent(const std::string& cleanPath);

enum class PathKind { Missing, File, Directory, Other };

// What lies at path, following symbolic links.
PathKind KindOf(const std::string& nativePath);
// Size of a regular file, 0 when it cannot be told.
int64_t FileSize(const std::string& nativePath);
// Whether path is a symbolic link (never on Windows).
bool IsSymbolicLink(const std::string& nativePath);
// Whether both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& nativePath);
bool RemoveFile(const std::string& nativePath);

}  // namespace arjx
