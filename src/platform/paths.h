// Pure path helpers on engine paths: ANSI strings, backslash-separated, in
// buffers of PathBufferSize bytes.  No system calls.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

constexpr size_t PathBufferSize = 260;  // 259 characters and the zero
constexpr size_t MaxPathLength = PathBufferSize - 1;
// The engine's directory fields (output directory, base path, source base
// directory) keep one byte more, for the trailing backslash of a full path.
constexpr size_t EnginePathSize = PathBufferSize + 1;

// Copies at most size - 1 characters and always terminates.  Returns the
// length copied.  (size must be at least 1.)
size_t CopyString(char* dst, const char* src, size_t size);

// dst := src with a backslash appended unless it already ends in one.  dst
// may be src and holds EnginePathSize bytes; a path that already fills it is
// not extended.  An empty path becomes a lone backslash.  Returns dst.
char* AddTrailingBackslash(const char* src, char* dst);
// dst := src without its final backslash when longer than 3 characters
// (C:\ and ab\ keep theirs).  dst may be src and holds EnginePathSize
// bytes (a longer src is cut).  Returns dst.
char* StripTrailingBackslash(const char* src, char* dst);
// Index of the nth backslash (from 1), or the length when there are fewer
// than n (also for n <= 0).
int32_t FindNthBackslash(const char* path, int32_t n);

// The standard split: drive ("C:" at the start), directory (up to and with
// the last backslash or slash), name, extension (from the last dot of the
// last component, dot included).  Each part is cut to its buffer.
struct PathParts {
    char Drive[3];
    char Dir[PathBufferSize];
    char Name[PathBufferSize];
    char Ext[PathBufferSize];
};
void SplitPath(const char* path, PathParts* parts);

// Replaces every slash with a backslash in place.
void SlashesToBackslashes(char* text);

}  // namespace arj
