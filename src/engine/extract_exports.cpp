// Extraction and testing: the two exports over the driver in
// extract/extraction.h.
#include "arjengine.h"
#include "extract/extraction.h"

extern "C" {

ARJEXPORT void ARJAPI ExtractFileMaskListArc(const FileMaskList* masks) { arj::ExtractSelectedEntries(masks); }

ARJEXPORT void ARJAPI TestArc(void) { arj::TestEveryEntry(); }

}  // extern "C"
