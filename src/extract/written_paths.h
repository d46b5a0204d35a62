// The output paths of the files one extraction run has written, so that an
// entry whose output path an earlier entry of the same run took (two stored
// names the output-path rule makes alike, such as "x." and "x" on Windows,
// or the same name twice) is written beside it under a name of its own
// instead of over it.
#pragma once
#include <cstdint>

namespace arj {

class WrittenPaths {
public:
    WrittenPaths() = default;
    ~WrittenPaths();
    WrittenPaths(const WrittenPaths&) = delete;
    WrittenPaths& operator=(const WrittenPaths&) = delete;

    // True when a file of this run was written at path.  Paths compare as
    // the file system compares names: on Windows without regard to case, on
    // posix byte for byte.
    bool Holds(const char* path) const;
    // Records path; false when out of memory.
    bool Add(const char* path);
    // The first of "NAME (2).EXT", "NAME (3).EXT", ... beside path (EXT from
    // the last dot of the last component, when that dot does not begin it)
    // that no file of this run has and nothing on disk has, into out
    // (PathBufferSize bytes).  False when none fits in a path or none of
    // the first 9,999 is free.
    bool FreeVariant(const char* path, char* out) const;

private:
    bool Grow();

    uint32_t* Slots = nullptr;  // 1 + the key's offset in Keys; 0 for an empty slot
    uint32_t SlotCount = 0;     // a power of two, or 0
    uint32_t Used = 0;
    char* Keys = nullptr;       // the comparison forms, each with its zero
    uint32_t KeysLength = 0;
    uint32_t KeysCapacity = 0;
};

}  // namespace arj
