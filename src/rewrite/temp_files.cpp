// Temporary files beside the archive.  Names are drawn from the engine's own
// generator (so the host's rand() sequence is left alone), seeded once from
// the clock and advanced at every draw: a name that is taken costs one more
// draw, never a wait for the clock to move on.  The name is only a proposal;
// the file is created exclusively, and a create that fails is followed by a
// fresh name, so nothing planted in the directory (a file, a link to some
// other file) can make a rewrite open it.
#include "rewrite/temp_files.h"

#include <cstring>
#include <ctime>

#include "core/engine_state.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "rewrite/writer_lock.h"

namespace arj {

namespace {

constexpr char TempExtension[] = ".$TQ";
constexpr size_t TempExtensionLength = sizeof TempExtension - 1;
constexpr int MaxDigits = 8;
// Bounds on the search, so that a directory full of names cannot hold a
// rewrite forever.
constexpr int NameDraws = 1000;
constexpr int CreateAttempts = 16;

uint32_t DrawState = 0;
bool DrawSeeded = false;

uint32_t DrawNumber() {
    if (!DrawSeeded) {
        // The clock, mixed with an address that differs from process to
        // process, so two engines started in the same second differ too.
        uint32_t stack = 0;
        const uintptr_t address = reinterpret_cast<uintptr_t>(&stack);
        DrawState = static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(address >> 4) * 2654435761u;
        DrawSeeded = true;
    }
    // xorshift32 never reaches 0 from a non-zero state.
    if (DrawState == 0) DrawState = 0x9E3779B9u;
    DrawState ^= DrawState << 13;
    DrawState ^= DrawState >> 17;
    DrawState ^= DrawState << 5;
    return DrawState >> 1;  // 31 bits, as a C library's rand() may give
}

// The first `digits` decimal digits of a number (all of them when it has fewer).
size_t WriteLeadingDigits(uint32_t value, int digits, char* out) {
    char all[16];
    size_t length = 0;
    do {
        all[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const size_t kept = length < static_cast<size_t>(digits) ? length : static_cast<size_t>(digits);
    for (size_t i = 0; i < kept; ++i) out[i] = all[length - 1 - i];
    return kept;
}

}  // namespace

void SeedTempNameDraws(uint32_t seed) {
    DrawState = seed;
    DrawSeeded = true;
}

int MakeTempName(const char* path, char* out) {
    out[0] = '\0';
    PathParts parts;
    SplitPath(path, &parts);
    char candidate[PathBufferSize];
    size_t directory = CopyString(candidate, parts.Drive, sizeof candidate);
    directory += CopyString(candidate + directory, parts.Dir, sizeof candidate - directory);
    if (directory + TempExtensionLength + 1 > MaxPathLength) return 0;
    const size_t room = MaxPathLength - directory - TempExtensionLength;
    const int digits = room < MaxDigits ? static_cast<int>(room) : MaxDigits;

    for (int draw = 0; draw < NameDraws; ++draw) {
        size_t length = directory + WriteLeadingDigits(DrawNumber(), digits, candidate + directory);
        std::memcpy(candidate + length, TempExtension, TempExtensionLength + 1);
        // Anything of that name (a directory too) makes the name taken.
        if (GetAttributes(candidate) == InvalidAttributes) {
            CopyString(out, candidate, PathBufferSize);
            return 1;
        }
    }
    return 0;
}

FileHandle CreateTempArchive(const char* archivePath, char* tempPath) {
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        if (!MakeTempName(archivePath, tempPath)) break;
        const FileHandle file = CreateNewFile(tempPath);
        if (file != InvalidHandle) {
            // Recorded in the writer lock, for a later writer to remove
            // should this run die before it does.
            NoteTempFile(tempPath);
            return file;
        }
        // Taken meanwhile, a dangling link, or the directory refuses: another
        // name, a bounded number of times.
    }
    tempPath[0] = '\0';
    SetStatus(StatusFileError);
    return InvalidHandle;
}

}  // namespace arj
