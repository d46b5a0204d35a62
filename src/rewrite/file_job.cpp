// A file compressed ahead into memory and written at its turn.
#include "rewrite/file_job.h"

#include <cstring>

#include "core/engine_state.h"
#include "core/progress.h"
#include "rewrite/add_file.h"
#include "encode/encoder.h"
#include "format/arj_format.h"
#include "format/header_writer.h"
#include "platform/allocator.h"
#include "platform/crc32.h"
#include "platform/file_system.h"

namespace arj {

namespace {

// Read sizes of the stored copy, as the direct way reads it.
constexpr int32_t StoreReadSize = StoreSourceReadSize;

// How long before a job's open a file must have changed last for its times
// to tell any later change: more than the coarsest tick of a file system's
// times (two seconds on FAT).
constexpr int64_t SettledAge = 3 * FileClockSecond;

bool AppendEvent(FileJob& job, const JobEvent& event) {
    if (job.EventCount == job.EventCapacity) {
        const int32_t capacity = job.EventCapacity == 0 ? 16 : job.EventCapacity * 2;
        JobEvent* grown = static_cast<JobEvent*>(EngineAlloc(sizeof(JobEvent) * static_cast<size_t>(capacity)));
        if (grown == nullptr) {
            job.Broken = true;
            return false;
        }
        if (job.EventCount != 0) std::memcpy(grown, job.Events, sizeof(JobEvent) * static_cast<size_t>(job.EventCount));
        EngineFree(job.Events);
        job.Events = grown;
        job.EventCapacity = capacity;
    }
    job.Events[job.EventCount++] = event;
    return true;
}

// The compressed bytes into Data while they fit the file's length; past it
// the encoder has raised Unpackable and the file is stored, so the rest is
// counted as written and dropped.
int32_t KeepOutput(void* context, const uint8_t* data, int32_t size) {
    FileJob& job = *static_cast<FileJob*>(context);
    if (job.DataSize + size <= job.Size && !job.Broken) {
        std::memcpy(job.Data + job.DataSize, data, static_cast<size_t>(size));
        job.DataSize += size;
        AppendEvent(job, JobEvent{size, 0, 0, 0});
    }
    return size;
}

struct ReadRecorder {
    FileJob* Job;
    const std::atomic<bool>* Stop;
};

bool RecordRead(void* context, const TransferState& transfer) {
    ReadRecorder& recorder = *static_cast<ReadRecorder*>(context);
    if (!AppendEvent(*recorder.Job, JobEvent{0, transfer.BytesDone, transfer.OriginalSize, transfer.StepBytes}))
        return false;
    return !recorder.Stop->load(std::memory_order_relaxed);
}

// Drops the writes of the compressed attempt, keeping its reads.
void DropWrites(FileJob& job) {
    int32_t kept = 0;
    for (int32_t i = 0; i < job.EventCount; ++i)
        if (job.Events[i].WriteSize == 0) job.Events[kept++] = job.Events[i];
    job.EventCount = kept;
    job.DataSize = 0;
}

// Reads the file again from its start into Data in the direct way's pieces,
// one write event each.  False when a read fails or the file grew past the
// room.
bool ReadStoredCopy(FileJob& job) {
    if (SeekFile(job.Source, 0, 0) < 0) return false;
    TransferState& t = job.Transfer;
    t.Crc = 0xFFFFFFFFu;
    t.BytesDone = 0;
    t.StepBytes = 0;
    for (;;) {
        if (job.DataSize + StoreReadSize > job.DataCapacity) return false;
        const int32_t got = ReadBytes(job.Data + job.DataSize, StoreReadSize, job.Source);
        if (got == 0) break;
        if (got < 0) return false;
        t.Crc = UpdateCrc32(t.Crc, job.Data + job.DataSize, static_cast<size_t>(got));
        t.StepBytes = got;
        t.BytesDone += got;
        job.DataSize += got;
        if (!AppendEvent(job, JobEvent{got, 0, 0, 0})) return false;
    }
    t.OriginalSize = t.BytesDone;
    t.PackedLeft = t.BytesDone;
    return true;
}

void CloseJobSource(FileJob& job) {
    if (job.Source == InvalidHandle) return;
    CloseFile(job.Source);
    job.Source = InvalidHandle;
}

}  // namespace

void ClearFileJob(FileJob& job) {
    EngineFree(job.Data);
    EngineFree(job.Events);
    job.Data = nullptr;
    job.Events = nullptr;
    job.DataSize = job.DataCapacity = 0;
    job.EventCount = job.EventCapacity = 0;
    job.Outcome = JobOutcome::AtTurn;
    job.Source = InvalidHandle;
    job.Size = 0;
    job.Stamp = 0;
    ClearTransferCounters(&job.Transfer);
    job.Transfer.StepBytes = 0;
    job.Broken = false;
    job.SourceChanged = false;
    job.IdentityKnown = false;
    job.Identity = FileIdentity{};
    job.OpenedAt = 0;
}

bool OpenFileJob(FileJob& job, int32_t sizeLimit) {
    // The time before the identity: a change after the look at the file
    // has a time no earlier than this one, less a tick.
    job.OpenedAt = CurrentFileClock();
    job.Source = OpenFile(job.SourcePath, "rb");
    if (job.Source == InvalidHandle) return false;
    job.IdentityKnown = GetHandleIdentity(job.Source, &job.Identity) != 0;
    int32_t size = -1;
    if (GetFileStampAndLength(job.Source, &job.Stamp, &size) != 0) size = -1;
    if (size == 0) {
        job.Outcome = JobOutcome::Empty;
        job.Transfer.Crc = 0xFFFFFFFFu;
    }
    if (size <= 0 || size > sizeLimit) {
        CloseJobSource(job);
        return false;
    }
    job.Size = size;
    return true;
}

bool ReadAheadStands(const FileJob& job) {
    FileIdentity now;
    if (!job.IdentityKnown || !GetPathIdentity(job.SourcePath, &now) || !SameFileState(job.Identity, now))
        return false;
    const int64_t lastChange = job.Identity.ChangeTime > job.Identity.WriteTime ? job.Identity.ChangeTime
                                                                                 : job.Identity.WriteTime;
    if (job.OpenedAt - lastChange >= SettledAge) return true;
    // Changed too shortly before the job looked for the times to tell a
    // rewrite of the same length since: what is there now is read and
    // compared with what the job read.
    const FileHandle file = OpenFile(job.SourcePath, "rb");
    if (file == InvalidHandle) return false;
    uint8_t* buffer = static_cast<uint8_t*>(EngineAlloc(StoreReadSize));
    bool same = buffer != nullptr;
    uint32_t crc = 0xFFFFFFFFu;
    int64_t length = 0;
    while (same) {
        const int32_t got = ReadBytes(buffer, StoreReadSize, file);
        if (got == 0) break;
        if (got < 0) {
            same = false;
            break;
        }
        crc = UpdateCrc32(crc, buffer, static_cast<size_t>(got));
        length += got;
        if (length > job.Transfer.BytesDone) same = false;
    }
    EngineFree(buffer);
    CloseFile(file);
    return same && length == job.Transfer.BytesDone && crc == job.Transfer.Crc;
}

void AbandonFileJob(FileJob& job) {
    CloseJobSource(job);
    job.Outcome = JobOutcome::AtTurn;
}

void CompressFileJob(FileJob& job, Encoder* encoder, int32_t method, bool segmented, const std::atomic<bool>& stop) {
    // Room for the stored copy and one read past it, which finds the end.
    job.DataCapacity = job.Size + StoreReadSize;
    job.Data = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(job.DataCapacity)));
    if (job.Data == nullptr) {
        job.DataCapacity = 0;
        AbandonFileJob(job);
        return;
    }
    TransferState& t = job.Transfer;
    t.OriginalSize = job.Size;
    if (method != 0) {
        ReadRecorder recorder{&job, &stop};
        const uint32_t failure = EncodeSource(*encoder, job.Source, method, t, ByteSink{KeepOutput, &job},
                                              ReadObserver{RecordRead, &recorder}, segmented);
        if (failure != StatusOk || job.Broken) {
            AbandonFileJob(job);
            return;
        }
    } else {
        t.Unpackable = 1;
    }
    if (t.Unpackable == 1) {
        DropWrites(job);
        if (stop.load(std::memory_order_relaxed) || !ReadStoredCopy(job)) {
            AbandonFileJob(job);
            return;
        }
        job.Outcome = JobOutcome::Stored;
    } else {
        // The entry records the bytes actually read, as the direct way does.
        t.OriginalSize = t.BytesDone;
        job.Outcome = JobOutcome::Compressed;
    }
    job.SourceChanged = job.IdentityKnown && SourceChangedDuringRead(job.Source, job.Identity, t.BytesDone);
    CloseJobSource(job);
}

int WriteFileJob(FileHandle output, const FileJob& job, const char* archiveName, uint32_t attributes) {
    uint8_t header[HeaderBufferSize];
    PrepareEntryHeader(header, job.Outcome == JobOutcome::Compressed ? 1 : 0, FileTypeBinary, job.Stamp, attributes);
    Engine.Transfer = job.Transfer;
    if (!WriteLocalHeader(output, header, archiveName)) return 0;
    int32_t offset = 0;
    int32_t reads = 0;
    for (int32_t i = 0; i < job.EventCount; ++i) {
        const JobEvent& event = job.Events[i];
        if (event.WriteSize == 0) {
            TransferState told = job.Transfer;
            told.BytesDone = event.BytesDone;
            told.OriginalSize = event.OriginalSize;
            told.StepBytes = event.StepBytes;
            ReportProgress(told);
            // The encoder looks for a failure right after each refill's
            // read: the first read's failure is seen after the next read.
            if (reads++ > 0 && Status() != StatusOk) return 0;
            continue;
        }
        // Once the entry has failed, nothing more is written.
        if (Status() != StatusOk) continue;
        const int32_t written = WriteBytes(job.Data + offset, event.WriteSize, output);
        offset += event.WriteSize;
        if (written != event.WriteSize) SetStatus(written < 0 ? StatusFileError : StatusWriteShort);
    }
    return Status() == StatusOk ? 1 : 0;
}

}  // namespace arj
