/*
 * Opens and closes an archive and reports its length, which the open measures so that
 * ArchiveLength need not ask the system while that handle is held.
 */
#include "format/archive_file.h"

#include "format/archive_scan.h"

namespace arj {

bool OpenArchiveFile(ArchiveFile& archive) {
    if (archive.Handle == InvalidHandle && archive.Path[0] != '\0') {
        archive.Handle = OpenFileForReading(archive.Path, &archive.OpenedLength);
        archive.MeasuredHandle = archive.Handle;
    }
    return archive.Handle != InvalidHandle;
}

void CloseArchiveFile(ArchiveFile& archive) {
    if (archive.Handle == InvalidHandle) return;
    // This must come before the handle is reset, because the scan finds its chunk by comparing
    // handles.
    ForgetScannedBytes(archive);
    CloseFile(archive.Handle);
    archive.Handle = InvalidHandle;
    archive.MeasuredHandle = InvalidHandle;
    archive.OpenedLength = -1;
}

int32_t ArchiveLength(const ArchiveFile& archive) {
    if (archive.OpenedLength >= 0 && archive.MeasuredHandle == archive.Handle && archive.Handle != InvalidHandle)
        return archive.OpenedLength;
    return GetFileLength(archive.Handle);
}

}  // namespace arj
