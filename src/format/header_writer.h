// Writing ARJ headers: the main header of a new archive, the local header in
// front of each entry, and the rule that turns a path into a stored name.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Longest stored name the writers keep (a longer one is cut): the engine's
// name buffers hold 263 characters and the zero.
constexpr size_t MaxStoredName = 263;
constexpr size_t StoredNameSize = MaxStoredName + 1;

// Writes the main header of a new archive at the output file's position,
// named after the archive path.  1, or 0 with status 101.
int WriteMainHeader();

// header: a zeroed HeaderBufferSize record with the method (offset 9), file
// type (10), stamp (12..15) and access mode (30..31) set.  Fills the rest
// (sizes from the transfer's PackedLeft and OriginalSize, the file CRC as the
// complement of its register), applies the stored-name rule to name and
// writes the header at the output file's position.  1, or 0 with status 101.
int WriteLocalHeader(uint8_t* header, const char* name);

// The stored form of a path: network prefix, drive, one leading backslash and
// one parent level dropped, the base path put in front, the directories
// dropped in path mode 0, converted to the OEM code page, and every
// backslash written as a slash (the format's separator).  hostSystem gets
// the host byte for it.  dst holds StoredNameSize bytes.
void MakeStoredName(const char* name, char* dst, uint8_t* hostSystem);

// 0 (MS-DOS) when a backslash-separated stored name is a DOS 8.3 path, else
// 10 (Windows 95).
uint8_t IsShortName(const char* name);

// Drops a leading "\\server\share" from a path.  dst holds PathBufferSize
// bytes and may not overlap source unless it is source itself.
void StripUncPrefix(const char* source, char* dst);

}  // namespace arj
