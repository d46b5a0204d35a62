// Building and releasing file mask lists.  A mask is split once, when it is
// appended, into its directory (kept in an allocated string), its name and
// its extension; the matcher works on those parts.
#include "select/mask_list.h"

#include <cstring>

#include "core/engine_state.h"
#include "platform/allocator.h"
#include "platform/paths.h"

namespace {

// Length of text when it is at most limit characters, else limit + 1; never
// reads further than that.
size_t BoundedLength(const char* text, size_t limit) {
    size_t length = 0;
    while (length <= limit && text[length] != 0) ++length;
    return length;
}

}  // namespace

namespace arj {

void ClearMaskList(FileMaskList* list) {
    list->Head = nullptr;
    list->Tail = nullptr;
}

int32_t AppendMask(const char* mask, FileMaskList* list) {
    size_t length = BoundedLength(mask, MaxMaskLength);
    if (length > MaxMaskLength) return 0;

    char text[MaxMaskLength + 1];
    std::memcpy(text, mask, length);
    text[length] = 0;
    SlashesToBackslashes(text);

    PathParts parts;
    SplitPath(text, &parts);

    size_t driveLength = std::strlen(parts.Drive);
    size_t dirLength = std::strlen(parts.Dir);
    char* dir = static_cast<char*>(EngineAlloc(driveLength + dirLength + 1));
    if (dir == nullptr) {
        SetStatus(StatusNoMemory);
        return 0;
    }
    std::memcpy(dir, parts.Drive, driveLength);
    std::memcpy(dir + driveLength, parts.Dir, dirLength + 1);

    MaskNode* node = static_cast<MaskNode*>(EngineAllocZeroed(sizeof(MaskNode)));
    if (node == nullptr) {
        EngineFree(dir);
        SetStatus(StatusNoMemory);
        return 0;
    }
    node->MaskDir = dir;
    // Both parts come from a mask of at most 255 characters, so they fit;
    // the copies are bounded all the same.
    CopyString(node->MaskName, parts.Name, MaskFieldSize);
    CopyString(node->MaskExt, parts.Ext[0] == '.' ? parts.Ext + 1 : "", MaskFieldSize);
    node->Next = nullptr;

    if (list->Head == nullptr) {
        list->Head = node;
    } else {
        list->Tail->Next = node;
    }
    list->Tail = node;
    return 1;
}

void ReleaseMaskList(FileMaskList* list) {
    MaskNode* node = list->Head;
    while (node != nullptr) {
        MaskNode* next = node->Next;
        EngineFree(node->MaskDir);
        EngineFree(node);
        node = next;
    }
    list->Head = nullptr;
    list->Tail = nullptr;
}

}  // namespace arj
