// A small fixed table: the engine holds a handful of files open at a time
// (archive, source, output, temporary copy), so a linear search is the
// cheapest structure and needs no heap.  Adding opens its source files on
// several threads, so one lock guards the table.
#include "platform/posix/file_share_table.h"

#include <mutex>

namespace arj {
namespace {

struct ShareEntry {
    int Fd;  // -1 when the slot is free
    dev_t Dev;
    ino_t Ino;
    bool Write;
};

constexpr int TableSize = 128;
ShareEntry Table[TableSize];
bool Initialised = false;
std::mutex TableLock;

// Called with TableLock held.
void EnsureInitialised() {
    if (Initialised) return;
    for (ShareEntry& entry : Table) entry.Fd = -1;
    Initialised = true;
}

}  // namespace

bool ShareAllowsOpen(dev_t dev, ino_t ino, bool write) {
    std::lock_guard<std::mutex> hold(TableLock);
    EnsureInitialised();
    for (const ShareEntry& entry : Table)
        if (entry.Fd >= 0 && entry.Dev == dev && entry.Ino == ino && (write || entry.Write)) return false;
    return true;
}

bool ShareIsOpen(dev_t dev, ino_t ino) {
    std::lock_guard<std::mutex> hold(TableLock);
    EnsureInitialised();
    for (const ShareEntry& entry : Table)
        if (entry.Fd >= 0 && entry.Dev == dev && entry.Ino == ino) return true;
    return false;
}

bool ShareRecord(int fd, dev_t dev, ino_t ino, bool write) {
    std::lock_guard<std::mutex> hold(TableLock);
    EnsureInitialised();
    for (ShareEntry& entry : Table)
        if (entry.Fd < 0) {
            entry = ShareEntry{fd, dev, ino, write};
            return true;
        }
    return false;
}

void ShareForget(int fd) {
    std::lock_guard<std::mutex> hold(TableLock);
    EnsureInitialised();
    for (ShareEntry& entry : Table)
        if (entry.Fd == fd) entry.Fd = -1;
}

int ShareAccess(int fd) {
    std::lock_guard<std::mutex> hold(TableLock);
    EnsureInitialised();
    for (const ShareEntry& entry : Table)
        if (entry.Fd == fd) return entry.Write ? 1 : 0;
    return -1;
}

}  // namespace arj
