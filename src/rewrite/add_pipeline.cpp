// Worker threads ahead of the calling thread, handing files back in order.
#include "rewrite/add_pipeline.h"

#include <cstring>

#include "core/engine_state.h"
#include "rewrite/add_file.h"
#include "encode/encoder.h"
#include "platform/allocator.h"

namespace arj {

namespace {

// Jobs a worker may be ahead of the calling thread, per worker: enough that
// a run of small files keeps every worker busy while one large one is
// written.
constexpr uint64_t SlotsPerWorker = 8;

}  // namespace

bool AddPipeline::Start(int32_t threads, int32_t method, const JobFeed& feed, uint32_t paths, bool hostCodeRuns) {
    method_ = method;
    segmented_ = SegmentedSetting();
    checkAtTurn_ = hostCodeRuns;
    feed_ = feed;
    // No more workers than paths: a host adding one file per call starts
    // no thread at all.
    if (threads > MaxAddThreads) threads = MaxAddThreads;
    if (static_cast<uint32_t>(threads) > paths) threads = static_cast<int32_t>(paths);
    workerCount_ = threads > 1 ? threads : 0;
    slotCount_ = workerCount_ > 0 ? SlotsPerWorker * static_cast<uint64_t>(workerCount_) : 1;
    slots_ = static_cast<FileJob*>(EngineAllocZeroed(sizeof(FileJob) * slotCount_));
    done_ = static_cast<bool*>(EngineAllocZeroed(sizeof(bool) * slotCount_));
    held_ = static_cast<int64_t*>(EngineAllocZeroed(sizeof(int64_t) * slotCount_));
    if (slots_ == nullptr || done_ == nullptr || held_ == nullptr) {
        FreeSlots();
        workerCount_ = 0;
        SetStatus(StatusNoMemory);
        return false;
    }
    for (uint64_t i = 0; i < slotCount_; ++i) ClearFileJob(slots_[i]);
    if (workerCount_ == 0) return true;
    // The workers the system gives: with fewer the ring is merely longer
    // per worker; with none the calling thread compresses every file at its
    // turn, as with one thread.
    int32_t started = 0;
    while (started < workerCount_ && StartWorkerThread(workers_[started], RunWorker, this)) ++started;
    workerCount_ = started;
    if (workerCount_ > 0) FeedAhead();
    return true;
}

void AddPipeline::RunWorker(void* pipeline) { static_cast<AddPipeline*>(pipeline)->WorkerLoop(); }

void AddPipeline::FeedAhead() {
    // fed_ and taken_ change on this thread alone; the lock publishes them.
    // Slots are refilled a quarter of the ring at a time, so that a woken
    // worker finds several jobs rather than one.
    if (fed_ != 0 && fed_ - taken_ > slotCount_ - slotCount_ / 4) return;
    uint64_t added = 0;
    while (!feedEnded_ && fed_ + added < taken_ + slotCount_) {
        FileJob& job = SlotOf(fed_ + added);
        if (!feed_.Next(feed_.Context, job.SourcePath)) {
            feedEnded_ = true;
            break;
        }
        ++added;
    }
    if (added == 0) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        fed_ += added;
    }
    // One worker per job: waking all of them for each would cost more
    // than a small file's compression.
    if (added >= static_cast<uint64_t>(workerCount_))
        workReady_.notify_all();
    else
        for (uint64_t i = 0; i < added; ++i) workReady_.notify_one();
}

void AddPipeline::WorkerLoop() {
    Encoder* encoder = method_ != 0 ? CreateEncoder() : nullptr;
    const bool canCompress = method_ == 0 || encoder != nullptr;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        workReady_.wait(hold, [this] { return stop_.load() || claimed_ < fed_; });
        if (stop_.load()) break;
        const uint64_t sequence = claimed_++;
        const uint64_t slot = sequence % slotCount_;
        FileJob& job = slots_[slot];
        hold.unlock();
        const bool opened = canCompress && OpenFileJob(job, WorkerFileLimit);
        hold.lock();
        if (opened) {
            // The file the calling thread waits for always goes ahead, so
            // the bound can never stall it.
            ++heldWaiters_;
            heldFreed_.wait(hold, [&] {
                return stop_.load() || sequence == taken_ || heldBytes_ + job.Size <= HeldBytesLimit;
            });
            --heldWaiters_;
            held_[slot] = job.Size;
            heldBytes_ += job.Size;
            hold.unlock();
            if (stop_.load())
                AbandonFileJob(job);
            else
                CompressFileJob(job, encoder, method_, segmented_, stop_);
            hold.lock();
        }
        done_[slot] = true;
        if (sequence == taken_) jobDone_.notify_one();
    }
    hold.unlock();
    DestroyEncoder(encoder);
}

FileJob* AddPipeline::Take(const char* sourcePath) {
    if (workerCount_ == 0) {
        FileJob& job = slots_[0];
        CopyString(job.SourcePath, sourcePath, sizeof job.SourcePath);
        Encoder* encoder = HeldEncoder();
        if ((method_ == 0 || encoder != nullptr) && OpenFileJob(job, WorkerFileLimit))
            CompressFileJob(job, encoder, method_, segmented_, stop_);
        return &job;
    }
    const uint64_t slot = taken_ % slotCount_;
    {
        std::unique_lock<std::mutex> hold(lock_);
        jobDone_.wait(hold, [&] { return done_[slot]; });
    }
    FileJob& job = slots_[slot];
    // The feed walks the same list as the caller; a different path would
    // be a job for another file, so the caller adds this one itself.
    if (std::strcmp(job.SourcePath, sourcePath) != 0) {
        ClearFileJob(job);
        CopyString(job.SourcePath, sourcePath, sizeof job.SourcePath);
    } else if (checkAtTurn_ && job.Outcome != JobOutcome::AtTurn && !ReadAheadStands(job)) {
        // The host's code may have changed the file since it was read: it
        // is read now, as one thread reads it.
        ClearFileJob(job);
    }
    return &job;
}

void AddPipeline::Pass() {
    if (workerCount_ == 0) return;
    const uint64_t slot = taken_ % slotCount_;
    {
        std::unique_lock<std::mutex> hold(lock_);
        jobDone_.wait(hold, [&] { return done_[slot]; });
    }
    Release(&slots_[slot]);
}

void AddPipeline::Release(FileJob* job) {
    ClearFileJob(*job);
    if (workerCount_ == 0) return;
    const uint64_t slot = taken_ % slotCount_;
    bool waiters;
    {
        std::lock_guard<std::mutex> hold(lock_);
        heldBytes_ -= held_[slot];
        held_[slot] = 0;
        done_[slot] = false;
        ++taken_;
        waiters = heldWaiters_ > 0;
    }
    if (waiters) heldFreed_.notify_all();
    FeedAhead();
}

void AddPipeline::Stop() {
    if (workerCount_ > 0) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_.store(true);
        }
        workReady_.notify_all();
        heldFreed_.notify_all();
        for (int32_t i = 0; i < workerCount_; ++i) JoinWorkerThread(workers_[i]);
        workerCount_ = 0;
    }
    if (slots_ != nullptr)
        for (uint64_t i = 0; i < slotCount_; ++i) {
            AbandonFileJob(slots_[i]);
            ClearFileJob(slots_[i]);
        }
    FreeSlots();
}

void AddPipeline::FreeSlots() {
    EngineFree(slots_);
    EngineFree(done_);
    EngineFree(held_);
    slots_ = nullptr;
    done_ = nullptr;
    held_ = nullptr;
}

}  // namespace arj
