// The rewrite session.  The engine never edits an archive in place: an
// operation that changes one writes a complete new archive into a temporary
// file in the archive's directory and swaps the two files by renaming, so the
// old archive is only read until the swap and survives every failure before
// it.  Deletion, the comment rewrites, updating an archive and appending a
// directory entry all run through one RewriteSession:
//
//   Begin    scan every entry           an empty mask list, into Entries;
//                                       a cut or damaged archive is refused
//            open the archive "rb"      Archive, the ArchiveFile rewritten
//            create the temporary file  Output(), created exclusively
//            copy the leading part      program in front + main header
//   (the operation's own part: entries kept byte for byte, rebuilt, added)
//   Commit   write the end marker
//            swap                       flush, close, rename; or recover
//
// and every session not swapped is abandoned when it goes out of scope: both
// handles closed, the temporary file deleted, the status left as the failure
// set it.  The steps set the archive status themselves (StatusFileError for
// a failed or short read, StatusWriteShort for a failed or short write);
// each reports false once it failed, and a caller ends its own part at the
// first failure.
//
// The order of the steps is part of what a host sees (which failure wins,
// whether a temporary file was ever made), so the variants are explicit:
// BeginTempFirst for the add paths, which make the temporary file before
// reading anything; Start with a check for a rewrite that vets its request
// with the archive open before any temporary file exists; ScanEntries and
// Start apart for one that runs scans of its own in between (the scan opens
// and closes the archive itself); BeginOwnFront for the archive comment,
// which writes a rebuilt main header instead of copying the leading part
// (it scans too, only to refuse a cut or damaged archive).
//
// "Every entry" is an empty mask list, not "*.*": the mask "*.*" never
// selects a name of more than 255 characters (a directory entry whose stored
// name has 255 is listed with 256), and an entry missing from that list would
// silently vanish from the rewritten archive.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/archive_file.h"
#include "platform/paths.h"
#include "rewrite/replace_archive.h"

namespace arj {

class RewriteSession {
public:
    // A rewrite of archive, which is not open yet.  Commit updates its
    // FirstEntryPos once the new archive has taken its place.
    explicit RewriteSession(ArchiveFile& archive) : Archive(archive) {}
    RewriteSession(const RewriteSession&) = delete;
    RewriteSession& operator=(const RewriteSession&) = delete;
    // Abandons the rewrite unless it was swapped (or never touched a file);
    // releases Entries.
    ~RewriteSession();

    // Every entry of the archive in archive order, once scanned.
    ArcFileList Entries = {0, nullptr, nullptr};
    // The archive rewritten: open for reading once Start (or BeginOwnFront)
    // has opened it, until the swap or until the caller closes it.
    ArchiveFile& Archive;
    // The temporary file the new archive is written to, open for writing
    // once it is made until the swap; InvalidHandle otherwise.
    FileHandle Output() const { return Temp; }

    // Scan, open, temporary file, leading part.  False with the status set.
    bool Begin() { return ScanEntries() && Start(); }
    // The temporary file first, then as Begin; a volume of a set is refused
    // before it is made.
    bool BeginTempFirst() { return RefuseVolumeSet() && CreateTemp() && ScanEntries() && Start(); }
    // The scan, the temporary file, then the archive opened; the caller
    // writes the front of the new archive itself.
    bool BeginOwnFront() { return ScanEntries() && CreateTemp() && OpenArchive(); }

    // Fills Entries with every entry.  False with status StatusFileError or
    // StatusNoMemory (or a failure already in the status), and with
    // StatusArchiveTruncated or StatusArchiveDamaged when the walk did not
    // reach the end marker, since rewriting such an archive would lose what
    // lies beyond the point where the walk stopped.
    // and with StatusVolumeSet for a volume of a set, which the engine reads
    // but never rewrites (its other volumes would no longer fit it).
    bool ScanEntries();
    // False with StatusVolumeSet when the archive is a volume of a set.
    bool RefuseVolumeSet();
    // Opens the archive, runs check (a callable returning false once it set
    // the status) with the archive open and no temporary file yet, creates
    // the temporary file unless it exists already, copies the leading part.
    template <typename Check>
    bool Start(Check check) {
        return OpenArchive() && check() && (TempPath[0] != '\0' || CreateTemp()) && CopyLeading();
    }
    bool Start() {
        return Start([] { return true; });
    }

    // Writes the end marker and swaps the temporary archive in; once it is
    // in place, the archive's FirstEntryPos is the end of the leading part.  Untouched
    // (status StatusFileError, the session abandoned) when the end marker
    // cannot be written, else what Swap gives.
    ReplaceOutcome Commit();
    // Swaps the temporary archive in as written (ReplaceArchive); positions
    // are the caller's to update.  The session is finished either way.
    ReplaceOutcome Swap();

private:
    bool OpenArchive();
    bool CreateTemp();
    bool CopyLeading();

    char TempPath[PathBufferSize] = "";
    FileHandle Temp = InvalidHandle;
    bool Touched = false;   // the archive was opened or a temporary file made
    bool Finished = false;  // handed to ReplaceArchive, which cleans up itself
};

}  // namespace arj
