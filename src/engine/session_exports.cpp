// The session exports: attaching to an archive, preparing a new one and
// ending the session (format/archive_session.h).
#include "arjengine.h"
#include "format/archive_session.h"

extern "C" {

ARJEXPORT void ARJAPI InitArcFile(const char* path) { arj::AttachArchive(path); }

ARJEXPORT void ARJAPI CreateArcFile(const char* path) { arj::PrepareNewArchive(path); }

ARJEXPORT void ARJAPI DoneArcFile(void) { arj::EndSession(); }

}  // extern "C"
