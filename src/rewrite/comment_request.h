// A comment as a host hands it in: its checked length, and its stored form.
// Comments come from the host in the ANSI code page and are stored in the
// OEM code page.
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// The number of comment bytes a host's request stores: Text up to Length
// bytes or up to its first zero, whichever comes first.  A null record, a
// negative Length, a Length above MaxCommentLength, or a null Text with a
// Length above 0 (unless nullTextRemoves) is refused: -1 with status
// StatusCommentTooLong, before anything is read through Text.  A null Text
// asks for removal (0) otherwise.
int32_t CommentRequestLength(const ArcComment* comment, bool nullTextRemoves);

// out (length + 1 bytes) := the OEM form of text[0..length), zero-terminated.
void ToStoredComment(const char* text, int32_t length, char* out);

}  // namespace arj
