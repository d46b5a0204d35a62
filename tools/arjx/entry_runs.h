// Runs over the entries of an archive that go on past a failing entry: the
// engine tells the tool of each entry that fails and goes on behind it, so
// one run tries every entry, and the tool counts the failures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_api.h"

namespace arjx {

class MaskList;
struct RunState;

// An entry as BuildArcFileList lists it (or as the archive's headers show
// it, see EntriesFromHeaders), kept for the runs and for what the tool
// restores after them.  Its name lives in the list's shared buffer, so
// an archive of 100,000 entries costs a few MB here, not one record each.
// A file of a volume set is known by the volume its first piece lies in
// (0 the attached one) and the position of that piece's header there.
struct ListedEntry {
    uint64_t headerPos = 0;
    uint16_t volume = 0;
    uint32_t dosStamp = 0;
    uint32_t nameStart = 0;   // in EntryList's names
    uint16_t nameLength = 0;  // at most 271 (the listing's name field)
    bool folder = false;
    bool unixHost = false;    // the header may keep UNIX permission bits (it tells for sure)
};

// The listed entries in archive order (volume by volume, their header
// positions increasing within each).
class EntryList {
public:
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const ListedEntry& operator[](size_t i) const { return entries_[i]; }
    // The stored name in the engine's form; as a mask it selects the entry.
    std::string Name(size_t i) const { return names_.substr(entries_[i].nameStart, entries_[i].nameLength); }
    // The entry whose header lies at headerPos of volume, or size() when none.
    size_t Find(uint16_t volume, uint64_t headerPos) const;
    void Add(ListedEntry entry, const char* name, size_t length);
    void Reserve(size_t count) { entries_.reserve(count); }

private:
    std::vector<ListedEntry> entries_;
    std::string names_;
};

// What a list of the entries tells beside them.
struct ListFacts {
    bool endMarkerMissing = false;  // the archive ends early
    bool volumeMissing = false;     // StatusVolumeMissing: a volume of the set is missing
    int partialFiles = 0;           // files left out for not being whole in the volumes read
};

// The entries masks select that a run of the engine names, in archive
// order: files of a volume set that are not whole in the volumes read are
// left out, as testing and extraction pass over them.  False (with the
// message printed) when the archive cannot be read.
bool ListEntries(const EngineApi& api, const MaskList& masks, const std::string& archive, EntryList* entries,
                 ListFacts* facts);

enum class EntryOutcome : uint8_t { NotReached, Done, Kept, Failed };

struct EntryRuns {
    std::vector<EntryOutcome> outcomes;  // per entry of the list
    // Per entry: the output path the engine named, kept only where the tool
    // restores something after the runs (folders, entries from UNIX hosts).
    std::vector<std::string> outputs;
    int failed = 0;
    // A run ended with StatusVolumeMissing, after every file whole in the
    // volumes read.
    bool volumeMissing = false;
    // The run ended with StatusArchiveDamaged or StatusArchiveTruncated:
    // the archive is damaged or cut, every whole entry was tried (0
    // otherwise).
    uint32_t archiveDamage = 0;
};

// The answer to the engine's report that an entry failed (name as the
// engine hands it over, status why): a failure that is not the entry's
// own (the archive cannot be read, Ctrl-C, out of memory, a volume
// missing) or a full disk ends the run (0; the full disk is reported
// here, state->failureReported); any other is reported ("ARCHIVE: ENTRY:
// why"), noted in state->failedEntries and passed over (1), so that one
// run of the engine tries every entry.
int32_t AnswerEntryFailure(RunState* state, const char* name, uint32_t status);

// What a run that tried every entry (with RegisterEntryFailedCallback)
// did to each of entries, the entries it named in order, and how it ended
// (status): the exit code after the message of a failure that ended it
// (the run is then not done), else kExitSuccess, also when entries failed,
// a volume of the set is missing (runs->volumeMissing) or the archive is
// damaged (runs->archiveDamage).
int FinishEntryRuns(const std::string& archive, const EntryList& entries, RunState* state, uint32_t status,
                    EntryRuns* runs);

// The warning for an archive whose walk did not meet its end marker.
extern const char kEndsEarly[];

// Says once that the archive is damaged (status StatusArchiveDamaged) or
// ends early (else), with a line "skipped N bytes at offset X" for each
// range the engine's last walk passed over; returns kExitArchiveError.
int ReportArchiveDamage(const EngineApi& api, const std::string& archive, uint32_t status);

// "2 of 6,405 entries failed" on standard error; returns kExitArchiveError.
int ReportFailedEntries(const std::string& archive, int failed, size_t total);

// A count with a comma between thousands: 6,405.
std::string FormatCount(uint64_t count);

}  // namespace arjx
