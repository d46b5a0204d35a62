// Recognising an archive: the main header within the first bytes of the
// file (also behind a self-extracting program) and the first entry after it.
#pragma once
#include "platform/file_io.h"

namespace arj {

// Finds the main header (the first header candidate whose file type is
// FileTypeMain) within the first HeaderSearchWindow bytes; sets
// MainHeaderPos, MainHeaderLength, MainComment and MainCommentLength.  The
// status is StatusOk when the window was read (found or not),
// StatusFileError after a failed seek or read, StatusSizeError after a
// failed size query.
bool FindMainHeader(FileHandle handle);

// Finds the first entry after the main header: right behind it when a
// header id and a basic size other than 0 stand there (the scan then checks
// that header), else the first header candidate; its offset goes to
// *entryPos.  The status is set as FindMainHeader sets it.
bool FindFirstEntry(FileHandle handle, int32_t* entryPos);

// Releases the archive comment.
void ReleaseMainComment();

}  // namespace arj
