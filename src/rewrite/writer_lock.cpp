// The writer lock of an archive, and the cleanup of a dead writer's
// temporary files.  The record is text, one line per file:
//   <device> <file index> <birth time> <path>      (numbers in hex)
#include "rewrite/writer_lock.h"

#include <cstring>

#include "core/engine_state.h"
#include "platform/fault_injection.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

namespace {

constexpr char LockExtension[] = ".$LK";
constexpr size_t LockExtensionLength = sizeof LockExtension - 1;
constexpr int32_t PollInterval = 25;

int32_t LockWait = DefaultWriterLockWait;

// Writes value in hex and a space at out; returns the characters written.
size_t PutHex(uint64_t value, char* out) {
    char digits[16];
    size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);
    for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    out[count] = ' ';
    return count + 1;
}

// Reads a hex number and the space behind it; false when there is none.
bool TakeHex(const char*& text, uint64_t* value) {
    *value = 0;
    size_t count = 0;
    for (;; ++text, ++count) {
        const char c = *text;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) break;
        if (count == 16) return false;
        *value = *value << 4 | static_cast<uint64_t>(digit);
    }
    if (count == 0 || *text != ' ') return false;
    ++text;
    return true;
}
// The lock taken last, which records the temporary files made.
ArchiveWriteLock* Recording = nullptr;

// Whether name (a path's last component) has the form of the engine's
// temporary files: 1 to 8 decimal digits and ".$TQ".
bool HasTempForm(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    size_t digits = 0;
    while (name[digits] >= '0' && name[digits] <= '9') ++digits;
    return digits >= 1 && digits <= 8 && std::strcmp(name + digits, ".$TQ") == 0;
}

// Deletes each file of a dead holder's record that is provably its own.
void RemoveLeftovers(char* record) {
    for (char* line = record; *line != '\0';) {
        char* end = std::strchr(line, '\n');
        if (end == nullptr) break;  // a line cut by the crash proves nothing
        *end = '\0';
        const char* path = line;
        uint64_t device = 0, index = 0, birth = 0;
        if (TakeHex(path, &device) && TakeHex(path, &index) && TakeHex(path, &birth)) {
            FileIdentity now;
            if (HasTempForm(path) && std::strlen(path) <= MaxPathLength && KindOfName(path) == NameKind::Other &&
                GetPathIdentity(path, &now) && now.Device == device && now.Index == index &&
                static_cast<uint64_t>(BirthTimeOf(path)) == birth)
                DeletePath(path);
        }
        line = end + 1;
    }
}

}  // namespace

bool WriterLockPathOf(const char* archivePath, char* out) {
    out[0] = '\0';
    if (archivePath == nullptr || archivePath[0] == '\0') return false;
    const size_t length = std::strlen(archivePath);
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i)
        if (archivePath[i] == '\\' || archivePath[i] == '/' || archivePath[i] == ':') nameStart = i + 1;
    if (nameStart == length) return false;  // a folder, not a file
    // A name too long for its extension is cut: archives that share the
    // cut name share a lock, which only makes their writers take turns.
    size_t kept = length;
    if (kept + LockExtensionLength > MaxPathLength) kept = MaxPathLength - LockExtensionLength;
    if (kept <= nameStart) return false;
    std::memcpy(out, archivePath, kept);
    std::memcpy(out + kept, LockExtension, LockExtensionLength + 1);
    return true;
}

void SetWriterLockWait(int32_t milliseconds) { LockWait = milliseconds < 0 ? DefaultWriterLockWait : milliseconds; }

ArchiveWriteLock::ArchiveWriteLock(const char* archivePath) {
    LockPath[0] = '\0';
    Record[0] = '\0';
    if (archivePath == nullptr) return;
    if (!WriterLockPathOf(archivePath, LockPath)) {
        SetStatus(StatusFileError);
        return;
    }
    for (int32_t waited = 0;;) {
        const LockAttempt attempt = TryTakeLockFile(LockPath, &Lock);
        if (attempt == LockAttempt::Locked) break;
        if (attempt == LockAttempt::Failed) {
            SetStatus(StatusFileError);
            return;
        }
        if (waited >= LockWait) {
            SetStatus(StatusArchiveInUse);
            return;
        }
        PauseMilliseconds(PollInterval);
        waited += PollInterval;
    }
    // A record left behind: the holder before died holding temporary files.
    char left[sizeof Record + 1];
    if (ReadLockRecord(Lock, left, sizeof left) > 0) {
        RemoveLeftovers(left);
        WriteLockRecord(Lock, "", 0);
    }
    Outer = Recording;
    Recording = this;
}

ArchiveWriteLock::~ArchiveWriteLock() {
    if (Lock == InvalidHandle) return;
    if (Recording == this) Recording = Outer;
    // A run killed at a fault seam leaves what a dead process leaves.
    if (fault::Dead())
        AbandonLockFile(Lock);
    else
        ReleaseLockFile(Lock, LockPath);
    Lock = InvalidHandle;
}

void ArchiveWriteLock::Note(const char* path) {
    FileIdentity identity;
    if (!GetPathIdentity(path, &identity)) return;
    char line[PathBufferSize + 48];
    size_t used = PutHex(identity.Device, line);
    used += PutHex(identity.Index, line + used);
    used += PutHex(static_cast<uint64_t>(BirthTimeOf(path)), line + used);
    used += CopyString(line + used, path, sizeof line - used - 1);
    line[used++] = '\n';
    line[used] = '\0';
    const int32_t length = static_cast<int32_t>(used);
    // A record that is full records no more: those files are left alone.
    if (RecordLength + length >= static_cast<int32_t>(sizeof Record)) return;
    std::memcpy(Record + RecordLength, line, static_cast<size_t>(length) + 1);
    RecordLength += length;
    WriteLockRecord(Lock, Record, RecordLength);
}

void NoteTempFile(const char* path) {
    if (Recording != nullptr && path != nullptr && path[0] != '\0') Recording->Note(path);
}

}  // namespace arj
