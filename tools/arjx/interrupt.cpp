#include "interrupt.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace arjx {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

#ifdef _WIN32
// Runs on a thread of its own that the console starts.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (gInterrupted) return FALSE;  // the second one: let the system end the program
    gInterrupted = 1;
    return TRUE;
}
#else
void OnInterrupt(int) { gInterrupted = 1; }
#endif

}  // namespace

void InstallInterruptHandler() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting for input returns, and is answered
    // with quit.  SA_RESETHAND: the next Ctrl-C has the default effect.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
#endif
}

bool Interrupted() { return gInterrupted != 0; }

}  // namespace arjx
