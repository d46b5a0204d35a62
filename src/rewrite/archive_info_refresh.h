// The archive summary rebuilt after a rewrite that changes what it shows.
#pragma once

namespace arj {

// Recomputes ArchiveInfo from every entry of the rewritten archive (entry
// comments loaded) and sets InfoValid, or clears it when the list cannot be
// built or the status already tells of a failure.  The status is left as it
// was.
void RefreshArchiveInfo();

}  // namespace arj
