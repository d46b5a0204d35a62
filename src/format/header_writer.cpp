#include "format/header_writer.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "platform/code_page.h"
#include "platform/crc32.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace arj {

const uint8_t EndMarker[4] = {HeaderIdLow, HeaderIdHigh, 0, 0};

namespace {

// Stores the basic size and the CRC of a header whose basic part is filled,
// and writes the whole header (with the zero extended size behind the CRC)
// in one write.  1, or 0 with status 101.
int SealAndWriteHeader(uint8_t* header, int32_t basicSize) {
    PutU16(header + hdr::BasicSize, static_cast<uint32_t>(basicSize));
    PutU32(header + 4 + basicSize, Crc32Of(header + 4, static_cast<size_t>(basicSize)));
    PutU16(header + 8 + basicSize, 0);
    const int32_t total = basicSize + 10;
    if (WriteBytes(header, total, Engine.OutputHandle) != total) {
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
    return static_cast<int32_t>(32 + length);
}

}  // namespace

int WriteMainHeader() {
    uint8_t header[HeaderBufferSize] = {};
    PathParts parts;
    SplitPath(Engine.ArchivePath, &parts);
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
    return SealAndWriteHeader(header, PlaceNameAndEmptyComment(header, name, nameLength));
}

int WriteLocalHeader(uint8_t* header, const char* name) {
    char stored[StoredNameSize];
    uint8_t hostSystem = 0;
    MakeStoredName(name, stored, &hostSystem);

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
    return SealAndWriteHeader(header, PlaceNameAndEmptyComment(header, stored, std::strlen(stored)));
}

void StripUncPrefix(const char* source, char* dst) {
    if (source[0] != '\\' || source[1] != '\\') {
        if (dst != source) CopyString(dst, source, PathBufferSize);
        return;
    }
    const char* first = std::strchr(source + 2, '\\');
    const char* from = source + 2;
    if (first != nullptr) {
        const char* second = std::strchr(first + 1, '\\');
        from = second != nullptr ? second : first + std::strlen(first);
    }
    std::memmove(dst, from, std::strlen(from) + 1);
}

void MakeStoredName(const char* name, char* dst, uint8_t* hostSystem) {
    char work[StoredNameSize];
    CopyString(work, name, sizeof work);
    char* p = work;
    if (p[0] == '\\' && p[1] == '\\') {
        StripUncPrefix(p, p);
        if (p[0] == '\\') ++p;
    } else {
        if (p[0] == '\\') ++p;
        if (p[0] != '\0' && p[1] == ':') p += std::strlen(p) >= 3 ? 3 : std::strlen(p);
        if (p[0] == '.' && p[1] == '.') p += std::strlen(p) >= 3 ? 3 : std::strlen(p);
    }

    char prefixed[StoredNameSize];
    if (Engine.BasePath[0] != '\0') {
        size_t length = CopyString(prefixed, Engine.BasePath, sizeof prefixed);
        length += CopyString(prefixed + length, "\\", sizeof prefixed - length);
        CopyString(prefixed + length, p, sizeof prefixed - length);
    } else {
        CopyString(prefixed, p, sizeof prefixed);
    }

    if (Engine.Compression.PathMode == 0) {
        PathParts parts;
        SplitPath(prefixed, &parts);
        const size_t length = CopyString(dst, parts.Name, StoredNameSize);
        // An extension that is only a dot is dropped.
        if (std::strcmp(parts.Ext, ".") != 0) CopyString(dst + length, parts.Ext, StoredNameSize - length);
    } else {
        CopyString(dst, prefixed, StoredNameSize);
    }
    ToOemCodePage(dst, dst);
    *hostSystem = IsShortName(dst);
    for (char* c = dst; *c; ++c)
        if (*c == '\\') *c = '/';
}

uint8_t IsShortName(const char* name) {
    PathParts parts;
    SplitPath(name, &parts);
    if (std::strlen(name) > 81 || std::strlen(parts.Name) > 8 || std::strlen(parts.Ext) > 4) return HostWin95;
    const size_t dirLength = std::strlen(parts.Drive) + std::strlen(parts.Dir);
    if (dirLength < 11) return HostMsDos;
    // Each directory piece must be a DOS name too.
    size_t piece = 0;
    for (const char* c = parts.Dir;; ++c) {
        if (*c == '\\' || *c == '/' || *c == '\0') {
            if (piece > 8) return HostWin95;
            piece = 0;
            if (*c == '\0') break;
        } else {
            ++piece;
        }
    }
    return HostMsDos;
}

}  // namespace arj
