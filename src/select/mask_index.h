// Selecting by a long mask list in constant time per name: the masks whose
// name and extension hold no wildcard are looked up in a hash table keyed by
// what MatchesMask compares for them; the others are walked as before.
#pragma once
#include <cstddef>
#include <cstdint>

#include "arjengine.h"

namespace arj {

// Lists of fewer masks than this are walked as they are: the table would
// cost more than it saves.
constexpr size_t MaskIndexMinimumMasks = 8;

// An index over one mask list, which must outlive it and stay unchanged.
// Selects gives MatchesMaskList's answer for every name.  The memory comes
// from EngineAlloc; when it cannot be had the index walks the list, with the
// same answers and the status left as it is.
class MaskIndex {
public:
    explicit MaskIndex(const FileMaskList* list);
    MaskIndex(const MaskIndex&) = delete;
    MaskIndex& operator=(const MaskIndex&) = delete;
    ~MaskIndex();

    // Whether the list selects name, as MatchesMaskList(name, list).
    bool Selects(const char* name) const;
    // Whether the table was built (false for short lists and on no memory).
    bool Built() const { return Block != nullptr; }

private:
    struct Slot {
        uint32_t Hash;
        uint32_t Key;  // offset of the key in Keys plus one; 0 for an empty slot
    };

    void Build();
    // The table holds at least one empty slot, so a probe always ends.
    Slot* Find(const uint8_t* key, size_t length, uint32_t hash) const;
    // Adds key unless it is there already.
    void Insert(const uint8_t* key, size_t length, uint32_t hash);

    const FileMaskList* List;
    void* Block = nullptr;  // one allocation holding the three arrays below
    Slot* Slots = nullptr;
    uint32_t SlotMask = 0;  // slot count minus one (a power of two)
    uint8_t* Keys = nullptr;  // each key: two bytes of length, then its bytes
    size_t KeysLength = 0;
    const MaskNode** Wild = nullptr;  // the masks with a wildcard, in list order
    size_t WildCount = 0;
};

}  // namespace arj
