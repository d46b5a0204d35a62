// Deleting entries: the rewrite framework in its plainest form.  The archive
// is copied entry by entry into a temporary file, leaving out every entry
// whose listed name is the name of an entry the masks select (compared
// without regard to case, so two entries of one name go together), and the
// temporary file takes the archive's place.  The leading part (a
// self-extracting program, the main header with its time and comment) stays
// byte for byte; bytes between the main header and the first entry, and
// after the old end marker, are not carried over.
#include "rewrite/delete_entries.h"

#include <climits>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/archive_scan.h"
#include "rewrite/archive_copy.h"
#include "rewrite/name_list.h"
#include "rewrite/rewrite_session.h"

namespace arj {

namespace {

void ReportDeleted(const ArcFileItem& item) {
    const auto& slot = Engine.Callbacks.FileNameProc;
    if (slot.Proc == nullptr) return;
    char label[sizeof item.Name + 1] = "\\";
    CopyString(label + 1, item.Name, sizeof item.Name);
    slot.Proc(slot.User, label, label);
}

// After each kept entry; an answer of 0 cancels.
bool ProgressAllowsGoingOn() {
    const auto& slot = Engine.Callbacks.ProgressProc;
    if (slot.Proc == nullptr || slot.Proc(slot.User, 100, 1) != 0) return true;
    SetStatus(StatusCancelled);
    return false;
}

// The names of the entries masks selects, into deleted.  The scan opens and
// closes the archive itself, so it runs before the rewrite opens it.
bool ListDeleted(ArchiveFile& archive, const FileMaskList* masks, NameList* deleted) {
    ArcFileList selected = {0, nullptr, nullptr};
    ScanArchive(archive, &selected, masks);
    if (Status() == StatusOk) ListEntryNames(&selected, deleted);
    ReleaseArcFileList(&selected);
    return Status() == StatusOk;
}

// The size of the new archive must stay below 2 GiB.
bool KeptEntriesFit(const ArchiveFile& archive, const ArcFileList& all, const NameList& deleted) {
    int64_t size = static_cast<int64_t>(LeadingPartEnd(archive)) + sizeof EndMarker;
    for (const ArcFileItem* item = all.Head; item != nullptr; item = item->Next) {
        if (NameInList(item->Name, &deleted)) continue;
        const int64_t stretch = EntryStretchLength(*item);
        if (stretch < 0) return false;
        size += stretch;
    }
    return size <= INT32_MAX;
}

void WriteWithoutDeleted(ArchiveFile& archive, const FileMaskList* masks, NameList* deleted) {
    RewriteSession rewrite(archive);
    if (!rewrite.ScanEntries() || !ListDeleted(archive, masks, deleted)) return;
    if (!KeptEntriesFit(archive, rewrite.Entries, *deleted)) {
        SetStatus(StatusFileError);
        return;
    }
    if (!rewrite.Start()) return;

    const auto& signal = Engine.Callbacks.SignalProc;
    if (signal.Proc != nullptr) signal.Proc(signal.User, static_cast<int64_t>(rewrite.Entries.Count), 3);
    for (const ArcFileItem* item = rewrite.Entries.Head; item != nullptr; item = item->Next) {
        if (NameInList(item->Name, deleted)) {
            ReportDeleted(*item);
            continue;
        }
        if (!CopyEntryStretch(archive, rewrite.Output(), *item) || !ProgressAllowsGoingOn()) return;
    }
    rewrite.Commit();
}

}  // namespace

void DeleteEntries(ArchiveFile& archive, const FileMaskList* masks) {
    NameList deleted;
    InitNameList(&deleted);
    WriteWithoutDeleted(archive, masks, &deleted);
    ReleaseNameList(&deleted);
}

}  // namespace arj
