// The archive summary rebuilt after a rewrite that changes what it shows.
#pragma once

#include "format/archive_file.h"

namespace arj {

// Recomputes ArchiveInfo from every entry of archive, as rewritten (entry
// comments loaded) and sets InfoValid, or clears it when the list cannot be
// built or the status already tells of a failure.  The status is left as it
// was.
void RefreshArchiveInfo(ArchiveFile& archive);

}  // namespace arj
