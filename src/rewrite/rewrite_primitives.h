// The rewrite framework.  The engine never edits an archive in place: an
// operation that changes one writes a complete new archive into a temporary
// file in the archive's directory and swaps the two files by renaming, so the
// old archive is only read until the swap and survives every failure before
// it.  Deletion, the comment rewrites, updating an archive and appending a
// directory entry all follow the same steps:
//
//   ScanArchive(&all, &everything)         an empty mask list: every entry
//   open ArchivePath "rb" as ArchiveHandle
//   CreateTempArchive(tempPath)            OutputHandle, created exclusively
//   CopyLeadingPart()                      program in front + main header
//   CopyEntryStretch(item) ...             entries kept byte for byte
//   write the end marker
//   close ArchiveHandle
//   ReplaceArchive(tempPath)               flush, close, swap; or recover
//
// and on any failure before the swap AbandonRewrite(tempPath).  The copy
// primitives set the archive status themselves (5 for a failed or short read,
// 101 for a failed or short write); callers test Status() after each call.
//
// "All entries" is an empty mask list, not "*.*": the mask "*.*" never
// selects a name of more than 255 characters (a directory entry whose stored
// name has 255 is listed with 256), and an entry missing from that list would
// silently vanish from the rewritten archive.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "platform/paths.h"

namespace arj {

// ---- Temporary files ---------------------------------------------------------

// Writes into out (PathBufferSize bytes) a name in path's directory (drive
// and directory of path; none for a bare file name) made of up to 8 decimal
// digits and ".$TQ", at which nothing exists now.  Successive calls draw
// different names.  Fewer digits are used when the directory leaves no room
// for 8; 0 when it leaves room for none (or no free name turns up), else 1.
int MakeTempName(const char* path, char* out);

// Makes a temporary file beside the archive at ArchivePath and opens it for
// writing as OutputHandle.  The file is created exclusively: a name at which
// anything appears (a file, a directory, a link, dangling or not) is never
// opened, another name is drawn instead.  tempPath (PathBufferSize bytes)
// receives the name.  1, or 0 with status 5 and nothing created.
int CreateTempArchive(char* tempPath);

// Fixes the sequence of names MakeTempName draws (tests only).
void SeedTempNameDraws(uint32_t seed);

// ---- Copying -------------------------------------------------------------------

// The leading part: MainHeaderPos + MainHeaderLength bytes from offset 0 of
// ArchiveHandle (a self-extracting program, the main header with its comment
// and extended headers) to OutputHandle's current position, in pieces of at
// most 6,000 bytes.  1, or 0 with status 5 or 101.
int CopyLeadingPart();

// Copies length bytes from offset of ArchiveHandle to OutputHandle's current
// position through a 16,000-byte buffer.  A range that does not lie below
// 2 GiB is a read failure.  1, or 0 with status 5 or 101.
int CopyArchiveStretch(int64_t offset, int64_t length);

// The entry's stretch: HeaderLength + the low 32 bits of CompressedSize bytes
// from HeaderPos (its header with the extended headers, then its data).  An
// item whose header length cannot be right is a read failure.
int CopyEntryStretch(const ArcFileItem& item);
// Its length in bytes (64-bit: no sum wraps), or -1 for an impossible item.
int64_t EntryStretchLength(const ArcFileItem& item);

// Copies length bytes from offset of ArchiveHandle, or everything from offset
// to the end of the file when length is -1, through buffer (size bytes) to
// OutputHandle.  1, or 0 with status 5 or 101.
int CopyArchiveRange(int64_t offset, int64_t length, uint8_t* buffer, int32_t size);

// Writes count bytes to OutputHandle.  1, or 0 with status failureStatus.
int WriteOutput(const void* bytes, int32_t count, uint32_t failureStatus);

// ---- Finishing -------------------------------------------------------------------

enum class ReplaceOutcome {
    Replaced,     // the temporary file is the archive now
    Untouched,    // failed before the archive was renamed; temporary file deleted
    Restored,     // the archive had been renamed aside and was put back
    LeftAside,    // putting it back failed too: the old archive lies under a
                  // temporary name beside ArchivePath
};

// Puts the finished temporary archive in place of ArchivePath.  OutputHandle
// still holds it open for writing: ReplaceArchive flushes it to disk, closes
// it (a failed flush or close ends with status 5, the temporary file deleted,
// the archive untouched), renames the archive to a fresh temporary name,
// renames the temporary file to ArchivePath and deletes the old archive.
// When the second rename fails the old archive is renamed back.  Every
// failure sets status 5 and deletes tempPath.  Closes ArchiveHandle if it is
// still open.
ReplaceOutcome ReplaceArchive(const char* tempPath);

// The cleanup of a failed rewrite: closes ArchiveHandle and OutputHandle
// when open and deletes tempPath (when not empty).  The status is left alone.
void AbandonRewrite(const char* tempPath);

// Closes ArchiveHandle when open.
void CloseArchiveHandle();

// The end of the leading part, where the first entry of every rewritten
// archive starts.
int32_t LeadingPartEnd();

// ---- Names -----------------------------------------------------------------------

// A set of entry names compared as NameInList compares them (upper case,
// normalised).  Names of any length are held whole, so no entry can be left
// out of the set; lookups are hashed.
struct NameNode;
struct NameList {
    NameNode** Buckets;
    uint32_t BucketCount;
    uint32_t Count;
};

void InitNameList(NameList* list);
// Adds name.  1, or 0 with status 8 (the list is unchanged then).
int AppendName(NameList* list, const char* name);
// 1 when list holds name (compared upper-cased and normalised), else 0.
int NameInList(const char* name, const NameList* list);
// Adds the Name of every item of entries, in list order; stops at the first
// that cannot be added (status 8).
void ListEntryNames(const ArcFileList* entries, NameList* names);
void ReleaseNameList(NameList* list);

}  // namespace arj
