// Threads the engine starts to spread work over the processors.
//
// A start that cannot get a thread from the system says so, so that the
// caller goes on with the threads it has (or none) instead of ending the
// process, which is what a failed std::thread does in an engine built
// without exceptions.
#pragma once
#include <cstdint>

namespace arj {

struct WorkerThread {
    void (*Run)(void* context);
    void* Context;
    uintptr_t Native;  // the system's handle while Started
    bool Started;
};

// Runs run(context) on a new thread.  thread must stay in place until it is
// joined.  False (and nothing started) when the system refused the thread.
bool StartWorkerThread(WorkerThread& thread, void (*run)(void* context), void* context);
// Waits for a started thread to end and releases it; does nothing for a
// thread never started.
void JoinWorkerThread(WorkerThread& thread);

// The processors the system runs this process on (at least 1).
int32_t ProcessorCount();

// Test seam: from now on only the next `count` starts succeed (a negative
// count lifts the limit), as when the system runs out of threads.
void LimitWorkerThreadsForTest(int32_t count);

// The backend's start, behind the seam: the same contract as
// StartWorkerThread.
bool StartNativeThread(WorkerThread& thread);

}  // namespace arj
