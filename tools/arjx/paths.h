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
// Whether both paths name the same existing file: the same device and
// index (volume serial and file index on Windows), however spelled.
bool SameFile(const std::string& a, const std::string& b);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& nativePath);
bool RemoveFile(const std::string& nativePath);
// Removes the folder with everything below it (symbolic links are removed,
// not followed).
void RemoveTree(const std::string& nativePath);
// A new empty folder for scratch files in the system's temporary folder,
// with a final separator; empty when none could be made.
std::string MakeScratchFolder();

// What makes a folder the same folder under two paths (a symbolic link and
// its target): false when path cannot be read.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t index = 0;
    bool operator<(const FolderIdentity& other) const {
        return device != other.device ? device < other.device : index < other.index;
    }
};
bool IdentifyFolder(const std::string& nativePath, FolderIdentity* identity);

// What one look at a path tells, following symbolic links: a walk over
// thousands of files asks each path once instead of once per question.
struct PathFacts {
    PathKind kind = PathKind::Missing;
    int64_t size = 0;             // of a regular file, else 0 (as FileSize)
    bool identified = false;      // identity is known (not on Windows)
    FolderIdentity identity;
};
PathFacts LookAt(const std::string& nativePath);
// SameFile for two paths already looked at: the same device and index where
// both are identified, else (Windows) SameFile for two of one kind and size.
bool SameFile(const std::string& a, const PathFacts& factsA, const std::string& b, const PathFacts& factsB);

// Why a file cannot be created or written at path (it is a folder, a part
// of its path is a file, the file system is read-only, permission denied,
// no space left), found out by looking at the path and its nearest existing
// folder; empty when nothing explains it.
std::string WhyCannotWrite(const std::string& nativePath);
// Whether path is a file marked read-only (on Linux: no write bit at all).
bool IsReadOnlyFile(const std::string& nativePath);
// Whether a reason of WhyCannotWrite is a full disk (or a file size limit,
// which fails writes alike): the writes behind it would fail too.
bool IsNoSpaceReason(const std::string& reason);
// Why the file at path cannot be read (no such file or folder, permission
// denied, in use); empty when nothing explains it.
std::string WhyCannotRead(const std::string& nativePath);

}  // namespace arjx
