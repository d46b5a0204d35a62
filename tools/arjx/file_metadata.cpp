#include "file_metadata.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "format/arj_format.h"
#include "format/header_reader.h"
#include "format/volume_name.h"
#include "header_walk.h"
#include "paths.h"
#include "text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace arjx {

namespace {

#ifndef _WIN32
// The permission bits an entry's local header keeps: the access-mode word
// of a header from a UNIX host holds the file's mode.  The engine lists the
// header's position but passes the word on only as DOS attributes, so the
// tool reads it from the archive itself, and takes the host from the header
// too.
bool ReadUnixMode(HeaderReader& archive, uint64_t headerPos, unsigned* mode) {
    unsigned char header[arj::HeaderFieldsEnd];
    if (!archive.Read(headerPos, header, sizeof header)) return false;
    if (header[0] != arj::HeaderIdLow || header[1] != arj::HeaderIdHigh) return false;
    const arj::HeaderFields fields = arj::ReadHeaderFields(header);
    if (fields.HostSystem != arj::HostUnix) return false;
    *mode = fields.AccessMode;
    return true;
}

// A volume of a set after the attached one, named as the engine names it
// (the volume writer's rule, counted on from the attached volume's own
// number in its set), on Linux also with the other case of the extension's
// letter.  Its headers are taken only where they hold the entry's name.
std::string VolumeFile(const std::string& attached, uint16_t volume) {
    char name[4096];
    if (!arj::VolumeName(attached.c_str(), arj::VolumeNumberOf(attached.c_str()) + volume, name, sizeof name))
        return std::string();
    std::string path = name;
    const size_t dot = path.find_last_of('.');
    if (KindOf(path) == PathKind::File || dot == std::string::npos || dot + 1 >= path.size()) return path;
    char& letter = path[dot + 1];
    if (std::islower(static_cast<unsigned char>(letter)))
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    else
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return path;
}

// The header at headerPos when it is a sound one that holds name (the
// engine's form, plain ASCII); false otherwise.
bool HoldsEntry(HeaderReader& archive, uint64_t headerPos, const std::string& name) {
    unsigned char start[4];
    if (!archive.Read(headerPos, start, sizeof start)) return false;
    const uint32_t size = arj::GetU16(start + arj::hdr::BasicSize);
    if (size == 0 || size > static_cast<uint32_t>(arj::MaxBasicSize)) return false;
    std::vector<unsigned char> bytes(4 + size + 4);
    if (!archive.Read(headerPos, bytes.data(), bytes.size())) return false;
    arj::HeaderView view;
    if (arj::CheckEntryHeader(bytes.data(), static_cast<int32_t>(bytes.size()), &view) != arj::HeaderCheck::Sound)
        return false;
    std::string stored(view.Name, static_cast<size_t>(view.NameLength));
    for (char& c : stored)
        if (c == '/') c = '\\';
    return stored == name;
}

void SetMode(const std::string& path, unsigned mode, mode_t umaskBits) {
    chmod(path.c_str(), static_cast<mode_t>(mode & 0777u & ~umaskBits));
}
#endif

// The stamp of the engine's listing (local time) on a folder.
void SetFolderStamp(const std::string& path, uint32_t dosStamp) {
#ifdef _WIN32
    // With the zone's offset on the stamp's own date, as the engine converts.
    FILETIME local, utc;
    SYSTEMTIME localParts, utcParts;
    if (!DosDateTimeToFileTime(static_cast<WORD>(dosStamp >> 16), static_cast<WORD>(dosStamp & 0xFFFF), &local) ||
        !FileTimeToSystemTime(&local, &localParts) ||
        !TzSpecificLocalTimeToSystemTime(nullptr, &localParts, &utcParts) || !SystemTimeToFileTime(&utcParts, &utc))
        return;
    HANDLE handle = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    SetFileTime(handle, nullptr, nullptr, &utc);
    CloseHandle(handle);
#else
    std::tm parts{};
    const unsigned date = dosStamp >> 16, time = dosStamp & 0xFFFF;
    parts.tm_year = static_cast<int>(1980 + (date >> 9) - 1900);
    parts.tm_mon = static_cast<int>(((date >> 5) & 15) - 1);
    parts.tm_mday = static_cast<int>(date & 31);
    parts.tm_hour = static_cast<int>(time >> 11);
    parts.tm_min = static_cast<int>((time >> 5) & 63);
    parts.tm_sec = static_cast<int>((time & 31) * 2);
    parts.tm_isdst = -1;
    const time_t when = std::mktime(&parts);
    if (when == static_cast<time_t>(-1)) return;
    timeval times[2] = {{when, 0}, {when, 0}};
    utimes(path.c_str(), times);
#endif
}

}  // namespace

void RestoreEntryMetadata(const std::string& archive, const EntryList& entries, const EntryRuns& runs) {
#ifdef _WIN32
    (void)archive;  // DOS attributes and file stamps are the engine's; folders need no archive
#else
    // The listing names the host: only a UNIX host's headers keep the bits.
    HeaderReader reader(archive);
    HeaderReader* file = reader.IsOpen() ? &reader : nullptr;
    // The later volumes of a set, opened when an entry begins in one.
    std::map<uint16_t, std::unique_ptr<HeaderReader>> volumes;
    const auto headerFile = [&](size_t i) -> HeaderReader* {
        const uint16_t volume = entries[i].volume;
        if (volume == 0) return file;
        std::unique_ptr<HeaderReader>& other = volumes[volume];
        if (!other) other.reset(new HeaderReader(VolumeFile(archive, volume)));
        return other->IsOpen() && HoldsEntry(*other, entries[i].headerPos, entries.Name(i)) ? other.get() : nullptr;
    };
    const mode_t umaskBits = umask(0);
    umask(umaskBits);
    // Files first; a folder's bits come after its contents, since a folder
    // without write permission would refuse them.
    for (size_t i = 0; file != nullptr && i < entries.size(); ++i) {
        unsigned mode = 0;
        if (runs.outcomes[i] != EntryOutcome::Done || entries[i].folder || !entries[i].unixHost) continue;
        HeaderReader* headers = headerFile(i);
        if (headers != nullptr && ReadUnixMode(*headers, entries[i].headerPos, &mode))
            SetMode(PathFromAnsi(ToNativeForm(runs.outputs[i])), mode, umaskBits);
    }
#endif
    // Deepest folders last in the list come first: a folder's stamp is set
    // after everything below it.
    for (size_t i = entries.size(); i-- > 0;) {
        if (runs.outcomes[i] != EntryOutcome::Done || !entries[i].folder || runs.outputs[i].empty()) continue;
        const std::string path = PathFromAnsi(ToNativeForm(runs.outputs[i]));
        SetFolderStamp(path, entries[i].dosStamp);
#ifndef _WIN32
        unsigned mode = 0;
        HeaderReader* headers = file != nullptr && entries[i].unixHost ? headerFile(i) : nullptr;
        if (headers != nullptr && ReadUnixMode(*headers, entries[i].headerPos, &mode)) SetMode(path, mode, umaskBits);
#endif
    }
}

}  // namespace arjx
