// The exports that rewrite an attached archive: deleting entries and setting
// comments.  Each checks what the host hands in, runs the operation on the
// attached archive and takes back where its main header and entries lie
// afterwards; the archive status tells the host how it went.
#include "core/engine_state.h"
#include "format/archive_session.h"
#include "rewrite/comment_request.h"
#include "rewrite/delete_entries.h"
#include "rewrite/file_comments.h"
#include "rewrite/main_comment.h"
#include "rewrite/writer_lock.h"

using arj::Engine;

extern "C" {

ARJEXPORT int32_t ARJAPI DeleteFileMaskListArc(const FileMaskList* masks) {
    arj::SetStatus(StatusOk);
    // A missing list is no request to delete every entry.
    if (masks == nullptr || Engine.ArchivePath[0] == '\0') {
        arj::SetStatus(StatusFileError);
    } else {
        arj::ArchiveFile archive = arj::AttachedArchive();
        const arj::ArchiveWriteLock lock(archive.Path);
        if (lock.Held()) {
            arj::DeleteEntries(archive, masks);
            arj::RecordArchiveLayout(archive);
        }
    }
    return static_cast<int32_t>(arj::Status());
}

ARJEXPORT void ARJAPI SetMainCommentArc(const ArcComment* comment) {
    const int32_t length = arj::CommentRequestLength(comment, false);
    if (length < 0) return;
    arj::ArchiveFile archive = arj::AttachedArchive();
    const arj::ArchiveWriteLock lock(archive.Path);
    if (!lock.Held()) return;
    // A text that ends at its first byte, given with a length, asks for the
    // empty comment, not for nothing.
    arj::SetMainComment(archive, comment->Text, length, length == 0 && comment->Length > 0);
    arj::RecordArchiveLayout(archive);
}

ARJEXPORT void ARJAPI SetFileCommentsArc(const FileMaskList* masks, const ArcComment* comment) {
    // A missing list is no request to comment every entry.
    if (masks == nullptr) {
        arj::SetStatus(StatusFileError);
        return;
    }
    const int32_t length = arj::CommentRequestLength(comment, true);
    if (length < 0) return;
    arj::ArchiveFile archive = arj::AttachedArchive();
    // An earlier failure still in the status ends the call without a lock.
    const arj::ArchiveWriteLock lock(arj::Status() == StatusOk ? archive.Path : nullptr);
    if (arj::Status() == StatusOk && !lock.Held()) return;
    arj::SetEntryComments(archive, masks, comment->Text, length);
    arj::RecordArchiveLayout(archive);
}

}  // extern "C"
