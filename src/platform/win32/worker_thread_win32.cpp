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

int32_t ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int32_t>(info.dwNumberOfProcessors) : 1;
}

void JoinWorkerThread(WorkerThread& thread) {
    if (!thread.Started) return;
    HANDLE handle = reinterpret_cast<HANDLE>(thread.Native);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    thread.Started = false;
}

}  // namespace arj
