#include "format/header_writer.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/stored_name.h"
#include "platform/code_page.h"
#include "platform/crc32.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

const uint8_t EndMarker[4] = {HeaderIdLow, HeaderIdHigh, 0, 0};

namespace {

// Stores the basic size and the CRC of a header whose basic part is filled,
// and writes the whole header (with the zero extended size behind the CRC)
// in one write.  1, or 0 with StatusWriteShort.
int SealAndWriteHeader(FileHandle output, uint8_t* header, int32_t basicSize) {
    PutU16(header + hdr::BasicSize, static_cast<uint32_t>(basicSize));
    PutU32(header + 4 + basicSize, Crc32Of(header + 4, static_cast<size_t>(basicSize)));
    PutU16(header + 8 + basicSize, 0);
    const int32_t total = basicSize + 10;
    if (WriteBytes(header, total, output) != total) {
        SetStatus(StatusWriteShort);
        return 0;
    }
    return 1;
}

// Appends "name\0\0" (name and an empty comment) at offset hdr::Name and
// returns the basic size.
int32_t PlaceNameAndEmptyComment(uint8_t* header, const char* name, size_t length) {
    std::memcpy(header + hdr::Name, name, length);
    header[hdr::Name + length] = 0;
    header[hdr::Name + length + 1] = 0;
    // The first header's 30 bytes, the name and two zeros: the 5 bytes of A.ARJ give 37. The id
    // and size field are not counted.
    return static_cast<int32_t>(32 + length);
}

}  // namespace

int WriteMainHeader(FileHandle output, const char* archivePath) {
    uint8_t header[HeaderBufferSize] = {};
    PathParts parts;
    SplitPath(archivePath, &parts);
    char name[PathBufferSize * 2];
    const size_t length = CopyString(name, parts.Name, sizeof name);
    CopyString(name + length, parts.Ext, sizeof name - length);
    const size_t nameLength = std::strlen(name) > MaxStoredName ? MaxStoredName : std::strlen(name);

    const uint32_t now = CurrentDosStamp();
    header[0] = HeaderIdLow;
    header[1] = HeaderIdHigh;
    header[hdr::FirstHeaderSize] = FirstHeaderSizeWritten;
    header[hdr::ArchiverVersion] = 2;
    header[hdr::MinVersion] = 2;
    header[hdr::HostSystem] = HostWin95;
    header[hdr::SecurityVersion] = 2;
    header[hdr::FileType] = FileTypeMain;
    PutU32(header + hdr::Stamp, now);
    PutU32(header + hdr::MainModified, now);
    return SealAndWriteHeader(output, header, PlaceNameAndEmptyComment(header, name, nameLength));
}

int WriteLocalHeader(FileHandle output, uint8_t* header, const char* name) {
    char stored[StoredNameSize];
    uint8_t hostSystem = 0;
    MakeStoredName(name, Engine.BasePath, Engine.Compression.PathMode, stored, &hostSystem);

    const TransferState& transfer = Engine.Transfer;
    header[0] = HeaderIdLow;
    header[1] = HeaderIdHigh;
    header[hdr::FirstHeaderSize] = FirstHeaderSizeWritten;
    header[hdr::ArchiverVersion] = 2;
    header[hdr::MinVersion] = 2;
    header[hdr::HostSystem] = hostSystem;
    header[hdr::Flags] = 0;
    PutU32(header + hdr::CompressedSize, static_cast<uint32_t>(transfer.PackedLeft));
    PutU32(header + hdr::OriginalSize, static_cast<uint32_t>(transfer.OriginalSize));
    PutU32(header + hdr::FileCrc, ~transfer.Crc);
    PutU16(header + hdr::FilespecPosition, FilespecPosition(stored));
    return SealAndWriteHeader(output, header, PlaceNameAndEmptyComment(header, stored, std::strlen(stored)));
}

}  // namespace arj
