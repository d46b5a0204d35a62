// Runs over the entries of an archive that go on past a failing entry.  The
// engine ends an extraction or a test at its first failure; the tool then
// starts it again on the entries behind the failing one, named one by one,
// until every entry has been tried, and counts the failures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine_api.h"

namespace arjx {

class MaskList;
struct RunState;

// An entry as BuildArcFileList lists it, kept for the runs and for what the
// tool restores after them.
struct ListedEntry {
    std::string engineName;  // the stored name in the engine's form; as a mask it selects the entry
    uint32_t dosStamp = 0;
    uint64_t headerPos = 0;
    bool folder = false;
};

// The entries masks select, in archive order.  False (with the message
// printed) when the archive cannot be read; endMarkerMissing tells whether
// the archive ends early.
bool ListEntries(const EngineApi& api, const MaskList& masks, const std::string& archive,
                 std::vector<ListedEntry>* entries, bool* endMarkerMissing);

enum class EntryOutcome : uint8_t { NotReached, Done, Kept, Failed };

struct EntryRuns {
    std::vector<EntryOutcome> outcomes;  // per entry of the list
    std::vector<std::string> outputs;    // per entry: the output path the engine named (extraction)
    int failed = 0;
};

// One engine run: masks is null for the first (the caller's own selection
// of every listed entry), else the entries still to do.
using EngineRun = std::function<void(const FileMaskList* masks)>;

// Runs run until every entry has been tried, each failing entry reported
// ("ARCHIVE: ENTRY: why") and counted in runs->failed.  A failure that is
// not an entry's (the archive cannot be read, Ctrl-C or quit, out of
// memory, the disk full) ends it: then it returns the exit code after the
// message; else kExitSuccess, also when entries failed.
int RunOverEntries(const EngineApi& api, const std::string& archive, const std::vector<ListedEntry>& entries,
                   RunState* state, const EngineRun& run, EntryRuns* runs);

// The warning for an archive whose walk did not meet its end marker.
extern const char kEndsEarly[];

// "2 of 6,405 entries failed" on standard error; returns kExitArchiveError.
int ReportFailedEntries(const std::string& archive, int failed, size_t total);

// A count with a comma between thousands: 6,405.
std::string FormatCount(uint64_t count);

}  // namespace arjx
