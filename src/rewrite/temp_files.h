// Temporary files beside the archive, into which a rewrite writes the new
// archive before the swap.
#pragma once
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

// Writes into out (PathBufferSize bytes) a name in path's directory (drive
// and directory of path; none for a bare file name) made of up to 8 decimal
// digits and ".$TQ", at which nothing exists now.  Successive calls draw
// different names.  Fewer digits are used when the directory leaves no room
// for 8; 0 when it leaves room for none (or no free name turns up), else 1.
int MakeTempName(const char* path, char* out);

// Makes a temporary file beside the archive at archivePath and returns it
// open for writing.  The file is created exclusively: a name at which
// anything appears (a file, a directory, a link, dangling or not) is never
// opened, another name is drawn instead.  tempPath (PathBufferSize bytes)
// receives the name.  InvalidHandle with StatusFileError, tempPath empty and
// nothing created, when no file can be made.
FileHandle CreateTempArchive(const char* archivePath, char* tempPath);

// Fixes the sequence of names MakeTempName draws (tests only).
void SeedTempNameDraws(uint32_t seed);

}  // namespace arj
