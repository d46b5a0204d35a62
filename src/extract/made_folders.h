// The folders that workers writing files ahead of their turn made
// (decode_ahead.h), and the folders the calling thread's run reached, so
// that a run which ends before reaching a folder made ahead for it leaves
// the disk as the run on one thread would: without that folder.
//
// A run on one thread makes a folder when an entry in it (or below it)
// reaches the making of its file, or when a directory entry is extracted.
// So a folder made ahead stays when the run reached an output path in or
// below it, and is otherwise removed at the end of the run, deepest first,
// and only when empty (never through a link: each is removed from its
// parent, opened from the output directory as any output folder is).
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/paths.h"

namespace arj {

class MadeFolders {
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders() { Clear(); }

    // A worker made path (an engine path, no final backslash).  Any thread.
    void NoteMade(const char* path);
    // The run (on the calling thread) reached outputPath: its file is about
    // to be made, or its directory entry extracted.
    void NoteReached(const char* outputPath);
    // Once every worker has ended: removes the folders made that no
    // reached path lies in, below the output directory (its first
    // baseLength characters), and forgets everything.
    void RemoveUnreached(size_t baseLength);
    void Clear();

private:
    struct PathList {
        char (*Items)[PathBufferSize] = nullptr;
        int32_t Count = 0;
        int32_t Capacity = 0;
        bool Add(const char* path);
        void Clear();
    };
    std::mutex lock_;  // over made_
    PathList made_;
    PathList reached_;       // the calling thread's alone
    bool reachedLost_ = false;  // a reached path could not be kept: nothing is removed
};

}  // namespace arj
