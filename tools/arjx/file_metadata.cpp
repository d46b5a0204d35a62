#include "file_metadata.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "format/arj_format.h"
#include "format/header_reader.h"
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
    const mode_t umaskBits = umask(0);
    umask(umaskBits);
    // Files first; a folder's bits come after its contents, since a folder
    // without write permission would refuse them.
    for (size_t i = 0; file != nullptr && i < entries.size(); ++i) {
        unsigned mode = 0;
        if (runs.outcomes[i] != EntryOutcome::Done || entries[i].folder || !entries[i].unixHost) continue;
        if (ReadUnixMode(*file, entries[i].headerPos, &mode))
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
        if (file != nullptr && entries[i].unixHost && ReadUnixMode(*file, entries[i].headerPos, &mode))
            SetMode(path, mode, umaskBits);
#endif
    }
}

}  // namespace arjx
