// The export that turns the attached archive into a self-extracting program.
#include "core/engine_state.h"
#include "format/archive_session.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "rewrite/writer_lock.h"
#include "sfx/sfx_build.h"

extern "C" {

ARJEXPORT int32_t ARJAPI CreateExeArc(const char* exePath, const SfxOptions* options) {
    arj::ArchiveFile source = arj::AttachedArchive();
    const arj::HostPath program(exePath);
    exePath = program.Get();
    char built[arj::PathBufferSize] = "";
    // The source is held against writers while it is counted and copied,
    // the program against another build of it.
    arj::SetStatus(StatusOk);
    // A program path naming the source is refused by the build itself.
    const arj::ArchiveWriteLock sourceLock(source.Path);
    const bool sourceHeld = sourceLock.Held();
    const bool ownFile = exePath != nullptr && exePath[0] != '\0' && !arj::IsSameFile(exePath, source.Path);
    const arj::ArchiveWriteLock programLock(sourceHeld && ownFile ? exePath : nullptr);
    if (sourceHeld && (!ownFile || programLock.Held())) arj::CreateSfxFromArchive(source, exePath, options, built);
    // The session names the file built, unless the request was refused.
    if (built[0] != '\0') arj::CopyString(arj::Engine.ArchivePath, built, sizeof arj::Engine.ArchivePath);
    return static_cast<int32_t>(arj::Status() & 0xFFFFu);
}

}  // extern "C"
