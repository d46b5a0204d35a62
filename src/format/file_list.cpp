// The listing exports: entry lists, the archive summary and the archive
// comment, as handed to hosts.
#include <cstring>

#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/archive_summary.h"
#include "platform/allocator.h"

using arj::Engine;

extern "C" {

ARJEXPORT ArcFileList* ARJAPI InitArcFileList(ArcFileList* list) {
    if (list == nullptr) return list;
    list->Count = 0;
    list->Head = nullptr;
    list->Tail = nullptr;
    return list;
}

ARJEXPORT int32_t ARJAPI BuildArcFileList(ArcFileList* list, const FileMaskList* masks) {
    if (list == nullptr) return 0;
    arj::ScanArchive(list, masks);
    const int32_t ratio = arj::SummariseList(list);
    Engine.InfoValid = 1;
    return ratio;
}

ARJEXPORT void ARJAPI DoneArcFileList(ArcFileList* list) {
    if (list != nullptr) arj::ReleaseArcFileList(list);
}

ARJEXPORT void ARJAPI GetExtraInfoArc(ArchiveInfo* info) {
    if (info == nullptr) return;
    if (Engine.InfoValid == 1) {
        std::memcpy(info, &Engine.Info, sizeof *info);
        return;
    }
    Engine.ReadComments = 1;
    // An empty mask list selects every entry, as "*.*" does.
    FileMaskList everything = {nullptr, nullptr};
    ArcFileList list = {0, nullptr, nullptr};
    BuildArcFileList(&list, &everything);
    arj::ReleaseArcFileList(&list);
    if (Engine.ArchiveStatus != StatusOk) return;
    Engine.InfoValid = 0;
    std::memcpy(info, &Engine.Info, sizeof *info);
}

ARJEXPORT void ARJAPI GetMainCommentArc(ArcComment* comment) {
    if (comment == nullptr) return;
    comment->Text = nullptr;
    comment->Length = 0;
    if (Engine.MainComment == nullptr || Engine.MainCommentLength == 0) return;
    char* copy = static_cast<char*>(arj::EngineAlloc(static_cast<size_t>(Engine.MainCommentLength)));
    if (copy == nullptr) return;
    std::memcpy(copy, Engine.MainComment, static_cast<size_t>(Engine.MainCommentLength));
    comment->Text = copy;
    comment->Length = Engine.MainCommentLength;
    comment->Reserved8 = 0;
    std::memset(comment->Reserved12, 0, sizeof comment->Reserved12);
}

}  // extern "C"
