// One file of an add operation compressed ahead of its turn into memory, and
// written into the archive at its turn.
//
// A job runs wherever a thread is free: it opens the file, reads its stamp
// and length, compresses it into a buffer and, when that does not pay, reads
// it again as a stored copy.  It records every read the encoder made (the
// counters progress is told) and every write, in order, touching neither the
// engine's session, its status nor a host callback.  At the entry's turn the
// calling thread writes the header once, with its final values, and replays
// the record: the progress reports through the host's callback and the
// writes into the archive, interleaved as they came, so the host sees what
// compressing straight into the archive shows, and a write that fails stops
// the entry at the same report.  What a job cannot do (a file that cannot be
// opened or read, one too large to hold, memory short) it leaves to the
// calling thread, which adds the file at its turn the direct way and meets
// the failure there with the usual status.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/transfer_state.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

struct Encoder;

enum class JobOutcome : int32_t {
    AtTurn,      // nothing held: the calling thread adds the file itself
    Empty,       // an empty file: a header alone
    Compressed,  // Data holds the compressed stream
    Stored,      // Data holds the file as read for a stored entry
};

// One step of the record: a write of WriteSize bytes (the next ones of Data),
// or, with WriteSize 0, a read told to progress with these counters.
struct JobEvent {
    int32_t WriteSize;
    int32_t BytesDone;
    int32_t OriginalSize;
    int32_t StepBytes;
};

struct FileJob {
    char SourcePath[PathBufferSize];
    JobOutcome Outcome;
    FileHandle Source;  // open from OpenFileJob to the end of the compression
    int32_t Size;       // the length measured at the open
    uint32_t Stamp;
    TransferState Transfer;  // the entry's final counters
    uint8_t* Data;
    int32_t DataSize, DataCapacity;
    JobEvent* Events;
    int32_t EventCount, EventCapacity;
    bool Broken;  // the record could not be kept (memory short)
    bool SourceChanged;  // the file changed while the job read it
    // The file as it was when the job opened it, before anything was read,
    // and the time then (ReadAheadStands).
    bool IdentityKnown;
    FileIdentity Identity;
    int64_t OpenedAt;
};

// A job with nothing held and the outcome AtTurn; SourcePath is kept.
void ClearFileJob(FileJob& job);

// Opens the job's file and reads its stamp and length.  True when the file
// is to be compressed next (Source open, Size set: 1 to sizeLimit bytes);
// false when the job is done already: Empty, or AtTurn for a file that
// cannot be opened or measured or is larger than sizeLimit.
bool OpenFileJob(FileJob& job, int32_t sizeLimit);

// Compresses the opened file with method (0 stores it) into the job and
// closes it: Compressed or Stored, or AtTurn when a read failed, memory was
// short, the file changed past its room, or *stop was raised (checked at
// every read).  encoder may be null only for method 0.  segmented: the
// segmented stream (encoder.h).
void CompressFileJob(FileJob& job, Encoder* encoder, int32_t method, bool segmented, const std::atomic<bool>& stop);

// Whether what the job read ahead (not AtTurn) is still what its file holds,
// at the file's turn, after host code may have run since the job opened it:
// the path must name the same file with the same length, last-write and
// change times.  A time compares only changes made after it by more than
// the file system's tick, so a file changed shortly before the job opened it
// is read again and its CRC-32 and length compared with what the job read.
// False when anything differs or cannot be looked at: the caller then adds
// the file at its turn the direct way.
bool ReadAheadStands(const FileJob& job);

// Closes the job's file, if open, leaving the job AtTurn.
void AbandonFileJob(FileJob& job);

// Writes the job's entry at output's position (the archive being written),
// on the calling thread: the header (its name made from archiveName, the
// file's attributes as queried at its turn), then the record replayed.  1
// when the entry is complete; 0 with the status of the failure:
// StatusWriteShort for the header, StatusFileError or StatusWriteShort for
// the data, StatusCancelled when the host refused a report.  Not for an
// AtTurn job.
int WriteFileJob(FileHandle output, const FileJob& job, const char* archiveName, uint32_t attributes);

}  // namespace arj
