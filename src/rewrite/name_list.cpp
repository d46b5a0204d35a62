// Recognising entries by name.  A rewrite compares an entry's listed name
// with a set of names (the entries to delete, the entries kept while
// updating) upper-cased and normalised, byte for byte.  The set holds each
// name whole, whatever its length, in its compared form; a mask list would
// split and re-join it and refuse names above 255 characters, and a name it
// lost would be an entry lost.  Lookups hash the compared form, so a rewrite
// of n entries against m names costs n + m steps, not n * m.
#include "rewrite/name_list.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/stored_name.h"
#include "platform/allocator.h"
#include "platform/code_page.h"

namespace arj {

struct NameNode {
    NameNode* Next;
    uint32_t Hash;
    size_t Length;
    // The compared form follows the node, zero-terminated.
    char* Key() { return reinterpret_cast<char*>(this + 1); }
    const char* Key() const { return reinterpret_cast<const char*>(this + 1); }
};

namespace {

constexpr uint32_t FirstBucketCount = 64;
// Names are upper-cased through a buffer of this size, piece by piece, so a
// lookup needs no allocation and no name is too long for it.
constexpr size_t UpperPiece = 256;

// Calls take(piece, length) with the upper-case form of text[0..length) in
// pieces; stops early when take returns false.  True when every piece was taken.
template <typename Take>
bool ForEachUpperPiece(const char* text, size_t length, Take take) {
    char piece[UpperPiece + 1];
    for (size_t done = 0; done < length;) {
        const size_t n = length - done < UpperPiece ? length - done : UpperPiece;
        std::memcpy(piece, text + done, n);
        piece[n] = '\0';
        UpperCaseAnsi(piece, piece);
        if (!take(piece, n)) return false;
        done += n;
    }
    return true;
}

uint32_t HashBytes(uint32_t hash, const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
    return hash;
}
constexpr uint32_t HashStart = 2166136261u;

// Doubles the bucket array; on an allocation failure the list keeps working
// with the buckets it has.
void Grow(NameList* list) {
    const uint32_t count = list->BucketCount * 2;
    NameNode** buckets = static_cast<NameNode**>(EngineAllocZeroed(sizeof(NameNode*) * count));
    if (buckets == nullptr) return;
    for (uint32_t b = 0; b < list->BucketCount; ++b) {
        for (NameNode* node = list->Buckets[b]; node != nullptr;) {
            NameNode* next = node->Next;
            NameNode*& head = buckets[node->Hash & (count - 1)];
            node->Next = head;
            head = node;
            node = next;
        }
    }
    EngineFree(list->Buckets);
    list->Buckets = buckets;
    list->BucketCount = count;
}

}  // namespace

void InitNameList(NameList* list) {
    list->Buckets = nullptr;
    list->BucketCount = 0;
    list->Count = 0;
}

int AppendName(NameList* list, const char* name) {
    if (list->Buckets == nullptr) {
        list->Buckets = static_cast<NameNode**>(EngineAllocZeroed(sizeof(NameNode*) * FirstBucketCount));
        if (list->Buckets == nullptr) {
            SetStatus(StatusNoMemory);
            return 0;
        }
        list->BucketCount = FirstBucketCount;
    }
    const char* from = name + NormalisedStart(name);
    const size_t length = std::strlen(from);
    NameNode* node = static_cast<NameNode*>(EngineAlloc(sizeof(NameNode) + length + 1));
    if (node == nullptr) {
        SetStatus(StatusNoMemory);
        return 0;
    }
    char* key = node->Key();
    std::memcpy(key, from, length + 1);
    UpperCaseAnsi(key, key);
    node->Length = length;
    node->Hash = HashBytes(HashStart, key, length);
    if (list->Count >= list->BucketCount) Grow(list);
    NameNode*& head = list->Buckets[node->Hash & (list->BucketCount - 1)];
    node->Next = head;
    head = node;
    ++list->Count;
    return 1;
}

int NameInList(const char* name, const NameList* list) {
    if (list == nullptr || list->Count == 0) return 0;
    const char* from = name + NormalisedStart(name);
    const size_t length = std::strlen(from);
    uint32_t hash = HashStart;
    ForEachUpperPiece(from, length, [&](const char* piece, size_t n) {
        hash = HashBytes(hash, piece, n);
        return true;
    });
    for (const NameNode* node = list->Buckets[hash & (list->BucketCount - 1)]; node != nullptr; node = node->Next) {
        if (node->Hash != hash || node->Length != length) continue;
        size_t at = 0;
        const bool same = ForEachUpperPiece(from, length, [&](const char* piece, size_t n) {
            const bool equal = std::memcmp(node->Key() + at, piece, n) == 0;
            at += n;
            return equal;
        });
        if (same) return 1;
    }
    return 0;
}

void ListEntryNames(const ArcFileList* entries, NameList* names) {
    for (const ArcFileItem* item = entries->Head; item != nullptr; item = item->Next)
        if (!AppendName(names, item->Name)) return;
}

void ReleaseNameList(NameList* list) {
    for (uint32_t b = 0; b < list->BucketCount; ++b) {
        for (NameNode* node = list->Buckets[b]; node != nullptr;) {
            NameNode* next = node->Next;
            EngineFree(node);
            node = next;
        }
    }
    EngineFree(list->Buckets);
    InitNameList(list);
}

}  // namespace arj
