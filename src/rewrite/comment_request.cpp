// Checking what a host hands in as a comment before anything is read through it.
#include <cstring>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "platform/code_page.h"
#include "platform/unicode_text.h"
#include "rewrite/comment_request.h"

namespace arj {

int32_t CommentRequestLength(const ArcComment* comment, bool nullTextRemoves) {
    if (comment == nullptr || comment->Length < 0 || comment->Length > MaxCommentLength ||
        (comment->Text == nullptr && comment->Length > 0 && !nullTextRemoves)) {
        SetStatus(StatusCommentTooLong);
        return -1;
    }
    if (comment->Text == nullptr) return 0;
    // The text ends at its first zero: what the header can store, and what
    // the engine then holds.
    const void* zero = std::memchr(comment->Text, 0, static_cast<size_t>(comment->Length));
    return zero == nullptr ? comment->Length : static_cast<int32_t>(static_cast<const char*>(zero) - comment->Text);
}

void ToStoredComment(const char* text, int32_t length, char* out) {
    ToOemCodePageBuffer(text, out, static_cast<unsigned>(length));
    out[length] = '\0';
}

int32_t ToStoredUnixComment(const char* text, int32_t length, char* out) {
    return static_cast<int32_t>(ToUnixTextFromAnsi(text, static_cast<size_t>(length), out, UnixCommentSize));
}

}  // namespace arj
