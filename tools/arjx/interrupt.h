// Ctrl-C: the first one only raises a flag, which the progress callback turns
// into the engine's cancel answer, so the engine stops at its next step and
// removes its temporary and partial files.  A second Ctrl-C ends the program
// at once, as the system would.
#pragma once

namespace arjx {

void InstallInterruptHandler();
bool Interrupted();

}  // namespace arjx
