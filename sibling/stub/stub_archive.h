// The archive behind the stub: found, walked header by header through the
// volume stream, and listed, tested or extracted with the engine's
// decoders and output-path rule.
#pragma once
#include <cstdint>

namespace arj {

enum class StubAction { Extract, Test, List };

struct StubRun {
    StubAction Action;
    const char* Folder;   // extraction target; "" for the current directory
    bool ReplaceAll;      // -y: replace existing files without asking
};

// Outcome of a run, which StubMain turns into the exit code.
enum class RunResult {
    Done,         // every entry handled
    EntryFailed,  // at least one entry failed (CRC, data, write)
    NoArchive,    // no archive behind the stub, or its headers are damaged
    Stopped,      // the user stopped at a question
};

// Looks for the archive's main header from searchFrom on (within the
// engine's search window); false when none is there.
bool FindArchive(uint32_t searchFrom, uint32_t* archiveStart);

// Shows the archive's comment and handles every entry as run says.
RunResult RunArchive(uint32_t archiveStart, const StubRun& run);

}  // namespace arj
