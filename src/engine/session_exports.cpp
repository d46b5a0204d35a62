// The session exports: attaching to an archive, preparing a new one and
// ending the session (format/archive_session.h).  Archive paths may use
// slashes or backslashes (platform/host_path.h).
#include "arjengine.h"
#include "format/archive_session.h"
#include "platform/host_path.h"

extern "C" {

ARJEXPORT void ARJAPI InitArcFile(const char* path) { arj::AttachArchive(arj::HostPath(path).Get()); }

ARJEXPORT void ARJAPI CreateArcFile(const char* path) { arj::PrepareNewArchive(arj::HostPath(path).Get()); }

ARJEXPORT void ARJAPI DoneArcFile(void) { arj::EndSession(); }

}  // extern "C"
