// The archive comment.  SetMainComment replaces it (or removes it when
// Length is 0) by rewriting the main header in a temporary copy of the
// archive: everything before the main header (a self-extracting program) and
// everything behind it (extended headers, the entries, the end marker and
// any bytes after that) are carried over byte for byte.
//
// The engine's held copy (MainComment, ANSI) follows the archive: it becomes
// the new comment once the new archive has taken the old one's place, and a
// request that is refused (a cut or damaged archive, a comment the main
// header cannot take) or fails leaves both as they were.
#include "rewrite/main_comment.h"

#include <climits>
#include <cstring>

#include "core/engine_state.h"
#include "format/archive_session.h"
#include "format/arj_format.h"
#include "platform/allocator.h"
#include "platform/file_io.h"
#include "rewrite/archive_info_refresh.h"
#include "rewrite/comment_request.h"
#include "rewrite/header_rebuild.h"
#include "rewrite/archive_copy.h"
#include "rewrite/replace_archive.h"
#include "rewrite/rewrite_session.h"

namespace arj {

namespace {

constexpr int32_t CopyBufferSize = 65536;

bool HasMainHeader(const ArchiveFile& archive) { return archive.Path[0] != '\0' && archive.MainHeaderPos >= 0; }

// False (StatusCommentTooLong) when the main header of archive cannot take
// a comment of length bytes.  An archive that cannot be read now passes: the
// rewrite then fails on its own, as it would have.
bool MainHeaderTakes(ArchiveFile& archive, int32_t length) {
    if (!HasMainHeader(archive)) return true;
    const uint32_t status = Status();
    if (!OpenArchiveFile(archive)) return true;
    uint8_t header[HeaderBufferSize];
    const int32_t got = ReadHeaderAt(archive, archive.MainHeaderPos, header);
    CloseArchiveFile(archive);
    SetStatus(status);
    HeaderRebuild plan;
    if (got < 0 || PlanHeaderRebuild(header, got, length, &plan) != RebuildCheck::TooLong) return true;
    SetStatus(StatusCommentTooLong);
    return false;
}

// With both files of the rewrite open: the bytes in front of the main
// header, the rebuilt header, the rest of the file.  1 with the change of
// the basic size in *growth, or 0 with the status set.
int CopyWithNewMainHeader(const RewriteSession& rewrite, const char* comment, int32_t length, uint8_t* buffer,
                          int32_t* growth) {
    const ArchiveFile& archive = rewrite.Archive;
    const FileHandle output = rewrite.Output();
    const int32_t pos = archive.MainHeaderPos;
    if (!CopyArchiveRange(archive, output, 0, pos, buffer, CopyBufferSize)) return 0;
    uint8_t header[HeaderBufferSize];
    HeaderRebuild plan;
    if (!ReadAndPlanRebuild(archive, pos, header, length, &plan)) return 0;
    *growth = plan.NewBasicSize - plan.OldBasicSize;
    // The new archive must stay addressable with 32-bit positions.
    const int32_t size = GetFileLength(archive.Handle);
    if (size < 0 || static_cast<int64_t>(size) + *growth > INT32_MAX) {
        SetStatus(StatusFileError);
        return 0;
    }
    const int32_t rebuilt = ApplyHeaderRebuild(header, plan, comment);
    if (!WriteOutput(output, header, rebuilt, StatusWriteShort)) return 0;
    return CopyArchiveRange(archive, output, static_cast<int64_t>(pos) + plan.OldBasicSize + 10, -1, buffer,
                            CopyBufferSize);
}

// Writes archive anew with the main header's comment replaced by comment
// (OEM, length bytes) and swaps it in.  Afterwards its MainHeaderLength and
// FirstEntryPos describe the new file.  Untouched when the rewrite failed
// before the swap.
ReplaceOutcome RewriteMainHeader(ArchiveFile& archive, const char* comment, int32_t length) {
    if (!HasMainHeader(archive)) {
        // An archive whose start is lost has no main header to rebuild; it
        // is damaged, and a rewrite would make the loss lasting.
        SetStatus(archive.HeadLost ? StatusArchiveDamaged : StatusFileError);
        return ReplaceOutcome::Untouched;
    }
    uint8_t* buffer = static_cast<uint8_t*>(EngineAlloc(CopyBufferSize));
    if (buffer == nullptr) {
        SetStatus(StatusNoMemory);
        return ReplaceOutcome::Untouched;
    }
    RewriteSession rewrite(archive);
    int32_t growth = 0;
    const bool written = rewrite.BeginOwnFront() && CopyWithNewMainHeader(rewrite, comment, length, buffer, &growth);
    EngineFree(buffer);
    if (!written) return ReplaceOutcome::Untouched;
    const ReplaceOutcome outcome = rewrite.Swap();
    if (outcome == ReplaceOutcome::Replaced) {
        // Whatever lay between the main header and the first entry was
        // carried over, so the first entry moves with the header's end.
        archive.MainHeaderLength += growth;
        archive.FirstEntryPos += growth;
    }
    return outcome;
}

}  // namespace

void SetMainComment(ArchiveFile& archive, const char* text, int32_t length, bool emptyText) {
    if (length == 0 && !emptyText) {
        // Nothing to remove: nothing changes, the status included.
        if (Engine.MainComment == nullptr || Engine.MainCommentLength == 0) return;
        SetStatus(StatusOk);
        if (RewriteMainHeader(archive, "", 0) == ReplaceOutcome::Replaced) ReleaseMainComment();
        return;
    }
    if (!MainHeaderTakes(archive, length)) return;

    char* held = nullptr;
    if (length > 0) {
        held = static_cast<char*>(EngineAllocZeroed(static_cast<size_t>(length) + CommentSlack));
        if (held == nullptr) {
            SetStatus(StatusNoMemory);
            return;
        }
        std::memcpy(held, text, static_cast<size_t>(length));
    }
    SetStatus(StatusOk);
    char stored[MaxCommentLength + 1];
    ToStoredComment(held != nullptr ? held : "", length, stored);
    if (RewriteMainHeader(archive, stored, length) != ReplaceOutcome::Replaced) {
        // The archive keeps its comment, and so does the engine.
        EngineFree(held);
        return;
    }
    ReleaseMainComment();
    Engine.MainComment = held;
    Engine.MainCommentLength = length;
    RefreshArchiveInfo(archive);
}

}  // namespace arj
