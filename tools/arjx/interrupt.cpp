#include "interrupt.h"

#include <csignal>
#include <initializer_list>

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
    gInterrupted = SIGINT;
    return TRUE;
}
#else
void OnInterrupt(int signal) {
    if (gInterrupted != 0) {
        // A second interrupt of another kind: its default effect, at once.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gInterrupted = signal;
}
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
    // with quit.  SA_RESETHAND: the next one has the default effect.
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    // A write beyond the file size limit fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool Interrupted() { return gInterrupted != 0; }

int InterruptExitCode() { return 128 + (gInterrupted != 0 ? static_cast<int>(gInterrupted) : SIGINT); }

void IgnoreBrokenPipe() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace arjx
