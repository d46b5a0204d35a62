// The Windows sharing rule of the file layer, kept for this process: every
// open file is recorded by (device, inode) with its access.  The engine opens
// files shared for reading only, so two opens of one file coexist only when
// both read; a file that is open cannot be deleted or renamed either.
#pragma once
#include <sys/types.h>

namespace arj {

// True when the file (dev, ino) may be opened with this access now.
bool ShareAllowsOpen(dev_t dev, ino_t ino, bool write);
// True when some handle of this process has the file open.
bool ShareIsOpen(dev_t dev, ino_t ino);
// Records an open handle; false when the table is full.
bool ShareRecord(int fd, dev_t dev, ino_t ino, bool write);
// Forgets a handle (no-op when unknown).
void ShareForget(int fd);
// 1 when fd was opened for writing, 0 for reading, -1 when unknown.
int ShareAccess(int fd);

}  // namespace arj
