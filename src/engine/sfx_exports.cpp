// The export that turns the attached archive into a self-extracting program.
#include "core/engine_state.h"
#include "format/archive_session.h"
#include "platform/host_path.h"
#include "sfx/sfx_build.h"

extern "C" {

ARJEXPORT int32_t ARJAPI CreateExeArc(const char* exePath, const SfxOptions* options) {
    arj::ArchiveFile source = arj::AttachedArchive();
    char built[arj::PathBufferSize];
    arj::CreateSfxFromArchive(source, arj::HostPath(exePath).Get(), options, built);
    // The session names the file built, unless the request was refused.
    if (built[0] != '\0') arj::CopyString(arj::Engine.ArchivePath, built, sizeof arj::Engine.ArchivePath);
    return static_cast<int32_t>(arj::Status() & 0xFFFFu);
}

}  // extern "C"
