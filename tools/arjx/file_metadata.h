// What the tool restores after extraction beside the engine's DOS attributes
// and file stamps: the permission bits of entries from UNIX hosts (on Linux,
// masked by the umask) and the stamps of folders, set once their contents
// are in place, since writing a file into a folder changes its time.
#pragma once

#include <string>
#include <vector>

#include "entry_runs.h"

namespace arjx {

// Restores what it can for every entry the runs extracted; archive is the
// archive's native path, read for the permission bits.
void RestoreEntryMetadata(const std::string& archive, const EntryList& entries,
                          const EntryRuns& runs);

}  // namespace arjx
