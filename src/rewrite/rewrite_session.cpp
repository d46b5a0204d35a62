// The steps every rewrite shares, and the cleanup of one that does not reach
// the swap.
#include "rewrite/rewrite_session.h"

#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/arj_format.h"
#include "platform/file_io.h"
#include "rewrite/archive_copy.h"
#include "rewrite/temp_files.h"

namespace arj {

RewriteSession::~RewriteSession() {
    if (Touched && !Finished) AbandonRewrite(TempPath);
    ReleaseArcFileList(&Entries);
}

bool RewriteSession::ScanEntries() {
    const FileMaskList everything = {nullptr, nullptr};
    const bool whole = ScanArchive(&Entries, &everything);
    // A walk that stopped short of the end marker saw only part of the
    // archive: a rewrite would drop the rest for good, so it is refused.
    if (Status() == StatusOk && !whole) SetStatus(DamageStatusOfLastScan());
    return Status() == StatusOk;
}

bool RewriteSession::OpenArchive() {
    Touched = true;
    Engine.ArchiveHandle = OpenFile(Engine.ArchivePath, "rb");
    if (Engine.ArchiveHandle == InvalidHandle) {
        SetStatus(StatusFileError);
        return false;
    }
    return true;
}

bool RewriteSession::CreateTemp() {
    Touched = true;
    return CreateTempArchive(TempPath) != 0;
}

bool RewriteSession::CopyLeading() { return CopyLeadingPart() != 0; }

ReplaceOutcome RewriteSession::Commit() {
    if (!WriteOutput(EndMarker, sizeof EndMarker, StatusFileError)) return ReplaceOutcome::Untouched;
    const ReplaceOutcome outcome = Swap();
    if (outcome == ReplaceOutcome::Replaced) Engine.FirstEntryPos = LeadingPartEnd();
    return outcome;
}

ReplaceOutcome RewriteSession::Swap() {
    Finished = true;
    return ReplaceArchive(TempPath);
}

}  // namespace arj
