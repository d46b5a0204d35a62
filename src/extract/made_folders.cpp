// The folders made ahead of their turn, kept or removed at the end of a run.
#include "extract/made_folders.h"

#include <algorithm>
#include <cstring>

#include "platform/allocator.h"
#include "platform/output_folder.h"

namespace arj {

bool MadeFolders::PathList::Add(const char* path) {
    if (Count == Capacity) {
        const int32_t capacity = Capacity == 0 ? 16 : Capacity * 2;
        auto* items = static_cast<char(*)[PathBufferSize]>(EngineAlloc(sizeof(*Items) * static_cast<size_t>(capacity)));
        if (items == nullptr) return false;
        if (Count > 0) std::memcpy(items, Items, sizeof(*Items) * static_cast<size_t>(Count));
        EngineFree(Items);
        Items = items;
        Capacity = capacity;
    }
    CopyString(Items[Count++], path, PathBufferSize);
    return true;
}

void MadeFolders::PathList::Clear() {
    EngineFree(Items);
    Items = nullptr;
    Count = Capacity = 0;
}

void MadeFolders::NoteMade(const char* path) {
    std::lock_guard<std::mutex> hold(lock_);
    // A folder that cannot be noted is kept: at worst one the run on one
    // thread would not have made stays, empty.
    made_.Add(path);
}

namespace {

// The length of path's folder: up to its last backslash (a directory
// entry's own final one aside).
size_t FolderLength(const char* path) {
    size_t length = std::strlen(path);
    if (length > 0 && path[length - 1] == '\\') --length;
    while (length > 0 && path[length - 1] != '\\') --length;
    return length;
}

// True when path lies in or below folder (no final backslash).
bool LiesIn(const char* path, const char* folder) {
    const size_t length = std::strlen(folder);
    return std::strncmp(path, folder, length) == 0 && path[length] == '\\';
}

}  // namespace

void MadeFolders::NoteReached(const char* outputPath) {
    // The entries of one folder mostly follow one another: one path per run
    // of them is enough, since only the folders matter.
    if (reached_.Count > 0) {
        const char* last = reached_.Items[reached_.Count - 1];
        const size_t length = FolderLength(outputPath);
        if (FolderLength(last) == length && std::strncmp(last, outputPath, length) == 0) {
            if (outputPath[std::strlen(outputPath) - 1] == '\\') CopyString(reached_.Items[reached_.Count - 1], outputPath, PathBufferSize);
            return;
        }
    }
    if (!reached_.Add(outputPath)) reachedLost_ = true;
}

void MadeFolders::RemoveUnreached(size_t baseLength) {
    const int32_t made = made_.Count, reached = reached_.Count;
    auto** order = static_cast<const char**>(EngineAlloc(sizeof(const char*) * static_cast<size_t>(made + reached)));
    if (made > 0 && !reachedLost_ && order != nullptr) {
        // The reached paths in byte order, so that those in a folder form
        // one range; the folders made deepest (longest) first, so that a
        // folder's own folders made ahead go before it.
        const char** paths = order + made;
        for (int32_t i = 0; i < reached; ++i) paths[i] = reached_.Items[i];
        std::sort(paths, paths + reached, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
        for (int32_t i = 0; i < made; ++i) order[i] = made_.Items[i];
        std::sort(order, order + made, [](const char* a, const char* b) { return std::strlen(a) > std::strlen(b); });
        for (int32_t i = 0; i < made; ++i) {
            const char* folder = order[i];
            char inside[PathBufferSize + 1];
            const size_t length = CopyString(inside, folder, PathBufferSize);
            inside[length] = '\\';
            inside[length + 1] = 0;
            const char** first = std::lower_bound(paths, paths + reached, static_cast<const char*>(inside),
                                                  [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
            if (first != paths + reached && LiesIn(*first, folder)) continue;
            const size_t parentLength = FolderLength(folder);
            if (parentLength < baseLength || parentLength == 0) continue;
            char parent[PathBufferSize];
            std::memcpy(parent, folder, parentLength);
            parent[parentLength] = 0;
            OutputFolder opened;
            if (OpenOutputFolder(parent, baseLength, false, &opened) == FolderOpening::Opened)
                RemoveEmptyFolderInFolder(opened, folder + parentLength);
            CloseOutputFolder(&opened);
        }
    }
    EngineFree(order);
    Clear();
}

void MadeFolders::Clear() {
    made_.Clear();
    reached_.Clear();
    reachedLost_ = false;
}

}  // namespace arj
