// The comment rewrites: the archive comment in the main header and the
// comments of entries, both written through a temporary archive.  Comments
// come from the host in the ANSI code page and are stored in the OEM code page.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "rewrite/rewrite_primitives.h"

namespace arj {

// The number of comment bytes a host's request stores: Text up to Length
// bytes or up to its first zero, whichever comes first.  A null record, a
// negative Length, a Length above 2,048, or a null Text with a Length above 0
// (unless nullTextRemoves) is refused: -1 with status 9956, before anything
// is read through Text.  A null Text asks for removal (0) otherwise.
int32_t CommentRequestLength(const ArcComment* comment, bool nullTextRemoves);

// out (length + 1 bytes) := the OEM form of text[0..length), zero-terminated.
void ToStoredComment(const char* text, int32_t length, char* out);

// Writes the archive anew with the main header's comment replaced by comment
// (OEM, length bytes) and swaps it in; the leading bytes before the main
// header and everything behind it are carried over unchanged.  Afterwards
// MainHeaderLength and FirstEntryPos describe the new file.  Untouched when
// the rewrite failed before ReplaceArchive (status 5, 8, 101 or 9956).
ReplaceOutcome RewriteMainHeader(const char* comment, int32_t length);

// The removal of the archive comment: the held comment is released, then the
// main header is rewritten with an empty one.
void RemoveMainComment();

// Writes one entry to OutputHandle with its header rebuilt around comment
// (OEM, length bytes), then its extended headers and data unchanged, through
// buffer (size bytes).  1, or 0 with status 5, 101 or 9956.
int RewriteEntryHeader(const ArcFileItem& item, const char* comment, int32_t length, uint8_t* buffer,
                       int32_t size);

// Recomputes ArchiveInfo from every entry of the rewritten archive (entry
// comments loaded) and sets InfoValid, or clears it when the list cannot be
// built or the status already tells of a failure.  The status is left as it was.
void RefreshArchiveInfo();

}  // namespace arj
