// The exports that put entries into an archive: adding the paths of a list,
// and appending a directory entry.  Each checks what the host hands in and
// runs the operation; the archive status tells the host how it went.
#include "core/engine_state.h"
#include "rewrite/compress_driver.h"
#include "rewrite/directory_entry.h"
#include "sfx/sfx_build.h"

extern "C" {

ARJEXPORT uint32_t ARJAPI CompressFileMaskListArc(const FileMaskList* list) {
    // An earlier failure still in the status ends the call here.
    if (arj::Status() != StatusOk) return arj::Status() & 0xFFFFu;
    // A new archive asked to be self-extracting is built as a program.
    if (arj::Engine.NewArchive == 1 && arj::Engine.Compression.MakeSelfExtracting != 0)
        arj::CreateSfxFromList(list);
    else
        arj::AddListToArchive(list);
    return arj::Status() & 0xFFFFu;
}

ARJEXPORT int32_t ARJAPI CreateDirectoryArc(const char* name) {
    arj::SetStatus(StatusOk);
    if (!arj::ValidateDirectoryName(name)) {
        arj::SetStatus(StatusBadDirectoryName);
        return 0;
    }
    arj::AppendDirectoryEntry(name);
    return static_cast<int32_t>(arj::Status() & 0xFFFFu);
}

}  // extern "C"
