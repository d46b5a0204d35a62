// Lists and masks: the file mask lists (select/mask_list.h), the entry
// lists, the archive summary and the archive comment of the attached
// archive (format/file_list.h).
#include "arjengine.h"
#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/archive_session.h"
#include "format/file_list.h"
#include "select/mask_list.h"

extern "C" {

// ---- File mask lists -------------------------------------------------------------

ARJEXPORT FileMaskList* ARJAPI InitFileMaskList(FileMaskList* list) {
    if (list != nullptr) arj::ClearMaskList(list);
    return list;
}

// A null mask or list is refused like a mask that is too long: 0, the
// status left as it is.
ARJEXPORT int32_t ARJAPI AppendFileMask(const char* mask, FileMaskList* list) {
    if (mask == nullptr || list == nullptr) return 0;
    return arj::AppendMask(mask, list);
}

ARJEXPORT void ARJAPI DoneFileMaskList(FileMaskList* list) {
    if (list != nullptr) arj::ReleaseMaskList(list);
}

// ---- Entry lists and archive information -----------------------------------------

ARJEXPORT ArcFileList* ARJAPI InitArcFileList(ArcFileList* list) {
    if (list != nullptr) arj::ClearEntryList(list);
    return list;
}

ARJEXPORT int32_t ARJAPI BuildArcFileList(ArcFileList* list, const FileMaskList* masks) {
    if (list == nullptr) return 0;
    arj::ArchiveFile archive = arj::AttachedArchive();
    return arj::BuildEntryList(archive, list, masks);
}

ARJEXPORT void ARJAPI DoneArcFileList(ArcFileList* list) {
    if (list != nullptr) arj::ReleaseArcFileList(list);
}

// The ranges the last list, summary, test or extraction skipped; index
// outside them fills nothing.
ARJEXPORT int32_t ARJAPI GetSkippedRangeArc(int32_t index, int32_t* volume, uint32_t* offset, uint32_t* length) {
    const int32_t count = arj::SkippedRangeCount();
    const int32_t kept = count < arj::MaxSkippedRanges ? count : arj::MaxSkippedRanges;
    if (index >= 0 && index < kept) {
        const arj::SkippedRange range = arj::SkippedRangeAt(index);
        if (volume != nullptr) *volume = range.Volume;
        if (offset != nullptr) *offset = range.Offset;
        if (length != nullptr) *length = range.Length;
    }
    return kept;
}

ARJEXPORT void ARJAPI GetExtraInfoArc(ArchiveInfo* info) {
    if (info == nullptr) return;
    arj::ArchiveFile archive = arj::AttachedArchive();
    arj::ReadArchiveInfo(archive, info);
}

// The chapter of a chapter archive that lists, tests and extraction take;
// any other value than the named ones and 1..250 selects no entry of one.
ARJEXPORT void ARJAPI SetChapterArc(int32_t chapter, int32_t listLabels) {
    arj::Engine.ChapterSelection = chapter;
    arj::Engine.ChapterLabels = listLabels != 0 ? 1 : 0;
    arj::Engine.InfoValid = 0;  // the summary of another chapter
}

ARJEXPORT void ARJAPI GetMainCommentArc(ArcComment* comment) {
    if (comment != nullptr) arj::CopyMainComment(comment);
}

}  // extern "C"
