#include "entry_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "format/directory_rule.h"
#include "format/volume_name.h"
#include "header_walk.h"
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

// A UNIX host as the listing names it: the header's host byte for folders,
// the host code of the archive summary for files.
bool MayBeUnixHost(int32_t hostOs) { return hostOs == 2 || hostOs == 5; }

// Whether the archive file does not end with an end marker (the header id
// and a header size of 0): it was cut, and an entry whose data break off
// at its end lost them there.
bool EndsWithoutMarker(const std::string& archive) {
    std::FILE* file = std::fopen(archive.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char tail[4] = {0, 0, 0, 0};
    const bool read = std::fseek(file, -4, SEEK_END) == 0 && std::fread(tail, 1, 4, file) == 4;
    std::fclose(file);
    return read && !(tail[0] == 0x60 && tail[1] == 0xEA && tail[2] == 0 && tail[3] == 0);
}

// The "data end early" of a split self-extracting program's first volume:
// a program (the archive behind a stub) whose next volume lies beside it.
std::string NextProgramVolume(const std::string& archive) {
    if (StartsWithMainHeader(archive)) return std::string();
    const std::string engineForm = ToEngineForm(archive);
    char next[1024];
    if (!arj::VolumeName(engineForm.c_str(), 2, next, sizeof next)) return std::string();
    const std::string path = PathFromAnsi(ToNativeForm(next));
    return KindOf(path) == PathKind::File ? path : std::string();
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

int32_t AnswerEntryFailure(RunState* state, const char* name, uint32_t status) {
    // Damage met at an entry (a piece of a split file that does not fit on)
    // is that entry's: the run goes on behind it.
    if ((EndsEveryRun(status) && status != StatusArchiveDamaged && status != StatusArchiveTruncated) ||
        status == StatusVolumeMissing)
        return 0;
    // An entry that fails before it is named (an encrypted one) counts as
    // named, so that the entries named stay the entries of the run, in order.
    const bool garbled = status == StatusGarbled;
    if (garbled || state->named == 0 || state->lastEngineName != name) NoteNamedEntry(state, name, nullptr, false);
    const std::string entry = state->archive + ": " + NameForDisplay(ToNativeForm(name[0] == '\\' ? name + 1 : name));
    std::string message = std::string(StatusMessage(status)) + " (engine status " + std::to_string(status) + ")";
    if (status == StatusBadTable) {
        if (state->endsWithoutMarker < 0) state->endsWithoutMarker = EndsWithoutMarker(state->archive) ? 1 : 0;
        if (state->endsWithoutMarker == 1)
            message = "the data end early: the archive ends inside the entry (engine status " + std::to_string(status) + ")";
    }
    const std::string output = garbled ? std::string() : state->lastOutput;
    if (status == StatusFileError && !output.empty()) {
        const std::string reason = WhyCannotWrite(PathFromAnsi(ToNativeForm(output)));
        if (!reason.empty()) {
            message = "cannot write " + state->lastDestination + ": " + reason + " (engine status " +
                      std::to_string(status) + ")";
            // The entries behind it would fail the same way.
            if (IsNoSpaceReason(reason)) {
                PrintError(state->bar, entry, message);
                state->failureReported = true;
                return 0;
            }
        }
    }
    PrintError(state->bar, entry, message);
    if (state->named > 0) state->failedEntries.push_back(static_cast<size_t>(state->named - 1));
    return 1;
}

int FinishEntryRuns(const std::string& archive, const EntryList& entries, RunState* state, uint32_t status,
                    EntryRuns* runs) {
    runs->outcomes.assign(entries.size(), EntryOutcome::NotReached);
    runs->outputs.assign(entries.size(), std::string());
    const size_t named = static_cast<size_t>(state->named);
    for (size_t k = 0; k < named && k < entries.size(); ++k) {
        runs->outcomes[k] = k < state->keptFiles.size() && state->keptFiles[k] ? EntryOutcome::Kept : EntryOutcome::Done;
        if (!entries[k].folder && !entries[k].unixHost) continue;
        if (k < state->everyOutputEnds.size())
            runs->outputs[k] = EveryOutputPath(*state, k);
        else if (k < state->outputPaths.size())
            runs->outputs[k] = std::move(state->outputPaths[k]);
    }
    for (const size_t k : state->failedEntries) {
        if (k < entries.size() && runs->outcomes[k] != EntryOutcome::Failed) {
            runs->outcomes[k] = EntryOutcome::Failed;
            ++runs->failed;
        }
    }
    if (status == StatusOk) return kExitSuccess;
    if (status == StatusVolumeMissing) {
        runs->volumeMissing = true;
        return kExitSuccess;
    }
    // The failures of entries were passed over: a damage status is the
    // archive's, after every whole entry.
    if (status == StatusArchiveDamaged || status == StatusArchiveTruncated) {
        runs->archiveDamage = status;
        return kExitSuccess;
    }
    if (state->failureReported) return kExitArchiveError;
    // A write that failed: the reason the output path shows.
    std::string reason;
    if ((status == StatusFileError || status == StatusWriteShort) && !state->lastOutput.empty()) {
        reason = WhyCannotWrite(PathFromAnsi(ToNativeForm(state->lastOutput)));
        if (!reason.empty()) reason = "cannot write " + state->lastDestination + ": " + reason;
    }
    return ReportRunStatus(state->bar, archive, *state, status, reason);
}

int ReportArchiveDamage(const EngineApi& api, const std::string& archive, uint32_t status) {
    const int32_t count = api.GetSkippedRangeArc(-1, nullptr, nullptr, nullptr);
    const std::string nextVolume = status == StatusArchiveTruncated && count == 0 ? NextProgramVolume(archive) : "";
    if (!nextVolume.empty())
        PrintError(nullptr, archive,
                   "this is the first volume of a split self-extracting program: more volumes belong to it (" +
                       PathForDisplay(nextVolume) + ", ...); join them in order into one file to read it whole "
                       "(engine status " + std::to_string(StatusArchiveTruncated) + ")");
    else if (status == StatusArchiveDamaged || count > 0)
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
