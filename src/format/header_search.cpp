// Both searches read one window of at most HeaderSearchWindow bytes and test
// every offset in memory; the CRC is computed only where the id and the size
// pass.  Only the bytes actually read are looked at: a candidate whose basic
// header or CRC would lie beyond them is not a candidate.
//
// The main header is the first candidate whose file type says so: were a
// damaged main header passed over for the first local header, that entry
// would vanish from the archive, and a rewrite would make the loss lasting.
// For the same reason a header id right behind the main header is the first
// entry whatever follows it, and the scan judges it: searching on would skip
// a damaged first entry without a word.
#include "format/header_search.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/header_length.h"
#include "format/header_reader.h"
#include "platform/allocator.h"
#include "platform/code_page.h"

namespace arj {

namespace {

uint8_t SearchWindow[HeaderSearchWindow];
// The file the window was read from, and whether it holds the whole file:
// then the search for the first entry finds its window in it.
FileHandle WindowHandle = InvalidHandle;
bool WindowHoldsFile = false;
int32_t WindowLength = 0;

// Reads the window that starts at from; returns the bytes read or -1 with
// the status set.
int32_t ReadSearchWindow(const ArchiveFile& archive, int32_t from) {
    const FileHandle handle = archive.Handle;
    WindowHandle = InvalidHandle;
    const int32_t size = ArchiveLength(archive);
    if (size < 0) {
        SetStatus(StatusSizeError);
        return -1;
    }
    // Up to the end of the file: asking for more would cost another read.
    const int32_t left = size > from ? size - from : 0;
    const int32_t wanted = left < HeaderSearchWindow ? left : HeaderSearchWindow;
    const int32_t got = ReadBytesAt(handle, from, SearchWindow, wanted);
    if (got < 0) {
        SetStatus(StatusFileError);
        return -1;
    }
    WindowHandle = handle;
    WindowHoldsFile = from == 0 && got == size;
    WindowLength = got;
    return got;
}

// The first offset i < count - 30 of window that holds a header candidate
// (a main header when mainOnly), or -1.
int32_t FindCandidate(const uint8_t* window, int32_t count, bool mainOnly) {
    for (int32_t i = 0; i < count - 30; ++i) {
        // Cheap tests first: most offsets fail on the id.
        if (window[i] != HeaderIdLow || window[i + 1] != HeaderIdHigh) continue;
        if (IsHeaderCandidate(window + i, count - i) && (!mainOnly || IsMainHeader(window + i))) return i;
    }
    return -1;
}

void LoadMainComment(const HeaderView& view, LoadedComment* comment) {
    const int32_t length = view.CommentLength;
    if (length < 1 || length > MaxCommentLength) return;
    char* text = static_cast<char*>(EngineAllocZeroed(static_cast<size_t>(length) + CommentSlack));
    if (text == nullptr) return;  // the archive is then taken without a comment
    std::memcpy(text, view.Comment, static_cast<size_t>(length));
    ToAnsiCodePageBuffer(text, text, static_cast<unsigned>(length));
    comment->Text = text;
    comment->Length = length;
}

}  // namespace

bool FindMainHeader(ArchiveFile& archive, LoadedComment* comment) {
    SetStatus(StatusOk);
    comment->Text = nullptr;
    comment->Length = 0;
    const FileHandle handle = archive.Handle;
    const int32_t count = ReadSearchWindow(archive, 0);
    if (count < 0) return false;
    const int32_t at = FindCandidate(SearchWindow, count, true);
    if (at < 0) return false;
    const int32_t length = MeasureHeaderLength(handle, at, GetU16(SearchWindow + at + hdr::BasicSize),
                                               SearchWindow + at, count - at);
    if (length < 0) return false;
    archive.MainHeaderPos = at;
    archive.MainHeaderLength = length;
    archive.MainFlags = SearchWindow[at + hdr::Flags];
    archive.CurrentChapter = SearchWindow[at + hdr::LastChapter];
    HeaderView view;
    if (ViewHeader(SearchWindow + at, count - at, &view)) LoadMainComment(view, comment);
    return true;
}

bool FindFirstEntry(const ArchiveFile& archive, int32_t* entryPos) {
    SetStatus(StatusOk);
    const FileHandle handle = archive.Handle;
    const int64_t from = static_cast<int64_t>(archive.MainHeaderPos) + archive.MainHeaderLength;
    if (from > INT32_MAX) return false;
    // The window of the main header's search, when it held the whole file,
    // holds this one too: the bytes from there to the end of the file.
    const uint8_t* window = SearchWindow;
    int32_t count;
    if (WindowHandle == handle && WindowHoldsFile) {
        const int64_t left = static_cast<int64_t>(WindowLength) - from;
        count = left > 0 ? static_cast<int32_t>(left) : 0;
        window = SearchWindow + (count > 0 ? from : 0);
        WindowHandle = InvalidHandle;  // handles are numbers a later file may get
    } else {
        count = ReadSearchWindow(archive, static_cast<int32_t>(from));
        if (count < 0) return false;
    }
    // A header (not the end marker) right behind the main header is the
    // first entry, sound or not.
    const bool headerFollows =
        count >= 4 && window[0] == HeaderIdLow && window[1] == HeaderIdHigh && GetU16(window + hdr::BasicSize) != 0;
    const int32_t at = headerFollows ? 0 : FindCandidate(window, count, false);
    if (at < 0) return false;
    *entryPos = static_cast<int32_t>(from) + at;
    return true;
}

}  // namespace arj
