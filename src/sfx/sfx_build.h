// Building self-extracting programs: the stub written by the sibling library,
// then the archive (an attached one copied whole, or a new one written from
// an add list by the compress driver with the stub hooks), the stub's
// configuration block completed behind it, and the finished file handed back
// to the library, which writes it to its place in one file or in volumes.
//
//   prepare   the file is built under a temporary name beside the target
//             (a volume build for a removable drive in the temporary
//             directory under the target's name), so the target's name
//             never holds a part of it
//   source    (from an archive) the source archive is scanned: one whose
//             walk stops short of its end marker is refused
//   stub      VkVod40.vkl is loaded and its GetSfxHead2 writes the stub at
//             the work path, which is then moved aside to StubPath
//             (StubReady 1); a volume size that cannot take it is refused
//   build     the new file at the work path: the stub copied in front, the
//             archive, and the block completed when the stub carries one
//   write     ResizeFile copies the built file to the target, in volumes
//             when it is longer than the volume size (each written under a
//             temporary name and renamed into place once complete); the
//             copy it read from is deleted
//
// Until the write step every failure leaves no stub and no built file
// behind, the source archive is only read, and the library is released on
// every path.  The steps set the archive status: StatusNoTempPath when the
// temporary directory is unknown (volumes asked for), StatusNotFound when
// the library cannot be loaded, StatusLibraryIncomplete for a function it
// lacks, StatusFileError when the stub writer answers 0 or a file cannot be
// opened, read or renamed, StatusStubRefused for any other answer but 1,
// StatusArchiveTruncated or StatusArchiveDamaged for a cut or damaged source
// archive (before the library is loaded), StatusWriteShort for a failed or
// short write, StatusNoMemory, the add or scan failures, or ResizeFile's own
// answer, whatever it is: every volume size goes to the library's volume
// writer, which is the one to refuse a size (VkVod40.vkl answers
// StatusVolumeTooSmall when the first volume could not hold its whole stub
// and 1 KB of the archive).
//
// Both ways in hand back the target (for a removable drive the work path),
// for the session to name as its archive path: the positions InitArcFile recorded
// still describe the attached archive, so the host attaches again before
// further operations.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/archive_file.h"

namespace arj {

// Turns source into the self-extracting program exePath, with the options
// the host hands in.  source is only read; an exePath that names it is
// refused with StatusFileError before anything is written.  built
// (PathBufferSize bytes) receives the work path, or "" when the request was
// refused before the build was planned.
void CreateSfxFromArchive(ArchiveFile& source, const char* exePath, const SfxOptions* options, char* built);

// Builds a new self-extracting program at target from the add list, with
// the engine's copy of the self-extracting options.  Once built, the host's
// list is released (it is found empty afterwards).  built (PathBufferSize
// bytes) receives the work path.
void CreateSfxFromList(const char* target, const FileMaskList* list, char* built);

}  // namespace arj
