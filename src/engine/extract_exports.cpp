// Extraction and testing: the two exports over the driver in
// decode/extraction.h.
#include "arjengine.h"
#include "decode/extraction.h"

extern "C" {

ARJEXPORT void ARJAPI ExtractFileMaskListArc(const FileMaskList* masks) { arj::ExtractSelectedEntries(masks); }

ARJEXPORT void ARJAPI TestArc(void) { arj::TestEveryEntry(); }

}  // extern "C"
