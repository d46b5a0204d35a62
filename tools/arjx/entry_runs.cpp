#include "entry_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "format/directory_rule.h"
#include "host_callbacks.h"
#include "paths.h"
#include "progress_bar.h"
#include "session.h"
#include "status_messages.h"
#include "text_encoding.h"

namespace arjx {

namespace {

// Statuses that are not one entry's fault: going on would fail the same way
// or is not wanted.
bool EndsEveryRun(uint32_t status) {
    switch (status) {
        case StatusCancelled:
        case StatusNoMemory:
        case StatusWriteShort:
        case StatusNotArchive:
        case StatusNotFound:
        case StatusNoTempPath:
        case StatusArchiveTruncated:
        case StatusArchiveDamaged:
        case StatusOutputLimit:  // the limit counts for the whole command
            return true;
        default:
            return false;
    }
}

std::string DisplayName(const EntryList& entries, size_t i) { return NameForDisplay(ToNativeForm(entries.Name(i))); }

// A UNIX host as the listing names it: the header's host byte for folders,
// the host code of the archive summary for files.
bool MayBeUnixHost(int32_t hostOs) { return hostOs == 2 || hostOs == 5; }

// Lists what masks select, as positions in entries; false when the engine
// fails to list them.
bool SelectedPositions(const EngineApi& api, const MaskList& masks, const EntryList& entries,
                       std::vector<size_t>* positions) {
    ArcFileList list;
    api.InitArcFileList(&list);
    api.SetArchiveStatus(0);  // the failure of the run before
    api.BuildArcFileList(&list, masks.Get());
    const uint32_t status = api.GetArchiveStatus();
    const bool ok = status == StatusOk || status == StatusVolumeMissing;
    if (status == StatusVolumeMissing) api.SetArchiveStatus(StatusOk);
    for (const ArcFileItem* item = list.Head; ok && item != nullptr; item = item->Next) {
        if (item->Valid == 0) continue;
        const uint64_t headerPos = item->HeaderPos;  // a copy: the packed record leaves it unaligned
        const size_t found = entries.Find(item->FirstVolume, headerPos);
        if (found != entries.size()) positions->push_back(found);
    }
    api.DoneArcFileList(&list);
    return ok;
}

}  // namespace

const char kEndsEarly[] =
    "the archive ends early (no end marker: it was cut or a header is damaged); entries behind that point are lost";

size_t EntryList::Find(uint16_t volume, uint64_t headerPos) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(volume, headerPos),
                                     [](const ListedEntry& e, const std::pair<uint16_t, uint64_t>& key) {
                                         return e.volume != key.first ? e.volume < key.first
                                                                      : e.headerPos < key.second;
                                     });
    return at != entries_.end() && at->volume == volume && at->headerPos == headerPos
               ? static_cast<size_t>(at - entries_.begin())
               : size();
}

void EntryList::Add(ListedEntry entry, const char* name, size_t length) {
    entry.nameStart = static_cast<uint32_t>(names_.size());
    entry.nameLength = static_cast<uint16_t>(length);
    names_.append(name, length);
    entries_.push_back(entry);
}

bool ListEntries(const EngineApi& api, const MaskList& masks, const std::string& archive, EntryList* entries,
                 ListFacts* facts) {
    ArcFileList list;
    api.InitArcFileList(&list);
    api.BuildArcFileList(&list, masks.Get());
    uint32_t status = api.GetArchiveStatus();
    if (status == StatusVolumeMissing) {
        // Every entry read is listed all the same.
        facts->volumeMissing = true;
        api.SetArchiveStatus(StatusOk);
        status = StatusOk;
    }
    for (const ArcFileItem* item = list.Head; status == StatusOk && item != nullptr; item = item->Next) {
        // The engine passes over entries it marks invalid without naming
        // them, and over files not whole in the volumes read; chapter
        // labels are no files.
        if (item->Valid == 0 || item->ChapterLabel != 0) continue;
        if ((item->Pieces & (ARJ_PIECES_BEGINS_BEFORE | ARJ_PIECES_GOES_ON)) != 0) {
            ++facts->partialFiles;
            continue;
        }
        ListedEntry entry;
        const size_t length = strnlen(item->Name, sizeof item->Name);
        entry.dosStamp = item->DosStamp;
        entry.headerPos = item->HeaderPos;
        entry.volume = item->FirstVolume;
        entry.folder = arj::IsDirectoryEntry(item);
        entry.unixHost = MayBeUnixHost(item->HostOs);
        entries->Add(entry, item->Name, length);
    }
    api.DoneArcFileList(&list);
    ArchiveInfo info{};
    if (status == StatusOk) {
        api.GetExtraInfoArc(&info);
        status = api.GetArchiveStatus();
        if (status == StatusVolumeMissing) {
            facts->volumeMissing = true;
            api.SetArchiveStatus(StatusOk);
            status = StatusOk;
        }
    }
    if (status != StatusOk) {
        ReportStatus(nullptr, archive, status);
        return false;
    }
    facts->endMarkerMissing = info.EndMarkerMissing != 0;
    return true;
}

bool FailedAtAnEntry(const RunState& state, uint32_t status) {
    // A garbled entry fails before it is named; every other fault of an
    // entry comes after its name.  A missing volume ends a run that did
    // every file it could.
    return status != StatusOk && status != StatusVolumeMissing && !EndsEveryRun(status) &&
           (state.named > 0 || status == StatusGarbled);
}

int RunOverEntries(const EngineApi& api, const std::string& archive, const EntryList& entries, RunState* state,
                   const EngineRun& run, EntryRuns* runs, const uint32_t* firstRunStatus) {
    runs->outcomes.assign(entries.size(), EntryOutcome::NotReached);
    runs->outputs.assign(entries.size(), std::string());

    size_t start = 0;
    bool first = true;
    while (start < entries.size() || first) {
        // Which entries this run names, in order: every listed one at first,
        // then those the masks of the rest select (normally exactly the
        // rest; a name that is also a wildcard, or two names that differ in
        // case only, select earlier entries again).
        std::vector<size_t> order;
        MaskList rest(api);
        if (first) {
            for (size_t i = 0; i < entries.size(); ++i) order.push_back(i);
        } else {
            for (size_t i = start; i < entries.size(); ++i) {
                if (!rest.Append(entries.Name(i))) return ReportStatus(state->bar, archive, StatusNoMemory);
            }
            if (!SelectedPositions(api, rest, entries, &order))
                return ReportStatus(state->bar, archive, api.GetArchiveStatus());
        }
        const bool madeBefore = first && firstRunStatus != nullptr;
        if (!madeBefore) {
            state->named = 0;
            state->lastOutput.clear();
            state->outputPaths.clear();
            state->keptFiles.clear();
            state->keepEveryOutput = false;
            state->everyOutput.clear();
            state->everyOutputEnds.clear();
            state->namedFolders.clear();
            state->keepEveryName = false;
            state->everyName.clear();
            state->everyNameEnds.clear();
            // Which output paths the callbacks keep, by the order of this run.
            state->outputWanted.assign(order.size(), false);
            for (size_t k = 0; k < order.size(); ++k)
                state->outputWanted[k] = entries[order[k]].folder || entries[order[k]].unixHost;
            api.SetArchiveStatus(0);
            run(first ? nullptr : rest.Get());
        }
        first = false;
        const uint32_t status = madeBefore ? *firstRunStatus : api.GetArchiveStatus();

        const size_t named = static_cast<size_t>(state->named);
        for (size_t k = 0; k < named && k < order.size(); ++k) {
            const size_t at = order[k];
            runs->outcomes[at] = k < state->keptFiles.size() && state->keptFiles[k] ? EntryOutcome::Kept
                                                                                    : EntryOutcome::Done;
            if (k < state->outputPaths.size()) {
                runs->outputs[at] = std::move(state->outputPaths[k]);
            } else if (k < state->everyOutputEnds.size() && (entries[at].folder || entries[at].unixHost)) {
                runs->outputs[at] = EveryOutputPath(*state, k);
            }
        }
        if (status == StatusOk) return kExitSuccess;
        if (status == StatusVolumeMissing) {
            runs->volumeMissing = true;
            return kExitSuccess;
        }
        // The damage status of a run that did every entry it named is the
        // archive's, not an entry's.
        if ((status == StatusArchiveDamaged || status == StatusArchiveTruncated) && named >= order.size()) {
            runs->archiveDamage = status;
            return kExitSuccess;
        }
        if (!FailedAtAnEntry(*state, status)) return ReportRunStatus(state->bar, archive, *state, status);
        const bool garbled = status == StatusGarbled;
        const size_t k = garbled ? named : named - 1;
        if (k >= order.size() || order[k] < start) {
            // The entry cannot be told apart from an earlier one: stop here.
            return ReportRunStatus(state->bar, archive, *state, status);
        }
        const size_t failed = order[k];
        runs->outcomes[failed] = EntryOutcome::Failed;
        ++runs->failed;

        std::string message = std::string(StatusMessage(status)) + " (engine status " + std::to_string(status) + ")";
        // The failing entry is the one named last (a garbled one is not named).
        const std::string output = garbled ? std::string() : state->lastOutput;
        if (status == StatusFileError && !output.empty()) {
            const std::string reason = WhyCannotWrite(PathFromAnsi(ToNativeForm(output)));
            if (!reason.empty()) {
                message = "cannot write " + state->lastDestination + ": " + reason + " (engine status " +
                          std::to_string(status) + ")";
                if (reason == "no space left on the device" || reason == "no space left on the disk") {
                    PrintError(state->bar, archive + ": " + DisplayName(entries, failed), message);
                    return kExitArchiveError;
                }
            }
        }
        PrintError(state->bar, archive + ": " + DisplayName(entries, failed), message);
        start = failed + 1;
    }
    return kExitSuccess;
}

int ReportArchiveDamage(const EngineApi& api, const std::string& archive, uint32_t status) {
    const int32_t count = api.GetSkippedRangeArc(-1, nullptr, nullptr, nullptr);
    if (status == StatusArchiveDamaged || count > 0)
        PrintError(nullptr, archive,
                   "the archive is damaged (engine status " + std::to_string(StatusArchiveDamaged) +
                       "): what lay in the bytes skipped is lost; the whole entries around them were read");
    else
        PrintError(nullptr, archive,
                   std::string(kEndsEarly) + " (engine status " + std::to_string(StatusArchiveTruncated) + ")");
    for (int32_t i = 0; i < count; ++i) {
        int32_t volume = 0;
        uint32_t offset = 0, length = 0;
        api.GetSkippedRangeArc(i, &volume, &offset, &length);
        std::string line = "skipped " + std::to_string(length) + " byte" + (length == 1 ? "" : "s") + " at offset " +
                           std::to_string(offset);
        // Volumes are counted from 1 here, as the listing counts them.
        if (volume > 0) line += " of volume " + std::to_string(volume + 1);
        PrintError(nullptr, archive, line);
    }
    return kExitArchiveError;
}

int ReportFailedEntries(const std::string& archive, int failed, size_t total) {
    PrintError(nullptr, archive,
               FormatCount(static_cast<uint64_t>(failed)) + " of " + FormatCount(total) + " entr" +
                   (total == 1 ? "y" : "ies") + " failed");
    return kExitArchiveError;
}

std::string FormatCount(uint64_t count) {
    std::string digits = std::to_string(count);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace arjx
