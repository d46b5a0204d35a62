// An archive file as the operations below the exports see it: the path it
// is read from, the handle it is open on while an operation reads it, and
// where its main header and its entries lie.  Every function that reads or
// writes an archive takes the one it works on; none reaches for the
// session's.  The session's attached archive is one of them
// (format/archive_session.h hands it out and takes back what an operation
// changed); a self-extracting build makes its own for the program it
// writes, and scans the archive it converts through the one it is given.
#pragma once
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

struct ArchiveFile {
    const char* Path = "";              // an engine path; "" names no file
    FileHandle Handle = InvalidHandle;  // open for reading while an operation reads it
    int32_t MainHeaderPos = -1;         // -1 while no main header is known
    int32_t MainHeaderLength = 0;       // with its extended headers
    int32_t FirstEntryPos = 0;          // where the walk over its entries starts
    uint8_t MainFlags = 0;              // the main header's flags (FlagVolume: a set goes on)
    uint8_t CurrentChapter = 0;         // the main header's chapter, 0 when it keeps none
    // The start of the archive is lost: no sound main header was found, and
    // the walk starts at the first sound local header (FirstEntryPos).  The
    // bytes before it are damage, so every scan of it ends damaged.
    bool HeadLost = false;
    // Its length as OpenArchiveFile found it, for the handle it opened
    // (-1 when not known); ArchiveLength asks the system otherwise.
    int32_t OpenedLength = -1;
    FileHandle MeasuredHandle = InvalidHandle;
};

// Opens the archive for reading unless it is open already.  False when it
// cannot be opened (an empty path opens nothing); the status is the
// caller's to set.
bool OpenArchiveFile(ArchiveFile& archive);
// Closes the archive when it is open, forgetting what the scan read ahead
// of it: a file opened later may be given the same handle.
void CloseArchiveFile(ArchiveFile& archive);
// The length of the open archive: as its open found it when that is known
// for the handle it holds, else GetFileLength's answer (-1 on a failure).
int32_t ArchiveLength(const ArchiveFile& archive);

}  // namespace arj
