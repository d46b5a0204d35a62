// The swap that ends every rewrite, and the cleanup of one that fails.  The
// finished temporary file is forced to disk first, so that a crash after the
// swap cannot leave an archive whose data never reached the disk.  Then it
// is renamed over the archive in one step: there is no moment at which the
// archive's name is free, so a crash anywhere leaves the old archive or the
// new one under it, never neither.
#include "rewrite/replace_archive.h"

#include "core/engine_state.h"

namespace arj {

void AbandonRewrite(ArchiveFile& archive, FileHandle& output, const char* tempPath) {
    CloseArchiveFile(archive);
    if (output != InvalidHandle) CloseFile(output);
    output = InvalidHandle;
    if (tempPath != nullptr && tempPath[0] != '\0') DeletePath(tempPath);
}

ReplaceOutcome ReplaceArchive(ArchiveFile& archive, FileHandle& output, const char* tempPath) {
    CloseArchiveFile(archive);
    const bool flushed = FlushFile(output) == 1;
    const bool closed = CloseFile(output) == 1;
    output = InvalidHandle;
    if (!flushed || !closed || !ReplaceFileAtomically(tempPath, archive.Path)) {
        SetStatus(StatusFileError);
        DeletePath(tempPath);
        return ReplaceOutcome::Untouched;
    }
    return ReplaceOutcome::Replaced;
}

}  // namespace arj
