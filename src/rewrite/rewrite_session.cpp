// The steps every rewrite shares, and the cleanup of one that does not reach
// the swap.
#include "rewrite/rewrite_session.h"

#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/arj_format.h"
#include "format/volume_set.h"
#include "platform/file_io.h"
#include "rewrite/archive_copy.h"
#include "rewrite/temp_files.h"

namespace arj {

RewriteSession::~RewriteSession() {
    if (Touched && !Finished) AbandonRewrite(Archive, Temp, TempPath);
    ReleaseArcFileList(&Entries);
}

bool RewriteSession::RefuseVolumeSet() {
    if (Status() != StatusOk || !IsSetVolume(Archive)) return Status() == StatusOk;
    SetStatus(StatusVolumeSet);
    return false;
}

bool RewriteSession::ScanEntries() {
    if (!RefuseVolumeSet()) return false;
    const FileMaskList everything = {nullptr, nullptr};
    const ScanEnd end = ScanArchive(Archive, &Entries, &everything);
    // A walk that stopped short of the end marker saw only part of the
    // archive: a rewrite would drop the rest for good, so it is refused.
    if (Status() == StatusOk && end != ScanEnd::MarkerMet) SetStatus(DamageStatusOf(end));
    // A piece of a split file anywhere makes the archive a volume of a set.
    for (const ArcFileItem* entry = Entries.Head; entry != nullptr && Status() == StatusOk; entry = entry->Next)
        if ((entry->Flags & (FlagVolume | FlagGoesOnFrom)) != 0) SetStatus(StatusVolumeSet);
    return Status() == StatusOk;
}

bool RewriteSession::OpenArchive() {
    Touched = true;
    if (!OpenArchiveFile(Archive)) {
        SetStatus(StatusFileError);
        return false;
    }
    return true;
}

bool RewriteSession::CreateTemp() {
    Touched = true;
    Temp = CreateTempArchive(Archive.Path, TempPath);
    return Temp != InvalidHandle;
}

bool RewriteSession::CopyLeading() { return CopyLeadingPart(Archive, Temp) != 0; }

ReplaceOutcome RewriteSession::Commit() {
    if (!WriteOutput(Temp, EndMarker, sizeof EndMarker, StatusFileError)) return ReplaceOutcome::Untouched;
    const ReplaceOutcome outcome = Swap();
    if (outcome == ReplaceOutcome::Replaced) Archive.FirstEntryPos = LeadingPartEnd(Archive);
    return outcome;
}

ReplaceOutcome RewriteSession::Swap() {
    Finished = true;
    return ReplaceArchive(Archive, Temp, TempPath);
}

}  // namespace arj
