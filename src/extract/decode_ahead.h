// The entries of one test or extraction decoded on worker threads ahead of
// their turn, and handed back to the calling thread in list order.
//
// Workers take the entries of the run list that can be decoded on their own
// (DecodesAhead), in list order, each reading the archive through a handle
// of its own and decoding with a decoder of its own into memory: the
// decoded bytes when extracting, only their count and CRC-32 when testing.
// They touch nothing of the engine's session, its status or a callback.  At
// an entry's turn the calling thread takes its job and hands the bytes on
// exactly as decoding there would have (ReplayDecodedEntry in
// extraction.cpp): the same progress reports, the same writes in the same
// order, the same status.  An entry that a worker could not finish as the
// calling thread would (a failed read of its own, no memory, an output
// longer than expected) is decoded at its turn on the calling thread; so
// is every entry not taken ahead: pieces of files split over volumes, the
// entries of later volumes, garbled and damaged ones, directories, methods
// above 4, and files larger than AheadEntryLimit.
//
// Memory in flight is bounded: the decoded bytes held ahead of the calling
// thread total at most AheadHeldLimit, except for the entry the calling
// thread waits for, which always goes ahead; testing holds no decoded
// bytes at all.  Each worker has a decoder (about 300 KB) and, for testing
// stored entries, a 64 KB buffer.
//
// Extracting, the workers also write ahead (when Start is given an
// AheadOutput, which the extraction does where FilesWrittenAhead holds): an entry decoded whole, with its CRC-32 right, whose output
// path is free in a folder that opens as an output folder does (folders
// below the output directory made when missing, none followed through a
// link; the output directory itself is never made ahead), is written there
// under its temporary name (output_path.h: marked unfinished, open) and its
// decoded bytes freed.  At its turn the calling thread makes every callback
// as before and, where CreateOutputFile finds the prepared file in the very
// folder it opens for the entry and the name still free, takes it instead
// of a new file: it gives it its stamp and attributes and renames it into
// place, as for a file it wrote itself.  A prepared file not taken (its
// path or name no longer what the run finds, or the run ended before its
// turn) is removed, and the entry done as without workers.  Nothing a
// worker meets surfaces: an entry it could not write ahead (a write that
// failed, a name taken, a folder that would not open) is written at its
// turn on the calling thread, which meets and reports what it meets.
// Folders made ahead that the run did not reach are removed when it ends
// (made_folders.h).  A worker makes no folder where an entry before its own
// that the calling thread has not finished puts a file: that entry's turn
// must find the name as one thread leaves it.
//
// Files in flight are bounded by the ring: at most SlotsPerWorker (8) per
// worker are prepared ahead of the calling thread, each holding its open
// file and a hold on its folder (posix: two descriptors; Windows: the file
// and the folders from the output directory down, which cannot be moved
// while held), besides each worker's own open folders, and about 4 KB.
//
// Ending the run (a failure, a cancel) stops the workers: the work done
// ahead is dropped (prepared files removed), and Stop returns once every
// worker has ended.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/thread_setting.h"
#include "format/archive_file.h"
#include "extract/made_folders.h"
#include "format/archive_scan.h"
#include "platform/output_folder.h"
#include "platform/worker_thread.h"

namespace arj {

// Files up to this size are decoded ahead; larger ones at their turn.
constexpr uint32_t AheadEntryLimit = 4 * 1024 * 1024;
// Decoded bytes held ahead of the calling thread, at most.
constexpr int64_t AheadHeldLimit = 32 * 1024 * 1024;

// An entry decoded ahead.  Filled by a worker, read by the calling thread
// once taken.
struct DecodedEntry {
    int32_t Index;     // in the run list
    bool Usable;       // false: decode it at its turn
    uint32_t Status;   // StatusOk, or StatusBadTable after the bytes counted below
    uint32_t Crc;      // the CRC-32 register after the last byte handed on
    int32_t FullBytes; // bytes handed on in full windows (methods 1-4), each reported
    int32_t Length;    // every byte handed on: the full windows, then the tail
    uint8_t* Data;     // the Length bytes when extracting, null when testing (or written ahead)
    int32_t Capacity;
    int64_t Held;      // counted against AheadHeldLimit
    // Written ahead: the whole file open in File under TempName in Folder
    // (a hold of the slot's own), as Name there, for the output path Path.
    bool Prepared;
    FileHandle File;
    bool StampSet;         // its last-write time set to StampSeconds (the stamp as guessed)
    int64_t StampSeconds;
    uint32_t CreatedAttributes;
    OutputFolder* Folder;
    char TempName[16];
    char Name[PathBufferSize];
    char Path[PathBufferSize];
};

// Where an extraction's files go, for writing them ahead: the session's
// output directory, base path and path mode (BuildOutputPath).
struct AheadOutput {
    const char* OutputPath;
    const char* BasePath;
    int32_t PathMode;
};

// Whether entry index of list is decoded ahead of its turn.
bool DecodesAhead(const RunList& list, int32_t index);

// Whether list has at least two entries decoded ahead, the least that
// starts workers.  Checked before the thread count is asked for, which costs
// a system call: a run of one small archive entry then makes none.
bool WorkersCanHelp(const RunList& list);

class DecodeAhead {
public:
    DecodeAhead() = default;
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;
    ~DecodeAhead() { Stop(); }

    // Starts up to threads workers over the entries of list in archive (no
    // worker for one thread, or for fewer than two entries to take ahead).
    // testing: nothing is written, so no decoded bytes are kept.  Without
    // workers (or memory for them) every entry is decoded at its turn.
    // output: files are also written ahead (null: decoded only).
    void Start(const ArchiveFile& archive, const RunList& list, int32_t threads, bool testing,
               const AheadOutput* output = nullptr);

    // The job of entry index at its turn, waiting for it when need be; null
    // when the entry is to be decoded at its turn.  Entries the calling
    // thread passed over since its last Take are dropped here.  The job
    // stays valid until the next Take or Stop.
    // The caller may take the prepared file (clearing Prepared); one left
    // is removed.
    DecodedEntry* Take(int32_t index);

    // The run reached outputPath (made_folders.h); only while writing ahead.
    void NoteReached(const char* outputPath) {
        if (writing_) made_.NoteReached(outputPath);
    }

    // Drops the work ahead and joins the workers; once extraction wrote
    // ahead, removes what the run did not reach.  Idempotent.
    void Stop();

private:
    static void RunWorker(void* pipeline);
    void WorkerLoop();
    void DecodeJob(DecodedEntry& job, struct AheadWorkerTools& tools);
    bool PrepareJob(DecodedEntry& job, struct AheadWorkerTools& tools);
    bool FoldersFreeToMake(int32_t index, const char* directory) const;
    static void DropPrepared(DecodedEntry& job);
    void ReleaseTaken();
    DecodedEntry& SlotOf(uint64_t sequence) { return slots_[sequence % slotCount_]; }

    const RunList* list_ = nullptr;
    const char* archivePath_ = "";
    bool testing_ = false;
    bool writing_ = false;
    char outputPath_[PathBufferSize] = "";
    char basePath_[PathBufferSize] = "";
    int32_t pathMode_ = 0;
    MadeFolders made_;
    DecodedEntry* slots_ = nullptr;
    OutputFolder* folders_ = nullptr;  // per slot, the prepared file's folder
    bool* ready_ = nullptr;  // per slot, under lock_
    uint64_t slotCount_ = 0;
    int32_t workerCount_ = 0;

    std::mutex lock_;
    std::condition_variable slotFree_;   // workers: a slot freed, or stop
    std::condition_variable heldFreed_;  // workers: held bytes freed, or stop
    std::condition_variable jobDone_;    // the calling thread: the job it waits for finished
    std::atomic<bool> stop_{false};
    int32_t scan_ = 0;                   // the list entry workers look at next
    std::atomic<int32_t> turn_{0};       // the list entry last taken at its turn
    uint64_t claimed_ = 0, taken_ = 0;
    bool holding_ = false;               // the job at taken_ is with the calling thread
    int64_t heldBytes_ = 0;
    int32_t heldWaiters_ = 0;
    int32_t ringWaiters_ = 0;            // workers waiting for room in the ring
    WorkerThread workers_[MaxEngineThreads] = {};
};

}  // namespace arj
