// The files of one add operation compressed on worker threads ahead of their
// turn, and handed back to the calling thread in list order.
//
// The calling thread feeds the pipeline the source path of every listed file
// that is to be added, in list order, a window of jobs ahead of the entry it
// is writing; workers take the jobs in that order and compress each into
// memory (file_job.h).  At each entry's turn the calling thread takes the
// job, writes it and releases it.  The archive and everything the host sees
// are therefore those of adding the files one by one on the calling thread;
// the workers never touch the engine, its status or a callback.
//
// Memory in flight is bounded: a file larger than WorkerFileLimit is left to
// the calling thread at its turn (compressed straight into the archive), and
// a worker starts a file only while the lengths of the files held ahead of
// the calling thread stay within HeldBytesLimit, except for the file the
// calling thread waits for, which always goes ahead.  Each held file takes
// its length plus 32,512 bytes, and each worker an encoder.
//
// With one thread no worker is started: the calling thread compresses each
// file into memory itself at its turn, then writes it the same way.
//
// A file read ahead may have been changed by the host's code before its turn
// (a callback that writes a later file of the list): when host code may run,
// a job is taken at its turn only if the file is still what the job read
// (file_job.h, ReadAheadStands), else the file is read at its turn, so that
// the archive is what adding on one thread would write.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/worker_thread.h"
#include "rewrite/add_threads.h"
#include "rewrite/file_job.h"

namespace arj {

constexpr int32_t WorkerFileLimit = 4 * 1024 * 1024;
constexpr int64_t HeldBytesLimit = 32 * 1024 * 1024;

// The source paths of the jobs, in list order, produced on the calling
// thread: Next copies the next one into sourcePath (PathBufferSize bytes) and
// returns true, or returns false when none is left.
struct JobFeed {
    bool (*Next)(void* context, char* sourcePath);
    void* Context;
};

class AddPipeline {
public:
    AddPipeline() = default;
    AddPipeline(const AddPipeline&) = delete;
    AddPipeline& operator=(const AddPipeline&) = delete;
    ~AddPipeline() { Stop(); }

    // Prepares up to threads workers compressing with method, none for a
    // single thread or a single path (paths: how many the feed may give at
    // most).  hostCodeRuns: a callback of the host may run while the
    // operation goes on, and the host may change a file after a worker read
    // it; each job is then checked at its turn (ReadAheadStands).  False
    // with StatusNoMemory.
    bool Start(int32_t threads, int32_t method, const JobFeed& feed, uint32_t paths, bool hostCodeRuns);

    // The job of the next listed file, at its turn; sourcePath is the path
    // the feed gave for it.  Without workers the file is compressed now with
    // the operation's encoder (rewrite/add_file.h).  A job done ahead that
    // may no longer be what the file holds is dropped.  The job's outcome may
    // be AtTurn: the caller then adds the file itself, reading it now.  Every
    // job taken is released.
    FileJob* Take(const char* sourcePath);
    // Passes over the next listed file: it turned out not to be a file at
    // its turn (missing, or a directory); what was done ahead is dropped.
    void Pass();
    void Release(FileJob* job);

    // Discards the work ahead and joins the workers.  Idempotent.
    void Stop();

private:
    static void RunWorker(void* pipeline);
    void WorkerLoop();
    void FeedAhead();
    void FreeSlots();
    FileJob& SlotOf(uint64_t sequence) { return slots_[sequence % slotCount_]; }

    FileJob* slots_ = nullptr;
    uint64_t slotCount_ = 0;
    bool* done_ = nullptr;       // per slot, under lock_
    int64_t* held_ = nullptr;    // per slot: bytes counted against HeldBytesLimit
    int32_t method_ = 0;
    bool segmented_ = false;
    int32_t workerCount_ = 0;
    bool checkAtTurn_ = false;
    JobFeed feed_ = {nullptr, nullptr};
    bool feedEnded_ = false;

    std::mutex lock_;
    std::condition_variable workReady_;  // workers: a job fed, or stop
    std::condition_variable heldFreed_;  // workers: held bytes freed, or stop
    std::condition_variable jobDone_;    // the calling thread: the job it waits for finished
    std::atomic<bool> stop_{false};
    uint64_t fed_ = 0, claimed_ = 0, taken_ = 0;
    int64_t heldBytes_ = 0;
    int32_t heldWaiters_ = 0;
    WorkerThread workers_[MaxAddThreads] = {};
};

}  // namespace arj
