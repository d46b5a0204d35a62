// The exports that put entries into an archive: adding the paths of a list,
// and appending a directory entry.  Each checks what the host hands in and
// runs the operation on the attached archive; the archive status tells the
// host how it went.
#include "core/engine_state.h"
#include "format/archive_session.h"
#include "rewrite/compress_driver.h"
#include "rewrite/add_file.h"
#include "rewrite/directory_entry.h"
#include "rewrite/writer_lock.h"
#include "platform/file_system.h"
#include "sfx/sfx_build.h"

extern "C" {

ARJEXPORT uint32_t ARJAPI CompressFileMaskListArc(const FileMaskList* list) {
    // An earlier failure still in the status ends the call here.
    if (arj::Status() != StatusOk) return arj::Status() & 0xFFFFu;
    arj::ArchiveFile archive = arj::AttachedArchive();
    const arj::ArchiveWriteLock lock(archive.Path);
    if (!lock.Held()) return arj::Status() & 0xFFFFu;
    arj::StartChangeWatch();
    if (arj::Engine.NewArchive != 1) {
        arj::UpdateArchive(archive, list);
        arj::RecordArchiveLayout(archive);
    } else if (arj::Engine.Compression.MakeSelfExtracting == 0 &&
               arj::GetAttributes(archive.Path) != arj::InvalidAttributes) {
        // A new archive goes only where nothing is: a file that appeared
        // there since the session began is another writer's archive, whose
        // entries a new one would throw away.
        arj::SetStatus(StatusArchiveInUse);
    } else if (arj::Engine.Compression.MakeSelfExtracting != 0) {
        // A new archive asked to be self-extracting is built as a program;
        // the session names the file built.
        char built[arj::PathBufferSize];
        arj::CreateSfxFromList(archive.Path, list, built);
        arj::CopyString(arj::Engine.ArchivePath, built, sizeof arj::Engine.ArchivePath);
    } else if (arj::CreateNewArchive(archive, list, nullptr)) {
        // Written from the list: the rest of the session reads and updates it.
        arj::DescribeWrittenArchive(archive);
    }
    arj::EndChangeWatch();
    return arj::Status() & 0xFFFFu;
}

ARJEXPORT int32_t ARJAPI CreateDirectoryArc(const char* name) {
    arj::SetStatus(StatusOk);
    if (!arj::ValidateDirectoryName(name)) {
        arj::SetStatus(StatusBadDirectoryName);
        return 0;
    }
    arj::ArchiveFile archive = arj::AttachedArchive();
    const arj::ArchiveWriteLock lock(archive.Path);
    if (!lock.Held()) return static_cast<int32_t>(arj::Status() & 0xFFFFu);
    arj::AppendDirectoryEntry(archive, name);
    arj::RecordArchiveLayout(archive);
    return static_cast<int32_t>(arj::Status() & 0xFFFFu);
}

}  // extern "C"
