/*
 * Opens a volume by its distance from a given one, and tells whether an archive belongs to a set.
 * Opening derives the name from the number, tries the file, asks the host until it opens or the
 * host gives up, then locates the main header and first entry. On success the caller gets an open
 * handle and has to close it; otherwise nothing stays open.
 */
#include "format/volume_set.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/arj_format.h"
#include "format/header_search.h"
#include "format/volume_name.h"
#include "platform/allocator.h"

namespace arj {

namespace {

#ifndef _WIN32
// The name with the extension's letter in the other case (NAME.A01 for
// name.a01), which a case-sensitive file system holds as another file.
// False when the extension starts with no letter.
bool OtherCaseName(const char* path, char* out, size_t size) {
    const size_t length = std::strlen(path);
    if (length >= size) return false;
    std::memcpy(out, path, length + 1);
    const size_t dot = ExtensionDot(out, length);
    if (dot + 1 >= length) return false;
    // One letter is enough, since the extensions made for later volumes have only digits after it.
    char& letter = out[dot + 1];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    else if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    else
        return false;
    return true;
}
#endif

FileHandle OpenNamed(SetVolume* volume, int32_t* length) {
    FileHandle handle = OpenFileForReading(volume->Path, length);
    if (handle != InvalidHandle) return handle;
#ifndef _WIN32
    char other[PathBufferSize];
    if (OtherCaseName(volume->Path, other, sizeof other)) {
        handle = OpenFileForReading(other, length);
        // Path takes the spelling that opened, so later uses of it name the real file.
        if (handle != InvalidHandle) CopyString(volume->Path, other, sizeof volume->Path);
    }
#endif
    return handle;
}

}  // namespace

VolumeOpening OpenSetVolume(const char* first, uint32_t index, SetVolume* volume) {
    volume->File = ArchiveFile();
    // Set before the name is written, so File refers to the buffer inside this same SetVolume; a
    // copy of the struct would still point at the old one.
    volume->File.Path = volume->Path;
    // Added in 64 bits so a large index cannot wrap round to a low volume number; the limit below
    // is what the callback's signed number can hold.
    const uint64_t number = static_cast<uint64_t>(VolumeNumberOf(first)) + index;
    if (number > INT32_MAX ||
        !VolumeName(first, static_cast<uint32_t>(number), volume->Path, sizeof volume->Path))
        return VolumeOpening::Missing;
    // A name the rule cannot tell from the first one's would read that
    // volume again.
    if (index > 0 && std::strcmp(volume->Path, first) == 0) return VolumeOpening::NotArchive;
    const auto& ask = Engine.Callbacks.NextDiskProc;
    int32_t length = -1;
    FileHandle handle = OpenNamed(volume, &length);
    while (handle == InvalidHandle) {
        if (ask.Proc == nullptr || ask.Proc(ask.User, volume->Path, static_cast<int32_t>(number)) == 0)
            return VolumeOpening::Missing;
        // The host may have put the volume in place under either name.
        VolumeName(first, static_cast<uint32_t>(number), volume->Path, sizeof volume->Path);
        handle = OpenNamed(volume, &length);
    }
    volume->File.Handle = handle;
    volume->File.OpenedLength = length;
    volume->File.MeasuredHandle = handle;
    // The searches set the status of their reads; the caller's stands.
    const uint32_t status = Status();
    LoadedComment comment;
    const bool found = FindMainHeader(volume->File, &comment);
    EngineFree(comment.Text);
    int32_t entryPos = 0;
    // With no entry found, the position just past the main header stands in: a header at 0 of
    // length 60 gives 60.
    if (found)
        volume->File.FirstEntryPos = FindFirstEntry(volume->File, &entryPos)
                                         ? entryPos
                                         : volume->File.MainHeaderPos + volume->File.MainHeaderLength;
    SetStatus(status);
    if (!found) {
        CloseArchiveFile(volume->File);
        return VolumeOpening::NotArchive;
    }
    return VolumeOpening::Opened;
}

bool IsSetVolume(ArchiveFile& archive) {
    if ((archive.MainFlags & FlagVolume) != 0) return true;
    const uint32_t status = Status();
    // Remembered so that only a handle opened here is closed again.
    const bool wasOpen = archive.Handle != InvalidHandle;
    if (!OpenArchiveFile(archive)) return false;
    HeaderWalk walk = WalkFrom(archive, archive.FirstEntryPos);
    ArcFileItem first;
    // Zeroed so that Comment is null for EngineFree if no header gets read.
    std::memset(&first, 0, sizeof first);
    char name[PathBufferSize];
    // The last volume lacks the main header's flag, but its first entry may still be marked as
    // continued from the volume before.
    const bool piece = ReadNextHeader(walk, &first, name) == 1 && (first.Flags & (FlagVolume | FlagGoesOnFrom)) != 0;
    EngineFree(first.Comment);
    if (!wasOpen) CloseArchiveFile(archive);
    SetStatus(status);
    return piece;
}

}  // namespace arj
