// Lock files: an exclusive lock that the writers of one file honour, held on
// a small file of its own beside it.  The lock belongs to the open handle
// (flock on posix, LockFileEx on Windows), so the system drops it when the
// process ends, however it ends; readers never look at it.  The lock file
// also holds a short record its holder writes (the temporary files of the
// run), which the next holder reads: a record still there when the lock is
// taken was left by a holder that never released it.
#pragma once
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

enum class LockAttempt { Locked, Busy, Failed };

// Opens the lock file at path (created when missing; never through a link,
// and only a regular file) and tries once, without waiting, to lock it
// exclusively.  Locked: *lock holds it, and the file at path is the one
// locked (a lock file removed by its previous holder is never taken).  Busy:
// another handle holds it.  Failed: it cannot be opened or locked.
LockAttempt TryTakeLockFile(const char* path, FileHandle* lock);
// The record of a lock held: read into buffer (size bytes, terminated), and
// replaced by text (length bytes).  The byte count read, or -1; 1 or 0.
int32_t ReadLockRecord(FileHandle lock, char* buffer, int32_t size);
int WriteLockRecord(FileHandle lock, const char* text, int32_t length);
// Ends a lock held: clears the record, removes the lock file at path (on
// Windows only when no other handle has it open: a waiting writer then
// keeps it) and releases the lock.
void ReleaseLockFile(FileHandle lock, const char* path);
// Drops a lock as a dying process does: the handle is closed, the file and
// its record stay.  Tests only, for a run killed at a fault seam.
void AbandonLockFile(FileHandle lock);
// When the file at path (a link there not followed) was made, in 100 ns
// units: what tells a file from a later one that took over its name and, as
// file systems reuse them, its file index.  0 where the system keeps no such
// time (and on Windows, whose file index carries a count of its reuses).
int64_t BirthTimeOf(const char* path);
// Waits about milliseconds before the next attempt.
void PauseMilliseconds(int32_t milliseconds);

}  // namespace arj
