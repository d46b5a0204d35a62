// After a new archive comment the archive summary is built anew from the
// rewritten archive, so that GetExtraInfoArc shows the comment at once.  The
// summary is a cache: when it cannot be built, InfoValid is cleared (the next
// GetExtraInfoArc builds it itself) and the outcome of the rewrite stands.
#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/file_list.h"
#include "rewrite/archive_info_refresh.h"

namespace arj {

void RefreshArchiveInfo(ArchiveFile& archive) {
    const uint32_t status = Status();
    Engine.ReadComments = 1;
    FileMaskList everything = {nullptr, nullptr};
    ArcFileList scratch = {0, nullptr, nullptr};
    BuildEntryList(archive, &scratch, &everything);
    if (Status() != StatusOk) Engine.InfoValid = 0;
    ReleaseArcFileList(&scratch);
    SetStatus(status);
}

}  // namespace arj
