// The archive session: attaching to an archive, preparing a new one, ending
// the session, and the two resets.
//
// The per-archive reset (InitArcFile) clears the callbacks (the functions of
// SetSignalProc and SetWarningProc survive, with null user pointers), the
// status, the password, the session and scan fields and the listing state;
// it keeps the options, the directories and the option-record copies.  The
// full reset (DoneArcFile, a failed CreateArcFile) also clears the options,
// the output directory, the source base directory and the base path.  The
// module handle, the option-record copies and the transfer record survive both.
#pragma once

namespace arj {

void ResetArchiveState();
void ResetEngineFully();

}  // namespace arj
