// The archive scan: walks the local headers from the first entry to the end
// marker and lists the entries a mask list selects.
//
// The walk trusts the sizes it reads, but it is bounded: a header that does
// not fit the header buffer (basic size above 2600, a name not terminated
// inside its basic header) ends the walk like the end of the file does, and
// so does a size that would bring the scan position back or past 2 GiB.  So
// no archive can make a scan loop.
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// Builds list (emptied first, without releasing) from the archive at
// ArchivePath.  The status is unchanged on success, StatusFileError or
// StatusNoMemory on failure; the list then holds the entries read before it.
// True when the walk ended at the end marker; false when it ended at the end
// of the file or at a header it could not read (a cut or damaged archive,
// the status unchanged), or on a failure.
bool ScanArchive(ArcFileList* list, const FileMaskList* masks);

// Reads the header at ScanPos into item (cleared by the caller) and its
// normalised stored name, in the ANSI code page as the item's, into name
// (260 bytes); advances ScanPos.  Names and comments come from the OEM code
// page, or for a UNIX host (host byte 2) from UTF-8 when they are valid
// UTF-8 and from ISO-8859-1 otherwise, a character ANSI lacks becoming '_'.  1 when an entry was
// read, 0 at the end of the archive or on failure (StatusFileError or
// StatusNoMemory).
int ReadNextHeader(ArcFileItem* item, char* name);

// Releases every item of list and its comment; the list becomes empty.
void ReleaseArcFileList(ArcFileList* list);

}  // namespace arj
