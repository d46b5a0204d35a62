// The find-data record that describes an archive entry to the host's
// replace question, as extraction and updating both hand it over.
#pragma once

#include "arjengine.h"

namespace arj {

// Attributes, the three times (the entry's stamp as a UTC file time), the
// size (low 32 bits) and the name; everything else zero.
void DescribeEntry(const ArcFileItem* entry, FindDataRecord* record);

}  // namespace arj
