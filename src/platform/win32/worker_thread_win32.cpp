// Worker threads on Win32: _beginthreadex, so that the C runtime sets up
// (and frees) what it keeps per thread.
#include <process.h>
#include <windows.h>

#include "platform/worker_thread.h"

namespace arj {

namespace {

unsigned __stdcall RunWorker(void* argument) {
    WorkerThread* thread = static_cast<WorkerThread*>(argument);
    thread->Run(thread->Context);
    return 0;
}

}  // namespace

bool StartNativeThread(WorkerThread& thread) {
    const uintptr_t native = _beginthreadex(nullptr, 0, RunWorker, &thread, 0, nullptr);
    if (native == 0) return false;
    thread.Native = native;
    return true;
}

void JoinWorkerThread(WorkerThread& thread) {
    if (!thread.Started) return;
    HANDLE handle = reinterpret_cast<HANDLE>(thread.Native);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    thread.Started = false;
}

}  // namespace arj
