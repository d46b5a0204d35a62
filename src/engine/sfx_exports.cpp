// The export that turns the attached archive into a self-extracting program.
#include "core/engine_state.h"
#include "sfx/sfx_build.h"

extern "C" {

ARJEXPORT int32_t ARJAPI CreateExeArc(const char* exePath, const SfxOptions* options) {
    arj::CreateSfxFromArchive(exePath, options);
    return static_cast<int32_t>(arj::Status() & 0xFFFFu);
}

}  // extern "C"
