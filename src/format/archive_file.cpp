#include "format/archive_file.h"

#include "format/archive_scan.h"

namespace arj {

bool OpenArchiveFile(ArchiveFile& archive) {
    if (archive.Handle == InvalidHandle && archive.Path[0] != '\0') archive.Handle = OpenFile(archive.Path, "rb");
    return archive.Handle != InvalidHandle;
}

void CloseArchiveFile(ArchiveFile& archive) {
    if (archive.Handle == InvalidHandle) return;
    ForgetScannedBytes(archive);
    CloseFile(archive.Handle);
    archive.Handle = InvalidHandle;
}

}  // namespace arj
