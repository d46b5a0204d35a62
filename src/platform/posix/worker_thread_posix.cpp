// Worker threads on POSIX: pthreads.  The engine's threads take none of the
// host's signals: they start with every signal blocked, so that a signal
// (Ctrl-C) reaches the host's own threads, where its handler expects it and
// where it interrupts a waiting system call.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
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
    sigset_t all, kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    pthread_t native;
    const bool started = pthread_create(&native, nullptr, RunWorker, &thread) == 0;
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    if (!started) return false;
    thread.Native = static_cast<uintptr_t>(native);
    return true;
}

int32_t ProcessorCount() {
    // The processors this process may run on (taskset, a container's
    // share), not all the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int32_t>(count < 1024 ? count : 1024) : 1;
}

void JoinWorkerThread(WorkerThread& thread) {
    if (!thread.Started) return;
    pthread_join(static_cast<pthread_t>(thread.Native), nullptr);
    // Clearing the flag makes a second call a no-op, since a pthread may be joined only once.
    thread.Started = false;
}

}  // namespace arj
