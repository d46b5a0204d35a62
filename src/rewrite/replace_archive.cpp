// The swap that ends every rewrite, and the cleanup of one that fails.  The finished temporary file is forced to
// disk first, so that a crash after the renames cannot leave an archive whose
// data never reached the disk.  Then the archive steps aside under a fresh
// temporary name (a rename, never a copy), the new file takes its name, and
// only then is the old archive deleted.  Until the first rename the archive
// is untouched; after it, a failure renames it back.
#include "rewrite/replace_archive.h"

#include "core/engine_state.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "rewrite/temp_files.h"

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
    char swapPath[PathBufferSize];
    if (!flushed || !closed || !MakeTempName(Engine.ArchivePath, swapPath) ||
        !RenamePath(Engine.ArchivePath, swapPath)) {
        SetStatus(StatusFileError);
        DeletePath(tempPath);
        return ReplaceOutcome::Untouched;
    }
    // Normally nothing is there now; whatever is would block the rename.
    DeletePath(Engine.ArchivePath);
    if (!RenamePath(tempPath, Engine.ArchivePath)) {
        SetStatus(StatusFileError);
        DeletePath(tempPath);
        return RenamePath(swapPath, Engine.ArchivePath) ? ReplaceOutcome::Restored : ReplaceOutcome::LeftAside;
    }
    DeletePath(swapPath);
    return ReplaceOutcome::Replaced;
}

}  // namespace arj
