// The mask index.  A mask with no wildcard in its name or extension selects
// exactly the names whose upper-case directory (with the drive), name and
// extension equal its own: WildMatch of a pattern without '*' and '?' is
// plain equality, and without a leading star the directory must be the
// mask's exactly.  Those three parts, joined by zeros, are the key.
#include "select/mask_index.h"

#include <cstdint>
#include <cstring>

#include "platform/allocator.h"
#include "platform/paths.h"
#include "select/wildcard.h"

namespace arj {

namespace {

// Directory, name and extension, each at most MaxMatchedNameLength bytes,
// and the two zeros between them.
constexpr size_t KeyBufferSize = 3 * MaxMatchedNameLength + 2;

// Joins the three parts into key; returns its length.
size_t MakeKey(const char* dir, const char* name, const char* ext, uint8_t* key) {
    const char* parts[3] = {dir, name, ext};
    size_t length = 0;
    for (const char* part : parts) {
        size_t partLength = std::strlen(part);
        std::memcpy(key + length, part, partLength);
        length += partLength;
        key[length++] = 0;
    }
    return length - 1;
}

uint32_t HashKey(const uint8_t* key, size_t length) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < length; ++i) hash = (hash ^ key[i]) * 16777619u;
    return hash;
}

bool HasWildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// The key of node into key and its length; false when the node selects
// nothing.  plain tells whether its name and extension are free of wildcards.
bool MaskKey(const MaskNode* node, uint8_t* key, size_t* length, bool* plain) {
    char dir[MatchBufferSize];
    char name[MatchBufferSize];
    char ext[MatchBufferSize];
    if (!UpperMaskParts(node, dir, name, ext)) return false;
    *plain = !HasWildcard(name) && !HasWildcard(ext);
    if (*plain) *length = MakeKey(dir, name, ext, key);
    return true;
}

}  // namespace

MaskIndex::MaskIndex(const FileMaskList* list) : List(list) { Build(); }

MaskIndex::~MaskIndex() { EngineFree(Block); }

void MaskIndex::Build() {
    if (List == nullptr) return;
    size_t masks = 0;
    for (const MaskNode* node = List->Head; node != nullptr; node = node->Next) ++masks;
    if (masks < MaskIndexMinimumMasks) return;

    // First pass: how much the keys and the wildcard list take.
    uint8_t key[KeyBufferSize];
    size_t plainCount = 0;
    size_t keysLength = 0;
    size_t wildCount = 0;
    for (const MaskNode* node = List->Head; node != nullptr; node = node->Next) {
        size_t length = 0;
        bool plain = false;
        if (!MaskKey(node, key, &length, &plain)) continue;
        if (plain) {
            ++plainCount;
            keysLength += 2 + length;
        } else {
            ++wildCount;
        }
    }
    // Key offsets are 32-bit; a list that large is walked.
    if (keysLength >= UINT32_MAX || plainCount > (size_t{1} << 29)) return;
    size_t slotCount = 16;
    while (slotCount < 2 * plainCount) slotCount *= 2;

    const size_t slotsBytes = slotCount * sizeof(Slot);  // a multiple of 8
    const size_t wildBytes = wildCount * sizeof(const MaskNode*);
    Block = EngineAlloc(slotsBytes + wildBytes + keysLength);
    if (Block == nullptr) return;  // walked as a plain list
    uint8_t* bytes = static_cast<uint8_t*>(Block);
    Slots = reinterpret_cast<Slot*>(bytes);
    Wild = reinterpret_cast<const MaskNode**>(bytes + slotsBytes);
    Keys = bytes + slotsBytes + wildBytes;
    std::memset(Slots, 0, slotsBytes);
    SlotMask = static_cast<uint32_t>(slotCount - 1);

    for (const MaskNode* node = List->Head; node != nullptr; node = node->Next) {
        size_t length = 0;
        bool plain = false;
        if (!MaskKey(node, key, &length, &plain)) continue;
        if (plain)
            Insert(key, length, HashKey(key, length));
        else
            Wild[WildCount++] = node;
    }
}

// The slot holding key, or the empty slot where it would go.
MaskIndex::Slot* MaskIndex::Find(const uint8_t* key, size_t length, uint32_t hash) const {
    for (uint32_t i = hash & SlotMask;; i = (i + 1) & SlotMask) {
        Slot* slot = &Slots[i];
        if (slot->Key == 0) return slot;
        if (slot->Hash != hash) continue;
        const uint8_t* stored = Keys + slot->Key - 1;
        const size_t storedLength = stored[0] | static_cast<size_t>(stored[1]) << 8;
        if (storedLength == length && std::memcmp(stored + 2, key, length) == 0) return slot;
    }
}

void MaskIndex::Insert(const uint8_t* key, size_t length, uint32_t hash) {
    Slot* slot = Find(key, length, hash);
    if (slot->Key != 0) return;  // the same mask twice
    uint8_t* stored = Keys + KeysLength;
    stored[0] = static_cast<uint8_t>(length);
    stored[1] = static_cast<uint8_t>(length >> 8);
    std::memcpy(stored + 2, key, length);
    slot->Hash = hash;
    slot->Key = static_cast<uint32_t>(KeysLength + 1);
    KeysLength += 2 + length;
}

bool MaskIndex::Selects(const char* name) const {
    if (Block == nullptr) return MatchesMaskList(name, List);
    size_t length = 0;
    while (length <= MaxMatchedNameLength && name[length] != 0) ++length;
    if (length > MaxMatchedNameLength) return false;

    char upper[MatchBufferSize];
    std::memcpy(upper, name, length);
    upper[length] = 0;
    SlashesToBackslashes(upper);
    UpperCaseCopy(upper, upper);

    MatchedName parts;
    SplitMatchedName(upper, &parts);
    uint8_t key[KeyBufferSize];
    const size_t keyLength = MakeKey(parts.Dir, parts.Parts.Name, parts.Ext, key);
    if (Find(key, keyLength, HashKey(key, keyLength))->Key != 0) return true;
    for (size_t i = 0; i < WildCount; ++i) {
        if (MatchesMask(upper, Wild[i])) return true;
    }
    return false;
}

}  // namespace arj
