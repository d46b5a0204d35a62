// Worker threads on POSIX: pthreads.
#include <pthread.h>
#include <unistd.h>

#include "platform/worker_thread.h"

namespace arj {

namespace {

// Run and Context are read on the new thread, so the WorkerThread must stay alive and in place
// after StartNativeThread returns.
void* RunWorker(void* argument) {
    WorkerThread* thread = static_cast<WorkerThread*>(argument);
    thread->Run(thread->Context);
    return nullptr;
}

}  // namespace

bool StartNativeThread(WorkerThread& thread) {
    pthread_t native;
    if (pthread_create(&native, nullptr, RunWorker, &thread) != 0) return false;
    thread.Native = static_cast<uintptr_t>(native);
    return true;
}

int32_t ProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 when the count is unknown, which becomes one processor.
    return count > 0 ? static_cast<int32_t>(count < 1024 ? count : 1024) : 1;
}

void JoinWorkerThread(WorkerThread& thread) {
    if (!thread.Started) return;
    pthread_join(static_cast<pthread_t>(thread.Native), nullptr);
    // Clearing the flag makes a second call a no-op, since a pthread may be joined only once.
    thread.Started = false;
}

}  // namespace arj
