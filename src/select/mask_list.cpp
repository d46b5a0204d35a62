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

extern "C" {

ARJEXPORT FileMaskList* ARJAPI InitFileMaskList(FileMaskList* list) {
    if (list != nullptr) {
        list->Head = nullptr;
        list->Tail = nullptr;
    }
    return list;
}

// A mask longer than MaxMaskLength (or a null mask or list) is refused: the
// result is 0 and the archive status is left as it is, since no status code
// names a bad mask and 8 would tell the host it ran out of memory.
ARJEXPORT int32_t ARJAPI AppendFileMask(const char* mask, FileMaskList* list) {
    if (mask == nullptr || list == nullptr) return 0;
    size_t length = BoundedLength(mask, arj::MaxMaskLength);
    if (length > arj::MaxMaskLength) return 0;

    char text[arj::MaxMaskLength + 1];
    std::memcpy(text, mask, length);
    text[length] = 0;
    arj::SlashesToBackslashes(text);

    arj::PathParts parts;
    arj::SplitPath(text, &parts);

    size_t driveLength = std::strlen(parts.Drive);
    size_t dirLength = std::strlen(parts.Dir);
    char* dir = static_cast<char*>(arj::EngineAlloc(driveLength + dirLength + 1));
    if (dir == nullptr) {
        arj::SetStatus(StatusNoMemory);
        return 0;
    }
    std::memcpy(dir, parts.Drive, driveLength);
    std::memcpy(dir + driveLength, parts.Dir, dirLength + 1);

    MaskNode* node = static_cast<MaskNode*>(arj::EngineAllocZeroed(sizeof(MaskNode)));
    if (node == nullptr) {
        arj::EngineFree(dir);
        arj::SetStatus(StatusNoMemory);
        return 0;
    }
    node->MaskDir = dir;
    // Both parts come from a mask of at most 255 characters, so they fit;
    // the copies are bounded all the same.
    arj::CopyString(node->MaskName, parts.Name, arj::MaskFieldSize);
    arj::CopyString(node->MaskExt, parts.Ext[0] == '.' ? parts.Ext + 1 : "", arj::MaskFieldSize);
    node->Next = nullptr;

    if (list->Head == nullptr) {
        list->Head = node;
    } else {
        list->Tail->Next = node;
    }
    list->Tail = node;
    return 1;
}

ARJEXPORT void ARJAPI DoneFileMaskList(FileMaskList* list) {
    if (list == nullptr) return;
    MaskNode* node = list->Head;
    while (node != nullptr) {
        MaskNode* next = node->Next;
        arj::EngineFree(node->MaskDir);
        arj::EngineFree(node);
        node = next;
    }
    list->Head = nullptr;
    list->Tail = nullptr;
}

}  // extern "C"
