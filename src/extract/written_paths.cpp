/*
 * Keeps a run's output paths in a hash table with linear probing and finds a free name beside a
 * path that is taken. The table holds offsets into one block of text, so that block can move when
 * it grows without touching the table. Lookups and inserts both hash the comparison form, so they
 * agree on which names are the same. Add looks a path up before inserting it, so a repeated path
 * takes no second slot.
 */
#include "extract/written_paths.h"

#include <cstdio>
#include <cstring>

#include "platform/allocator.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

namespace {

constexpr int MaxVariant = 9999;

// The form in which the file system tells names apart.
void ComparisonForm(const char* path, char* key) {
#ifdef _WIN32
    UpperCaseAnsi(path, key);
#else
    CopyString(key, path, PathBufferSize);
#endif
}

uint32_t HashOf(const char* key) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* c = key; *c != '\0'; ++c) hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    return hash;
}

}  // namespace

WrittenPaths::~WrittenPaths() {
    EngineFree(Slots);
    EngineFree(Keys);
}

bool WrittenPaths::Holds(const char* path) const {
    // Before the first Add there is no table: Slots is null and the mask below would be
    // meaningless.
    if (Used == 0) return false;
    char key[PathBufferSize];
    ComparisonForm(path, key);
    for (uint32_t slot = HashOf(key) & (SlotCount - 1);; slot = (slot + 1) & (SlotCount - 1)) {
        if (Slots[slot] == 0) return false;
        if (std::strcmp(Keys + Slots[slot] - 1, key) == 0) return true;
    }
}

bool WrittenPaths::Grow() {
    // The first table takes 128 paths; the 129th needs (128 + 1) * 2 = 258 slots, so the table
    // doubles to 512.
    const uint32_t count = SlotCount == 0 ? 256 : SlotCount * 2;
    uint32_t* slots = static_cast<uint32_t*>(EngineAllocZeroed(count * sizeof(uint32_t)));
    if (slots == nullptr) return false;
    for (uint32_t i = 0; i < SlotCount; ++i) {
        if (Slots[i] == 0) continue;
        // A key's slot depends on the table size, so each key is hashed again; its text and offset
        // stay as they are.
        uint32_t slot = HashOf(Keys + Slots[i] - 1) & (count - 1);
        while (slots[slot] != 0) slot = (slot + 1) & (count - 1);
        slots[slot] = Slots[i];
    }
    EngineFree(Slots);
    Slots = slots;
    SlotCount = count;
    return true;
}

bool WrittenPaths::Add(const char* path) {
    if (Holds(path)) return true;
    // At most half full, so that every probe ends at an empty slot soon.
    if ((Used + 1) * 2 > SlotCount && !Grow()) return false;
    char key[PathBufferSize];
    ComparisonForm(path, key);
    const uint32_t length = static_cast<uint32_t>(std::strlen(key)) + 1;
    if (KeysLength + length > KeysCapacity) {
        const uint32_t capacity = KeysCapacity == 0 ? 16384 : KeysCapacity * 2;
        char* keys = static_cast<char*>(EngineAlloc(capacity));
        if (keys == nullptr) return false;
        if (KeysLength > 0) std::memcpy(keys, Keys, KeysLength);
        EngineFree(Keys);
        Keys = keys;
        KeysCapacity = capacity;
    }
    std::memcpy(Keys + KeysLength, key, length);
    uint32_t slot = HashOf(key) & (SlotCount - 1);
    while (Slots[slot] != 0) slot = (slot + 1) & (SlotCount - 1);
    // The slot is filled only after both allocations have succeeded, so a failed Add leaves the
    // recorded paths unchanged.
    Slots[slot] = KeysLength + 1;
    KeysLength += length;
    ++Used;
    return true;
}

bool WrittenPaths::FreeVariant(const char* path, char* out) const {
    const size_t length = std::strlen(path);
    const char* name = std::strrchr(path, '\\');
    name = name != nullptr ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    // "d\a.tar.gz" splits before ".gz" and gives "d\a.tar (2).gz"; ".cfg" has no extension here
    // and gives ".cfg (2)".
    const size_t stem = dot != nullptr && dot != name ? static_cast<size_t>(dot - path) : length;
    for (int n = 2; n <= MaxVariant; ++n) {
        char suffix[16];
        const int suffixLength = std::snprintf(suffix, sizeof suffix, " (%d)", n);
        // Suffixes never get shorter as n rises, so once one does not fit, no later one can.
        if (length + static_cast<size_t>(suffixLength) > MaxPathLength) return false;
        std::memcpy(out, path, stem);
        std::memcpy(out + stem, suffix, static_cast<size_t>(suffixLength));
        std::memcpy(out + stem + suffixLength, path + stem, length - stem + 1);
        if (!Holds(out) && GetAttributes(out) == InvalidAttributes && !IsLinkPath(out)) return true;
    }
    return false;
}

}  // namespace arj
