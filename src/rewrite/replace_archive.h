// How a rewrite ends: the finished temporary archive swapped in for the old
// one, or the temporary file abandoned.
#pragma once

namespace arj {

enum class ReplaceOutcome {
    Replaced,     // the temporary file is the archive now
    Untouched,    // failed; the archive is as it was, temporary file deleted
};

// Puts the finished temporary archive in place of ArchivePath.  OutputHandle
// still holds it open for writing: ReplaceArchive flushes it to disk, closes
// it and renames it over the archive in one step (ReplaceFileAtomically), so
// that ArchivePath names the old archive or the new one at every moment,
// even when the process dies.  Every failure (flush, close, the rename) sets
// StatusFileError, deletes tempPath and leaves the archive untouched.
// Closes ArchiveHandle if it is still open.
ReplaceOutcome ReplaceArchive(const char* tempPath);

// The cleanup of a failed rewrite: closes ArchiveHandle and OutputHandle
// when open and deletes tempPath (when not empty).  The status is left alone.
void AbandonRewrite(const char* tempPath);

// Closes ArchiveHandle when open.
void CloseArchiveHandle();

}  // namespace arj
