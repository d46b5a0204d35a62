// Copying parts of the archive at ArchiveHandle unchanged into the new one at
// OutputHandle.  Each copy sets the status itself on failure:
// StatusFileError for a failed or short read (or a range that cannot be
// right), StatusWriteShort for a failed or short write.
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// The leading part: MainHeaderPos + MainHeaderLength bytes from offset 0 of
// ArchiveHandle (a self-extracting program, the main header with its comment
// and extended headers) to OutputHandle's current position, in pieces of at
// most 6,000 bytes.  1, or 0 with the status set.
int CopyLeadingPart();

// The end of the leading part, where the first entry of every rewritten
// archive starts.
int32_t LeadingPartEnd();

// Copies length bytes from offset of ArchiveHandle to OutputHandle's current
// position through a 16,000-byte buffer.  A range that does not lie below
// 2 GiB is a read failure.  1, or 0 with the status set.
int CopyArchiveStretch(int64_t offset, int64_t length);

// The entry's stretch: HeaderLength + the low 32 bits of CompressedSize bytes
// from HeaderPos (its header with the extended headers, then its data).  An
// item whose header length cannot be right is a read failure.
int CopyEntryStretch(const ArcFileItem& item);
// Its length in bytes (64-bit: no sum wraps), or -1 for an impossible item.
int64_t EntryStretchLength(const ArcFileItem& item);

// Copies length bytes from offset of ArchiveHandle, or everything from offset
// to the end of the file when length is -1, through buffer (size bytes) to
// OutputHandle.  1, or 0 with the status set.
int CopyArchiveRange(int64_t offset, int64_t length, uint8_t* buffer, int32_t size);

// Writes count bytes to OutputHandle.  1, or 0 with status failureStatus.
int WriteOutput(const void* bytes, int32_t count, uint32_t failureStatus);

}  // namespace arj
