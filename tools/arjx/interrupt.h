// Interrupts: Ctrl-C, and on Linux SIGTERM and SIGHUP.  The first one only
// raises a flag, which the progress callback turns into the engine's
// cancel answer, so the engine stops at its next step and removes its
// temporary and partial files.  A second one ends the program at once, as
// the system would.  A command whose work was done (committed) before the
// engine looked at the flag ends as it did; one that was stopped ends with
// the interrupt's exit code.  A file size limit (SIGXFSZ) does not end the
// program either: the write fails, and the command reports it as it
// reports a full disk.
#pragma once

namespace arjx {

void InstallInterruptHandler();
bool Interrupted();
// 128 + the signal that interrupted (130 for Ctrl-C).
int InterruptExitCode();
// Writes to a closed pipe fail (EPIPE) instead of ending the program, for a
// command that writes entries to standard output.
void IgnoreBrokenPipe();

}  // namespace arjx
