// The comments of entries.  SetEntryComments gives every entry the masks
// select the host's comment (or none), writing the archive anew: selected
// entries get their headers rebuilt, every other entry is copied byte for
// byte, so its stored comment stays exactly as it was, whatever its length.
// Before anything is written every selected header is read once to check
// that it can take the comment, so a refusal leaves no trace.
#include "rewrite/file_comments.h"

#include <climits>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/archive_scan.h"
#include "platform/allocator.h"
#include "platform/file_io.h"
#include "rewrite/comment_request.h"
#include "rewrite/header_rebuild.h"
#include "rewrite/archive_copy.h"
#include "rewrite/rewrite_session.h"
#include "select/mask_index.h"

namespace arj {

namespace {

constexpr int32_t CopyBufferSize = 65536;

// The comment in its stored forms: UNIX hosts' headers take it in UTF-8,
// the others in the OEM code page, each as the scan reads it back.
struct StoredForms {
    const char* Oem;
    int32_t OemLength;
    const char* Unix;
    int32_t UnixLength;

    const char* For(const ArcFileItem& item, int32_t* length) const {
        const bool fromUnix = item.HostOs == HostUnix;
        *length = fromUnix ? UnixLength : OemLength;
        return fromUnix ? Unix : Oem;
    }
};

// Checks that every selected header of archive (open) takes the comment
// and that the new archive stays below 2 GiB.  1, or 0 with StatusFileError
// or StatusCommentTooLong.
int CheckSelectedHeaders(const ArchiveFile& archive, const ArcFileList& all, const MaskIndex& selected,
                         const StoredForms& comment) {
    int64_t projected = static_cast<int64_t>(LeadingPartEnd(archive)) + sizeof EndMarker;
    uint8_t header[HeaderBufferSize];
    for (const ArcFileItem* item = all.Head; item != nullptr; item = item->Next) {
        const int64_t stretch = EntryStretchLength(*item);
        if (stretch < 0) {
            SetStatus(StatusFileError);
            return 0;
        }
        projected += stretch;
        if (!selected.Selects(item->Name)) continue;
        int32_t length = 0;
        comment.For(*item, &length);
        HeaderRebuild plan;
        if (!ReadAndPlanRebuild(archive, static_cast<int64_t>(item->HeaderPos), header, length, &plan)) return 0;
        projected += plan.NewBasicSize - plan.OldBasicSize;
    }
    if (projected > INT32_MAX) {
        SetStatus(StatusFileError);
        return 0;
    }
    return 1;
}

// Writes one entry of archive to output with its header rebuilt around
// comment (stored form, length bytes), then its extended headers and data
// unchanged, through buffer (size bytes).  1, or 0 with the status set.
int RewriteEntryHeader(const ArchiveFile& archive, FileHandle output, const ArcFileItem& item, const char* comment,
                       int32_t length, uint8_t* buffer, int32_t size) {
    uint8_t header[HeaderBufferSize];
    const int64_t pos = static_cast<int64_t>(item.HeaderPos);
    HeaderRebuild plan;
    if (!ReadAndPlanRebuild(archive, pos, header, length, &plan)) return 0;
    // Behind the basic header and its first extended size: the rest of the
    // extended-header chain, then the data.
    const int64_t frame = static_cast<int64_t>(plan.OldBasicSize) + 10;
    if (item.HeaderLength < frame) {
        SetStatus(StatusFileError);
        return 0;
    }
    const int32_t rebuilt = ApplyHeaderRebuild(header, plan, comment);
    if (!WriteOutput(output, header, rebuilt, StatusWriteShort)) return 0;
    return CopyArchiveRange(archive, output, pos + frame, EntryStretchLength(item) - frame, buffer, size);
}

// The entries of the rewrite in archive order, selected ones rebuilt.  False
// with the status set.
bool WriteEntries(const RewriteSession& rewrite, const MaskIndex& selected, const StoredForms& comment) {
    uint8_t* buffer = static_cast<uint8_t*>(EngineAlloc(CopyBufferSize));
    if (buffer == nullptr) {
        SetStatus(StatusNoMemory);
        return false;
    }
    const ArchiveFile& archive = rewrite.Archive;
    const FileHandle output = rewrite.Output();
    for (const ArcFileItem* item = rewrite.Entries.Head; item != nullptr && Status() == StatusOk; item = item->Next) {
        int32_t length = 0;
        const char* text = comment.For(*item, &length);
        if (selected.Selects(item->Name))
            RewriteEntryHeader(archive, output, *item, text, length, buffer, CopyBufferSize);
        else
            CopyEntryStretch(archive, output, *item);
    }
    EngineFree(buffer);
    return Status() == StatusOk;
}

}  // namespace

void SetEntryComments(ArchiveFile& archive, const FileMaskList* masks, const char* text, int32_t length) {
    Engine.ReadComments = 1;
    RewriteSession rewrite(archive);
    // An earlier failure still in the status ends the call here.
    if (!rewrite.ScanEntries()) return;
    char stored[MaxCommentLength + 1];
    ToStoredComment(text != nullptr ? text : "", length, stored);
    char storedUnix[UnixCommentSize];
    const int32_t unixLength = ToStoredUnixComment(text != nullptr ? text : "", length, storedUnix);
    const StoredForms forms = {stored, length, storedUnix, unixLength};
    const MaskIndex selected(masks);
    const auto headersTake = [&] { return CheckSelectedHeaders(archive, rewrite.Entries, selected, forms) != 0; };
    if (rewrite.Start(headersTake) && WriteEntries(rewrite, selected, forms)) rewrite.Commit();
}

}  // namespace arj
