// Writing ARJ headers: the main header of a new archive and the local header
// in front of each entry (its name made by the rule of stored_name.h).
#pragma once
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

// Writes the main header of a new archive at output's position, named after
// archivePath, where the archive goes.  1, or 0 with StatusWriteShort.
int WriteMainHeader(FileHandle output, const char* archivePath);

// header: a zeroed HeaderBufferSize record with the method (offset 9), file
// type (10), stamp (12..15) and access mode (30..31) set.  Fills the rest
// (sizes from the transfer's PackedLeft and OriginalSize, the file CRC as the
// complement of its register, the filespec position of the stored name),
// applies the stored-name rule to name and writes the header at output's
// position.  1, or 0 with StatusWriteShort.
int WriteLocalHeader(FileHandle output, uint8_t* header, const char* name);

}  // namespace arj
