/*
 * Build fills the object in one pass over an attached session: the volume callback first, then the
 * masks and chapter, the entry list, the summary and last the archive comment. The engine reports
 * through one shared status, which is set to OK before the list and the summary are read and
 * queried after each.
 */
#include "detailed_listing.h"

#include <cstdlib>

#include "format/volume_name.h"
#include "paths.h"
#include "session.h"
#include "terminal.h"
#include "wildcards.h"

namespace arjx {

// The list is initialised here, not in Build, so the destructor can release it even when Build
// failed early or never ran.
DetailedListing::DetailedListing(const EngineApi& api) : api_(api), session_(api) { api_.InitArcFileList(&entries_); }

DetailedListing::~DetailedListing() { api_.DoneArcFileList(&entries_); }

bool DetailedListing::Build(const CommandLine& line) {
    if (!session_.Attach(line.archive)) return false;
    state_.askForVolumes = IsTerminal(stdin);
    RegisterVolumeReadCallback(api_, &state_);
    MaskList masks(api_);
    if (!SelectSomeByMasks(api_, line.operands, line.archive, &masks)) return false;
    api_.SetChapterArc(line.chapter, 1);
    // Entries carry their comments once the engine has been told to read
    // them; the default compression settings do that.
    CompExtraFeatures defaults{};
    api_.SetCompExtraFeatures(&defaults);
    api_.SetArchiveStatus(StatusOk);
    api_.BuildArcFileList(&entries_, masks.Get());
    uint32_t status = api_.GetArchiveStatus();
    // A missing volume does not fail the listing: the entries read so far are kept and the flag
    // tells the caller that they are incomplete.
    volumeMissing_ = status == StatusVolumeMissing;
    if (status == StatusOk || volumeMissing_) {
        api_.SetArchiveStatus(StatusOk);
        api_.GetExtraInfoArc(&info_);
        status = api_.GetArchiveStatus();
        if (status == StatusVolumeMissing) {
            volumeMissing_ = true;
            status = StatusOk;
        }
    }
    // The local status still holds the result, so this reset loses nothing the report below needs.
    api_.SetArchiveStatus(StatusOk);
    if (status != StatusOk) {
        ReportStatus(nullptr, line.archive, status);
        return false;
    }
    ArcComment comment{};
    api_.GetMainCommentArc(&comment);
    if (comment.Text != nullptr) {
        comment_.assign(comment.Text, static_cast<size_t>(comment.Length));
        hasComment_ = true;
        std::free(comment.Text);  // a copy from the C heap that the host owns
    }
    // One entry with nonzero Pieces is enough to show the volume columns, even when the summary
    // counts no volumes.
    hasVolumes_ = info_.VolumeCount > 0;
    for (const ArcFileItem* item = entries_.Head; item != nullptr; item = item->Next)
        hasVolumes_ = hasVolumes_ || item->Pieces != 0;
    firstVolume_ = arj::VolumeNumberOf(ToEngineForm(line.archive).c_str());
    return true;
}

}  // namespace arjx
