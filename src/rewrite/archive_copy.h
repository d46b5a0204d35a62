// Copying parts of an archive unchanged into the new one a rewrite writes.
// Each copy reads the archive through its open handle, writes at the
// output's position, and sets the status itself on failure:
// StatusFileError for a failed or short read (or a range that cannot be
// right), StatusWriteShort for a failed or short write.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/archive_file.h"
#include "platform/file_io.h"

namespace arj {

// The leading part: MainHeaderPos + MainHeaderLength bytes from offset 0 of
// archive (a self-extracting program, the main header with its comment and
// extended headers) to output, in pieces of at most 6,000 bytes.  1, or 0
// with the status set.
int CopyLeadingPart(const ArchiveFile& archive, FileHandle output);

// The end of the leading part, where the first entry of every rewritten
// archive starts.
inline int32_t LeadingPartEnd(const ArchiveFile& archive) {
    return archive.MainHeaderPos + archive.MainHeaderLength;
}

// Copies length bytes from offset of archive to output through a
// 16,000-byte buffer.  A range that does not lie below 2 GiB is a read
// failure.  1, or 0 with the status set.
int CopyArchiveStretch(const ArchiveFile& archive, FileHandle output, int64_t offset, int64_t length);

// The entry's stretch: HeaderLength + the low 32 bits of CompressedSize bytes
// from HeaderPos (its header with the extended headers, then its data).  An
// item whose header length cannot be right is a read failure.
int CopyEntryStretch(const ArchiveFile& archive, FileHandle output, const ArcFileItem& item);
// Its length in bytes (64-bit: no sum wraps), or -1 for an impossible item.
int64_t EntryStretchLength(const ArcFileItem& item);

// Copies length bytes from offset of archive, or everything from offset to
// the end of the file when length is -1, through buffer (size bytes) to
// output.  1, or 0 with the status set.
int CopyArchiveRange(const ArchiveFile& archive, FileHandle output, int64_t offset, int64_t length, uint8_t* buffer,
                     int32_t size);

// Writes count bytes to output.  1, or 0 with status failureStatus.
int WriteOutput(FileHandle output, const void* bytes, int32_t count, uint32_t failureStatus);

}  // namespace arj
