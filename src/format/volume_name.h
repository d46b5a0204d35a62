// Names of the volumes of a set: the first keeps its own name, the
// following ones replace its extension (SETUP.EXE, SETUP.E01 ... SETUP.E99,
// SETUP.100 ...; SETUP, SETUP.001 ...).  The volume writer of the sibling
// library names what it writes so, and the engine finds the volumes of a set
// it reads so.  Pure: the stub compiles it too.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Where the extension of path (length bytes) begins: the offset of the last
// dot of its last part, or length when it has none.
size_t ExtensionDot(const char* path, size_t length);

// Writes the name of volume number (1 = the first, the destination itself)
// into out (size bytes).  False when number is 0 or the name does not fit.
bool VolumeName(const char* destination, uint32_t number, char* out, size_t size);

// The number in its set of the volume at path, as VolumeName names it: n
// for a name whose extension is a character and two digits giving n - 1
// (1..99, so NAME.A01 is 2), or three or more digits giving n - 1 (NAME.100
// is 101, and NAME.001 the second volume of a set whose first has no
// extension); 1 for any other name, which is taken for the first volume.  VolumeName(path, the number + k) names the k-th volume after it.
uint32_t VolumeNumberOf(const char* path);

}  // namespace arj
