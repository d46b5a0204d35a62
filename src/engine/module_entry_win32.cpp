// The DLL's load-time entry point: remember the module handle so the engine
// can find its own file (the sibling library is loaded from beside it).
// Compiled in the Windows build only.
#include <windows.h>

#include "core/engine_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) arj::Engine.ModuleHandle = instance;
    return TRUE;
}
