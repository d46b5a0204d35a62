// The volumes of a set: an archive written to several files (NAME.ARJ,
// NAME.A01, NAME.A02, ...), each an archive of its own whose main header
// says whether the set goes on.  The scan and the extraction open the
// volumes after the attached one through here; a volume that cannot be
// opened is asked for through the host's GetNextDiskProc.
#pragma once
#include <cstdint>

#include "format/archive_file.h"
#include "platform/paths.h"

namespace arj {

// A volume of a set, with room for its path.
struct SetVolume {
    char Path[PathBufferSize];
    ArchiveFile File;
};

enum class VolumeOpening { Opened, Missing, NotArchive };

// Opens the volume index places after first (0 is first itself), named by
// the volume rule from first's own number in its set (format/volume_name.h:
// after NAME.ARJ comes NAME.A01, after NAME.A01 NAME.A02), finds its main
// header and its first entry, and leaves it open.  When no file of that
// name can be opened (on Linux the other case of the extension's letter is
// tried too), the host's GetNextDiskProc is asked with the path and the
// volume's number in the set: 0 gives Missing, any other answer looks
// again; without the callback it is Missing at once.  NotArchive for a file
// without a main header.  The status is left as it was.
VolumeOpening OpenSetVolume(const char* first, uint32_t index, SetVolume* volume);

// True when archive is a volume of a set: its main header says the set goes
// on, or its first entry is a piece of a split file (as in the last volume).
// The first header is read with the archive opened for it unless it was
// open; the status is left as it was.
bool IsSetVolume(ArchiveFile& archive);

}  // namespace arj
