// The archive session: attaching to an archive, preparing a new one, ending
// the session, and the two resets.  It is the one place below the exports
// that reads and writes the session's record of its archive (its path and
// layout): the exports take the attached archive from here as an
// ArchiveFile, hand it to the operation, and bring back what the operation
// changed of its layout.
//
// The per-archive reset (on every attach) clears the callbacks (the
// functions of SetSignalProc and SetWarningProc survive, with null user
// pointers), the status, the password, the session and scan fields, the
// listing state and the self-extracting build's stub and source paths; it
// keeps the options, the directories and the option-record copies.  The
// full reset (ending a session, a failed preparation) also
// clears the options, the output directory, the source base directory and
// the base path.  The module handle, the option-record copies and the
// transfer record survive both.
#pragma once
#include <cstdint>

#include "format/archive_file.h"

namespace arj {

// Resets the archive state and attaches the engine to the archive at path:
// finds its main header (MainHeaderPos, MainHeaderLength, the archive
// comment) and its first entry (FirstEntryPos) and records ArchivePath; the
// file is closed again.  The status tells the outcome: StatusOk;
// StatusNotFound (NewArchive set) for a null path or one naming no file;
// StatusFileError for a path longer than MaxPathLength (refused rather than
// cut, which would attach the engine to another file) or a file that cannot
// be opened; StatusNotArchive when no main header is found.  When the first
// entry cannot be found the entries start right behind the main header, and
// the status is that of the failed search (StatusOk, StatusFileError or
// StatusSizeError).
void AttachArchive(const char* path);

// Attaches as AttachArchive does, then prepares a new archive at path: a
// path that names an existing file (or is null or too long) gets the full
// reset and StatusFileError; otherwise ArchivePath is path, NewArchive is
// set and the status is StatusOk.
void PrepareNewArchive(const char* path);

// The attached archive (ArchivePath, MainHeaderPos, MainHeaderLength,
// FirstEntryPos), not open.  Its Path points at the session's ArchivePath.
ArchiveFile AttachedArchive();
// Takes the layout of archive (its main header and first entry, as a
// rewrite left them) as the attached archive's.
void RecordArchiveLayout(const ArchiveFile& archive);

// Records that the new archive at ArchivePath has been written as archive
// describes it: its main header (without a comment), its entries (or its
// end marker) right behind it.  NewArchive becomes 0, so the rest of the
// session lists, tests, extracts, rewrites and updates the archive as after
// AttachArchive.  The status and the settings are left alone.
void DescribeWrittenArchive(const ArchiveFile& archive);

// Releases the archive comment the session holds.
void ReleaseMainComment();

// Ends the session: releases the archive comment, resets the engine fully,
// clears the transfer counters and StepBytes; the status is StatusOk.
void EndSession();

void ResetArchiveState();
void ResetEngineFully();

}  // namespace arj
