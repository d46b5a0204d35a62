// Deleting entries: the rewrite framework in its plainest form.  The archive
// is copied entry by entry into a temporary file, leaving out every entry
// whose listed name is the name of an entry the masks select (compared
// without regard to case, so two entries of one name go together), and the
// temporary file takes the archive's place.  The leading part (a
// self-extracting program, the main header with its time and comment) stays
// byte for byte; bytes between the main header and the first entry, and
// after the old end marker, are not carried over.
#include <climits>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/archive_scan.h"
#include "platform/file_io.h"
#include "rewrite/rewrite_primitives.h"

namespace arj {

namespace {

struct DeletionLists {
    ArcFileList All = {0, nullptr, nullptr};
    ArcFileList Selected = {0, nullptr, nullptr};
    NameList Deleted;
    DeletionLists() { InitNameList(&Deleted); }
    ~DeletionLists() {
        ReleaseArcFileList(&All);
        ReleaseArcFileList(&Selected);
        ReleaseNameList(&Deleted);
    }
};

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

// The size of the new archive must stay below 2 GiB.
bool KeptEntriesFit(const DeletionLists& lists) {
    int64_t size = static_cast<int64_t>(LeadingPartEnd()) + sizeof EndMarker;
    for (const ArcFileItem* item = lists.All.Head; item != nullptr; item = item->Next) {
        if (NameInList(item->Name, &lists.Deleted)) continue;
        const int64_t stretch = EntryStretchLength(*item);
        if (stretch < 0) return false;
        size += stretch;
    }
    return size <= INT32_MAX;
}

// Builds the lists, then writes the temporary archive.  The status tells
// how it went; tempPath is set once the temporary file exists.
void WriteWithoutDeleted(const FileMaskList* masks, DeletionLists& lists, char* tempPath) {
    const FileMaskList everything = {nullptr, nullptr};
    ScanArchive(&lists.All, &everything);
    if (Status() != StatusOk) return;
    ScanArchive(&lists.Selected, masks);
    if (Status() != StatusOk) return;
    ListEntryNames(&lists.Selected, &lists.Deleted);
    ReleaseArcFileList(&lists.Selected);
    if (Status() != StatusOk) return;
    if (!KeptEntriesFit(lists)) {
        SetStatus(StatusFileError);
        return;
    }

    Engine.ArchiveHandle = OpenFile(Engine.ArchivePath, "rb");
    if (Engine.ArchiveHandle == InvalidHandle) {
        SetStatus(StatusFileError);
        return;
    }
    if (!CreateTempArchive(tempPath) || !CopyLeadingPart()) return;

    const auto& signal = Engine.Callbacks.SignalProc;
    if (signal.Proc != nullptr) signal.Proc(signal.User, static_cast<int64_t>(lists.All.Count), 3);
    for (const ArcFileItem* item = lists.All.Head; item != nullptr; item = item->Next) {
        if (NameInList(item->Name, &lists.Deleted)) {
            ReportDeleted(*item);
            continue;
        }
        if (!CopyEntryStretch(*item) || !ProgressAllowsGoingOn()) return;
    }
    WriteOutput(EndMarker, sizeof EndMarker, StatusFileError);
}

}  // namespace

}  // namespace arj

using arj::Engine;

extern "C" {

ARJEXPORT int32_t ARJAPI DeleteFileMaskListArc(const FileMaskList* masks) {
    arj::SetStatus(StatusOk);
    // A missing list is no request to delete every entry.
    if (masks == nullptr || Engine.ArchivePath[0] == '\0') {
        arj::SetStatus(StatusFileError);
        return static_cast<int32_t>(arj::Status());
    }
    char tempPath[arj::PathBufferSize] = "";
    {
        arj::DeletionLists lists;
        arj::WriteWithoutDeleted(masks, lists, tempPath);
    }
    if (arj::Status() != StatusOk) {
        arj::AbandonRewrite(tempPath);
        return static_cast<int32_t>(arj::Status());
    }
    if (arj::ReplaceArchive(tempPath) == arj::ReplaceOutcome::Replaced)
        Engine.FirstEntryPos = arj::LeadingPartEnd();
    return static_cast<int32_t>(arj::Status());
}

}  // extern "C"
