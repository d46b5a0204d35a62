// Extraction and testing: one driver walks the entry list the scan built,
// asks the host, decodes each entry with the decoder for its method, checks
// its CRC-32 and restores its time and attributes.
//
// A failure ends the run at the entry where it happens, unless the host's
// failed-entry callback (SetEntryFailedProc) lets it go on behind it as if
// the entry had not been selected; entries already extracted stay on disk, a file whose decoding failed is deleted unless the
// host asked to keep broken files, and one whose CRC differs is deleted in
// every case.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "core/transfer_state.h"
#include "decode/decoder.h"
#include "format/archive_scan.h"
#include "platform/file_io.h"

namespace arj {

// Clears the archive status, scans archive for the entries the masks select
// and extracts them.  The status ends as StatusOk or the code of the first
// failure; when every entry came out but the scan found damage or no end
// marker, as StatusArchiveDamaged or StatusArchiveTruncated (as
// TestEveryEntry's).  An entry whose extended header failed its CRC-32 ends
// the run with StatusCrcError at that entry, after the host heard its name.
void ExtractSelectedEntries(ArchiveFile& archive, const FileMaskList* masks);
// Decodes every entry of archive and checks its CRC-32, writing nothing and
// leaving the file system alone.  The archive status is not cleared first:
// one already set (or set by the scan) means nothing is tested.  When every
// entry passes but the scan found no end marker, the status is
// StatusArchiveTruncated, or StatusArchiveDamaged when the walk stopped at a
// header that failed its checks.
void TestEveryEntry(ArchiveFile& archive);

// The most bytes one extraction run may write into files; 0 for no limit.
// A run that would go past it ends with StatusOutputLimit at that entry,
// whose file is removed.
void SetOutputLimit(uint64_t bytes);

// Tells the host's progress callback of each full window a decoder hands
// on; its refusal (or a status the host set) ends the entry.
extern const DecodeObserver HostProgress;

// Answers of DecideOverwrite (the host's own other answers are passed on
// and mean go on).
constexpr int32_t OverwriteReplace = 0;
constexpr int32_t OverwriteSkip = 1;
constexpr int32_t OverwriteStop = 2;

// Extracts (or, while Engine.NoOutput is set, tests) the entries of list
// from archive, which it closes; it opens it unless the scan left it open.
// An entry whose output path passes through a link below the output
// directory ends the run with StatusLinkInPath; every file is created anew
// (CreateOutputFile).
void ExtractEntries(ArchiveFile& archive, const RunList& list);
// What to do with an entry whose output path exists: without an
// OkToReplaceProc, with OverwriteAll or for a directory entry it is replaced
// without a question; otherwise the host answers.  Only where the host asked
// for the replacement (OverwriteAll, a directory entry while the callback is
// registered, or the answer OverwriteReplace) are an existing file's
// attributes reset to the archive bit first, so a read-only file can be
// written; without the callback, or on an answer other than 0, 1 and 2, a
// read-only file stays and its entry fails (StatusFileError).
//
// With deferReset, a file entry's reset is not done here: *deferReset says
// whether it is wanted, and the file's creation does it in the folder it
// opens (OutputPathCheck::ResetExisting), so that a link put in the path
// while the host was asked is never followed.
int32_t DecideOverwrite(const ArcFileItem* entry, const char* outputPath, bool* deferReset = nullptr);

// Prepares transfer for the entry (Crc all ones, OriginalSize, PackedLeft
// the compressed size), positions source (open) at the entry's data, or
// takes its bytes from the scan's chunk, and runs the decoder of its method
// into output.  Unknown methods decode nothing (the CRC check then fails).
// A data position the archive cannot reach sets StatusFileError.
void DecodeEntryData(const ArcFileItem* entry, TransferState& transfer, const ArchiveFile& source,
                     const DecodeOutput& output);
// The stored copy (method 0): OriginalSize bytes from input to output in
// chunks, each added to Crc and BytesDone and reported.  The copy runs to
// the end of the entry even after the host refused a report.  Sets
// StatusBadTable at once, copying nothing, when OriginalSize exceeds the
// compressed size (PackedLeft), and when the archive ends before
// OriginalSize bytes are copied; StatusNoMemory, StatusFileError or StatusWriteShort on failure.
// With held, the entry's PackedLeft bytes already in memory, it copies from
// there instead, reading nothing and allocating nothing.
void CopyStoredEntry(TransferState& transfer, FileHandle input, const DecodeOutput& output,
                     const uint8_t* held = nullptr);

}  // namespace arj
