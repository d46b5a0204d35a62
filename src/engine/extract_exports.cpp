// Extraction and testing: the two exports over the driver in
// extract/extraction.h, run on the attached archive.
#include "arjengine.h"
#include "extract/extraction.h"
#include "format/archive_session.h"

extern "C" {

ARJEXPORT void ARJAPI ExtractFileMaskListArc(const FileMaskList* masks) {
    arj::ArchiveFile archive = arj::AttachedArchive();
    arj::ExtractSelectedEntries(archive, masks);
}

ARJEXPORT void ARJAPI SetOutputLimitArc(uint32_t lowBytes, uint32_t highBytes) {
    arj::SetOutputLimit(static_cast<uint64_t>(highBytes) << 32 | lowBytes);
}

ARJEXPORT void ARJAPI TestArc(void) {
    arj::ArchiveFile archive = arj::AttachedArchive();
    arj::TestEveryEntry(archive);
}

}  // extern "C"
