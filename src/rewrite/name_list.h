// Sets of entry names, by which a rewrite recognises the entries it deletes
// or keeps.
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// A set of entry names compared as NameInList compares them (upper case, in
// the comparison form of format/stored_name.h).  Names of any length are held
// whole, so no entry can be left out of the set; lookups are hashed.
struct NameNode;
struct NameList {
    NameNode** Buckets;
    uint32_t BucketCount;
    uint32_t Count;
};

void InitNameList(NameList* list);
// Adds name.  1, or 0 with StatusNoMemory (the list is unchanged then).
int AppendName(NameList* list, const char* name);
// 1 when list holds name (compared upper-cased and normalised), else 0.
int NameInList(const char* name, const NameList* list);
// Adds the Name of every item of entries, in list order; stops at the first
// that cannot be added (StatusNoMemory).
void ListEntryNames(const ArcFileList* entries, NameList* names);
void ReleaseNameList(NameList* list);

}  // namespace arj
