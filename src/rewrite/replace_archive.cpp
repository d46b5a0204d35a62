// The swap that ends every rewrite, and the cleanup of one that fails.  The
// finished temporary file is forced to disk first, so that a crash after the
// swap cannot leave an archive whose data never reached the disk.  Then it
// is renamed over the archive in one step: there is no moment at which the
// archive's name is free, so a crash anywhere leaves the old archive or the
// new one under it, never neither.
#include "rewrite/replace_archive.h"

#include "core/engine_state.h"
#include "platform/file_io.h"

namespace arj {

void CloseArchiveHandle() {
    if (Engine.ArchiveHandle != InvalidHandle) CloseFile(Engine.ArchiveHandle);
    Engine.ArchiveHandle = InvalidHandle;
}

void AbandonRewrite(const char* tempPath) {
    CloseArchiveHandle();
    if (Engine.OutputHandle != InvalidHandle) CloseFile(Engine.OutputHandle);
    Engine.OutputHandle = InvalidHandle;
    if (tempPath != nullptr && tempPath[0] != '\0') DeletePath(tempPath);
}

ReplaceOutcome ReplaceArchive(const char* tempPath) {
    CloseArchiveHandle();
    const bool flushed = FlushFile(Engine.OutputHandle) == 1;
    const bool closed = CloseFile(Engine.OutputHandle) == 1;
    Engine.OutputHandle = InvalidHandle;
    if (!flushed || !closed || !ReplaceFileAtomically(tempPath, Engine.ArchivePath)) {
        SetStatus(StatusFileError);
        DeletePath(tempPath);
        return ReplaceOutcome::Untouched;
    }
    return ReplaceOutcome::Replaced;
}

}  // namespace arj
