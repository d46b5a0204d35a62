// How a rewrite ends: the finished temporary archive swapped in for the old
// one, or the temporary file abandoned.
#pragma once

namespace arj {

enum class ReplaceOutcome {
    Replaced,     // the temporary file is the archive now
    Untouched,    // failed before the archive was renamed; temporary file deleted
    Restored,     // the archive had been renamed aside and was put back
    LeftAside,    // putting it back failed too: the old archive lies under a
                  // temporary name beside ArchivePath
};

// Puts the finished temporary archive in place of ArchivePath.  OutputHandle
// still holds it open for writing: ReplaceArchive flushes it to disk, closes
// it (a failed flush or close ends with StatusFileError, the temporary file
// deleted, the archive untouched), renames the archive to a fresh temporary
// name, renames the temporary file to ArchivePath and deletes the old
// archive.  When the second rename fails the old archive is renamed back.
// Every failure sets StatusFileError and deletes tempPath.  Closes
// ArchiveHandle if it is still open.
ReplaceOutcome ReplaceArchive(const char* tempPath);

// The cleanup of a failed rewrite: closes ArchiveHandle and OutputHandle
// when open and deletes tempPath (when not empty).  The status is left alone.
void AbandonRewrite(const char* tempPath);

// Closes ArchiveHandle when open.
void CloseArchiveHandle();

}  // namespace arj
