// One writer at a time on an archive.  Every operation that writes an
// archive (adding, a new archive, deletion, the comments, a directory entry,
// a self-extracting program) holds the archive's writer lock from before it
// reads anything it will carry over until its file is in place, so that two
// writers never both start from the same old archive and one of them lose
// the other's entries.  Readers take no lock and are never held up.
//
// The lock is a lock file beside the archive, the archive's name with
// ".$LK" behind it (the name cut to fit a path), locked with the system's
// lock on open files.  The archive itself cannot carry the lock: a rewrite
// renames a new file over it, which a writer waiting on the old file would
// never see, and a new archive has no file yet.  The lock file's name stays
// the same through every rewrite, and the system drops its lock when the
// holder's process ends in any way, so a crash never leaves the archive
// locked.  The holder removes the lock file when it is done.
//
// A writer that finds the lock held waits for it, up to a few seconds, and
// then fails with StatusArchiveInUse without touching anything.
//
// The lock file also records the temporary files the holder makes (name and
// file identity).  A holder that is done clears the record; one that died
// leaves it, and the next writer that takes the lock deletes each recorded
// file that is provably what the dead run made: its name still has the
// engine's temporary form, it is a plain file (no link) and it is the same
// file as when it was recorded: the same device, file index and, where the
// system keeps one, birth time (file systems hand a freed index to the next
// file made; Windows' file index counts its reuses itself).  Anything else
// of that name is left alone.
#pragma once
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

class ArchiveWriteLock {
public:
    // Takes the writer lock of the archive at archivePath, waiting for
    // another holder up to the lock wait.  When the lock cannot be had,
    // Held() is false and the status is StatusArchiveInUse (held elsewhere
    // all that time) or StatusFileError (no lock file can be made there).
    // The status is left alone when the lock is taken, and by a null path,
    // which takes no lock.
    explicit ArchiveWriteLock(const char* archivePath);
    ~ArchiveWriteLock();
    ArchiveWriteLock(const ArchiveWriteLock&) = delete;
    ArchiveWriteLock& operator=(const ArchiveWriteLock&) = delete;

    bool Held() const { return Lock != InvalidHandle; }

private:
    friend void NoteTempFile(const char* path);
    void Note(const char* path);

    char LockPath[260];
    FileHandle Lock = InvalidHandle;
    char Record[2048];
    int32_t RecordLength = 0;
    ArchiveWriteLock* Outer = nullptr;
};

// Records path, a temporary file the running writer just made, in the lock
// it holds (the one taken last), so that a later writer can remove it if
// this run dies before it does.  Nothing when no lock is held.
void NoteTempFile(const char* path);

// The lock file's path for an archive path into out (PathBufferSize bytes);
// false when the archive's folder leaves no room for one.
bool WriterLockPathOf(const char* archivePath, char* out);

// How long a writer waits for the lock (milliseconds; tests shorten it).
constexpr int32_t DefaultWriterLockWait = 5000;
void SetWriterLockWait(int32_t milliseconds);

}  // namespace arj
