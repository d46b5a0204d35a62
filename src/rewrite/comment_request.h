// A comment as a host hands it in: its checked length, and its stored form.
// Comments come from the host in the ANSI code page and are stored in the
// OEM code page, or in UTF-8 in the headers of UNIX hosts.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/arj_format.h"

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

// Room for the stored form of a comment in a UNIX-host header.
constexpr int32_t UnixCommentSize = 3 * MaxCommentLength + 1;
// out (UnixCommentSize bytes) := the form of text[0..length) for a UNIX-host
// header, which the scan reads as UTF-8: UTF-8, zero-terminated.  Returns
// its length.
int32_t ToStoredUnixComment(const char* text, int32_t length, char* out);

}  // namespace arj
