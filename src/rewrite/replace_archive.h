// How a rewrite ends: the finished temporary archive swapped in for the old
// one, or the temporary file abandoned.
#pragma once

#include "format/archive_file.h"
#include "platform/file_io.h"

namespace arj {

enum class ReplaceOutcome {
    Replaced,     // the temporary file is the archive now
    Untouched,    // failed; the archive is as it was, temporary file deleted
};

// Puts the finished temporary archive at tempPath in place of archive.
// output still holds it open for writing: ReplaceArchive flushes it to disk,
// closes it (output becomes InvalidHandle) and renames it over the archive
// in one step (ReplaceFileAtomically), so that the archive's path names the
// old archive or the new one at every moment, even when the process dies.
// Every failure (flush, close, the rename) sets StatusFileError, deletes
// tempPath and leaves the archive untouched.  Closes archive first if it is
// still open.
ReplaceOutcome ReplaceArchive(ArchiveFile& archive, FileHandle& output, const char* tempPath);

// The cleanup of a failed rewrite: closes archive and output when open
// (output becomes InvalidHandle) and deletes tempPath (when not empty).  The
// status is left alone.
void AbandonRewrite(ArchiveFile& archive, FileHandle& output, const char* tempPath);

}  // namespace arj
