#include "format/file_list.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/archive_summary.h"
#include "platform/allocator.h"

namespace arj {

void ClearEntryList(ArcFileList* list) {
    list->Count = 0;
    list->Head = nullptr;
    list->Tail = nullptr;
}

int32_t BuildEntryList(ArchiveFile& archive, ArcFileList* list, const FileMaskList* masks) {
    ScanFacts facts;
    const ScanEnd end = ScanArchive(archive, list, masks, SessionScope(), &facts);
    // A volume that was missing ends the walk as its marker does: the list
    // holds what the volumes read hold, and the status says what is missing.
    const int32_t ratio = SummariseList(list, end == ScanEnd::MarkerMet || end == ScanEnd::VolumeMissing);
    SummariseSetAndChapters(facts, archive.CurrentChapter);
    Engine.InfoValid = 1;
    if (end == ScanEnd::VolumeMissing && Status() == StatusOk) SetStatus(StatusVolumeMissing);
    return ratio;
}

namespace {

// Adds each entry of the scan to the summary; context says whether the
// next entry is the first.
void SummariseEntry(ArcFileItem* entry, void* context) {
    bool* first = static_cast<bool*>(context);
    AddToSummary(entry, *first);
    *first = false;
}

}  // namespace

void ReadArchiveInfo(ArchiveFile& archive, ArchiveInfo* info) {
    if (Engine.InfoValid == 1) {
        std::memcpy(info, &Engine.Info, sizeof *info);
        return;
    }
    Engine.ReadComments = 1;
    // The summary of a list of every entry with their comments, taken as the
    // scan reads them: no list is built.  An empty mask list selects every
    // entry.
    FileMaskList everything = {nullptr, nullptr};
    bool first = true;
    StartSummary();
    ScanFacts facts;
    const ScanEnd end = ScanArchiveVisiting(archive, &everything, SummariseEntry, &first, SessionScope(), &facts);
    FinishSummary(end == ScanEnd::MarkerMet || end == ScanEnd::VolumeMissing);
    SummariseSetAndChapters(facts, archive.CurrentChapter);
    Engine.InfoValid = 1;
    if (Status() != StatusOk) return;
    Engine.InfoValid = 0;
    std::memcpy(info, &Engine.Info, sizeof *info);
    if (end == ScanEnd::VolumeMissing) SetStatus(StatusVolumeMissing);
}

void CopyMainComment(ArcComment* comment) {
    comment->Text = nullptr;
    comment->Length = 0;
    if (Engine.MainComment == nullptr || Engine.MainCommentLength == 0) return;
    char* copy = static_cast<char*>(EngineAlloc(static_cast<size_t>(Engine.MainCommentLength)));
    if (copy == nullptr) return;
    // Exactly Length bytes, with no closing zero added, so a reader must go by Length.
    std::memcpy(copy, Engine.MainComment, static_cast<size_t>(Engine.MainCommentLength));
    comment->Text = copy;
    comment->Length = Engine.MainCommentLength;
    comment->Reserved8 = 0;
    std::memset(comment->Reserved12, 0, sizeof comment->Reserved12);
}

}  // namespace arj
