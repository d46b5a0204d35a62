// Recognising an archive: the main header within the first bytes of the
// file (also behind a self-extracting program) and the first entry after it.
#pragma once
#include <cstdint>

#include "format/archive_file.h"

namespace arj {

// The archive comment a main header carries, in the ANSI code page:
// Length bytes (1..MaxCommentLength) at Text, engine-allocated with
// CommentSlack zero bytes behind them; Text is null when there is none.
struct LoadedComment {
    char* Text;
    int32_t Length;
};

// Finds the main header (the first header candidate whose file type is
// FileTypeMain) within the first HeaderSearchWindow bytes of archive, which
// is open: sets its MainHeaderPos and MainHeaderLength, and loads its
// comment into *comment (none when memory is short: the archive is then
// taken without one).  The status is StatusOk when the window was read
// (found or not), StatusFileError after a failed seek or read,
// StatusSizeError after a failed size query.
bool FindMainHeader(ArchiveFile& archive, LoadedComment* comment);

// Finds the first entry after the main header of archive, which is open:
// right behind it when a header id and a basic size other than 0 stand
// there (the scan then checks that header), else the first header
// candidate; its offset goes to *entryPos.  The status is set as
// FindMainHeader sets it.
bool FindFirstEntry(const ArchiveFile& archive, int32_t* entryPos);

}  // namespace arj
