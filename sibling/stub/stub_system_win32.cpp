// The self-extracting program's system services on Windows: kernel32 alone,
// without the C runtime.  The process enters at StubEntry, which splits the
// command line and ends the process with StubMain's result.
//
// File names go through the ANSI services set to the OEM code page: the
// engine stores the names of Windows entries in the OEM code page, so the
// bytes of a stored name reach the file system as the characters they were,
// and the console shows them in its own (OEM) code page too.  The paths of
// what is extracted go to the wide services instead, converted from the DOS
// code page the block records (SysUseCodePage), so that a program made with
// another page than the system's still writes the names it holds.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "stub_system.h"
#include "stub_text.h"

#include "platform/dos_time.h"
#include "platform/win32/zone_time_win32.h"

namespace arj {

const char SysSeparator = '\\';

namespace {

HANDLE HandleOf(SysFile file) { return reinterpret_cast<HANDLE>(file); }

void WriteText(DWORD which, const char* text) {
    DWORD length = 0;
    while (text[length] != 0) ++length;
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text, length, &written, nullptr);
}

// The code page of the names the program writes: the system's OEM page
// unless the block records another.
UINT NamePage = CP_OEMCP;

// A path for one wide call: converted from NamePage; "" when it does not fit.
class WideName {
public:
    explicit WideName(const char* path) {
        const int units = MultiByteToWideChar(NamePage, 0, path, -1, units_, Capacity);
        if (units <= 0) units_[0] = 0;
    }
    operator const wchar_t*() const { return units_; }

private:
    static constexpr int Capacity = 1024;
    wchar_t units_[Capacity];
};

}  // namespace

SysFile SysOpenRead(const char* path, bool* notRegular) {
    *notRegular = false;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return NoSysFile;
    if (GetFileType(h) != FILE_TYPE_DISK) {  // a pipe, a console or another device
        *notRegular = true;
        CloseHandle(h);
        return NoSysFile;
    }
    return reinterpret_cast<SysFile>(h);
}

int32_t SysRead(SysFile file, void* buffer, int32_t count) {
    DWORD got = 0;
    if (!ReadFile(HandleOf(file), buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
    return static_cast<int32_t>(got);
}

int32_t SysWrite(SysFile file, const void* data, int32_t count) {
    DWORD written = 0;
    if (!WriteFile(HandleOf(file), data, static_cast<DWORD>(count), &written, nullptr)) return -1;
    return static_cast<int32_t>(written);
}

bool SysSeek(SysFile file, uint32_t position) {
    LONG high = 0;
    return SetFilePointer(HandleOf(file), static_cast<LONG>(position), &high, FILE_BEGIN) !=
               INVALID_SET_FILE_POINTER ||
           GetLastError() == NO_ERROR;
}

int64_t SysFileSize(SysFile file) {
    DWORD high = 0;
    const DWORD low = GetFileSize(HandleOf(file), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

bool SysClose(SysFile file) { return CloseHandle(HandleOf(file)) != 0; }

SysPathKind SysKindOf(const char* path) {
    const DWORD attributes = GetFileAttributesW(WideName(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return SysMissing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? SysIsDirectory : SysIsFile;
}

bool SysMakeDirectory(const char* path) {
    return CreateDirectoryW(WideName(path), nullptr) || SysKindOf(path) == SysIsDirectory;
}

namespace {

// What a name is, without following a link there: any reparse point is
// one (a symbolic link, a junction, a mount point).
SysNameKind KindOfName(const char* path) {
    const DWORD attributes = GetFileAttributesW(WideName(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SysNameMissing : SysNameFile;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return SysNameLink;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? SysNameFolder : SysNameFile;
}

// Makes the folder at path when it is missing, then opens it without
// following a reparse point and keeps it open without delete sharing: no
// other program can rename, remove or replace it until SysCloseOutput.  The
// name is looked at again once it is open, since Wine follows its own links
// when it opens them and reports them by name only.
SysOutcome HoldFolder(const char* path, SysOutput* out) {
    SysNameKind kind = KindOfName(path);
    if (kind == SysNameMissing) {
        CreateDirectoryW(WideName(path), nullptr);
        kind = KindOfName(path);
    }
    if (kind != SysNameFolder) return kind == SysNameLink ? SysLinkInPath : SysNotMade;
    HANDLE h = CreateFileW(WideName(path), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return SysNotMade;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD attributes = 0;
    if (GetFileInformationByHandle(h, &info)) attributes = info.dwFileAttributes;
    kind = KindOfName(path);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        kind != SysNameFolder) {
        CloseHandle(h);
        return kind == SysNameLink || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? SysLinkInPath : SysNotMade;
    }
    if (out->HeldCount < SysMaxHeldFolders)
        out->Held[out->HeldCount++] = reinterpret_cast<SysFile>(h);
    else
        CloseHandle(h);
    return SysDone;
}

uint32_t NextTempNumber = 0;

}  // namespace

SysOutcome SysOpenOutput(const char* root, const char* relative, bool wholePath, SysOutput* out) {
    out->Folder = NoSysFile;
    out->HeldCount = 0;
    out->Temp[0] = 0;
    char* name = out->Name;
    size_t relativeLength = 0;
    while (relative[relativeLength] != 0) ++relativeLength;
    if (!JoinPath(root, relative, name, sizeof out->Name)) return SysNotMade;
    size_t length = 0;
    while (name[length] != 0) ++length;
    const size_t base = length - relativeLength;  // where the components below root begin
    while (length > base && name[length - 1] == '\\') name[--length] = 0;  // a folder entry's own separator
    if (length == base) return wholePath ? SysDone : SysNotMade;
    char prefix[SysOutputPathSize];
    for (size_t end = base + 1; end <= length; ++end) {
        if (end < length && name[end] != '\\') continue;
        if (name[end - 1] == '\\') continue;  // no component ends here
        if (end == length && !wholePath) break;  // the file's own name
        for (size_t i = 0; i < end; ++i) prefix[i] = name[i];
        prefix[end] = 0;
        const SysOutcome held = HoldFolder(prefix, out);
        if (held != SysDone) return held;
    }
    return SysDone;
}

SysNameKind SysKindOfOutput(const SysOutput* out) { return KindOfName(out->Name); }

SysFile SysCreateOutput(SysOutput* out) {
    // Eight digits and ".$XT" in the name's folder, as the engine names the
    // file it makes beside one it replaces; numbered from the process, so
    // that two runs in one folder take different names.
    size_t folder = 0;
    for (size_t i = 0; out->Name[i] != 0; ++i)
        if (out->Name[i] == '\\' || out->Name[i] == ':') folder = i + 1;
    if (folder + 13 > sizeof out->Temp) return NoSysFile;
    for (size_t i = 0; i < folder; ++i) out->Temp[i] = out->Name[i];
    if (NextTempNumber == 0) NextTempNumber = static_cast<uint32_t>(GetCurrentProcessId()) * 64u;
    char* digits = out->Temp + folder;
    for (int attempt = 0; attempt < 64; ++attempt) {
        uint32_t number = NextTempNumber++ % 100000000u;
        for (int i = 7; i >= 0; --i, number /= 10) digits[i] = static_cast<char>('0' + number % 10);
        const char suffix[] = ".$XT";
        for (int i = 0; i < 5; ++i) digits[8 + i] = suffix[i];
        HANDLE h = CreateFileW(WideName(out->Temp), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_ARCHIVE, nullptr);
        if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<SysFile>(h);
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    out->Temp[0] = 0;
    return NoSysFile;
}

bool SysPlaceOutput(SysOutput* out, SysFile file, uint32_t attributes, bool replacing) {
    bool placed = SysClose(file);
    if (placed) SetFileAttributesW(WideName(out->Temp), attributes);
    if (placed && replacing) {
        // A read-only file refuses a rename over it: the one the user lets
        // be replaced is made writable first.
        const DWORD old = GetFileAttributesW(WideName(out->Name));
        if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0 &&
            (old & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            SetFileAttributesW(WideName(out->Name), old & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    placed = placed && MoveFileExW(WideName(out->Temp), WideName(out->Name), replacing ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!placed) {
        SetFileAttributesW(WideName(out->Temp), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(WideName(out->Temp));
    }
    out->Temp[0] = 0;
    return placed;
}

void SysDiscardOutput(SysOutput* out, SysFile file) {
    if (file != NoSysFile) SysClose(file);
    if (out->Temp[0] != 0) DeleteFileW(WideName(out->Temp));
    out->Temp[0] = 0;
}

void SysSetOutputFolderAttributes(SysOutput* out, uint32_t attributes) {
    SetFileAttributesW(WideName(out->Name), attributes);
}

void SysCloseOutput(SysOutput* out) {
    for (int32_t i = 0; i < out->HeldCount; ++i) CloseHandle(HandleOf(out->Held[i]));
    out->HeldCount = 0;
}

void SysSetDosStamp(SysFile file, uint32_t stamp) {
    CivilTime civil;
    if (!DosStampToCivil(stamp, &civil)) return;
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp), &local)) return;
    if (!UtcFromLocal(local, &utc)) return;
    SetFileTime(HandleOf(file), nullptr, nullptr, &utc);
}

void SysSetUnixTime(SysFile file, uint32_t seconds) {
    // 100 ns ticks from 1601 to 1970.
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    FILETIME utc;
    utc.dwLowDateTime = static_cast<DWORD>(ticks);
    utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SetFileTime(HandleOf(file), nullptr, nullptr, &utc);
}

uint32_t SysDosStampOfUnixTime(uint32_t seconds) {
    // 100 ns ticks from 1601 to 1970.
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    FILETIME utc, local;
    utc.dwLowDateTime = static_cast<DWORD>(ticks);
    utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    WORD date = 0, time = 0;
    if (!LocalFromUtc(utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return StampBefore1980;
    const uint32_t stamp = static_cast<uint32_t>(date) << 16 | time;
    return stamp < StampBefore1980 ? StampBefore1980 : stamp;
}

bool SysOwnPath(char* path, size_t size) {
    const DWORD length = GetModuleFileNameA(nullptr, path, static_cast<DWORD>(size));
    return length > 0 && length < size;
}

void SysPrint(const char* text) { WriteText(STD_OUTPUT_HANDLE, text); }
void SysPrintError(const char* text) { WriteText(STD_ERROR_HANDLE, text); }

int32_t SysReadLine(char* line, int32_t size) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    int32_t length = 0;
    bool any = false;
    for (;;) {
        char c;
        DWORD got = 0;
        if (!ReadFile(input, &c, 1, &got, nullptr) || got == 0) break;
        any = true;
        if (c == '\n') break;
        if (c != '\r' && length + 1 < size) line[length++] = c;
    }
    line[length] = 0;
    return any ? length : -1;
}

void SysUseCodePage(uint32_t oemPage) {
    if (oemPage != 0 && IsValidCodePage(oemPage)) NamePage = oemPage;
}

void SysNameFromArchive(const char* stored, bool /*unixHost*/, char* out, size_t size) {
    size_t i = 0;
    for (; stored[i] != 0 && i + 1 < size; ++i) out[i] = stored[i];
    out[i] = 0;
}

bool SysNativeName(const char* name, bool /*unixHost*/, char* out, size_t size) {
    size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i + 1 >= size) return false;
        out[i] = name[i];
    }
    out[i] = 0;
    return true;
}

}  // namespace arj

namespace {

// Splits the command line as the C runtime does for plain arguments: spaces
// separate, double quotes group, a backslash before a quote escapes it.
int SplitCommandLine(char* text, char** argv, int most) {
    int argc = 0;
    char* in = text;
    while (*in != 0 && argc < most) {
        while (*in == ' ' || *in == '\t') ++in;
        if (*in == 0) break;
        char* out = in;
        argv[argc++] = out;
        bool quoted = false;
        while (*in != 0 && (quoted || (*in != ' ' && *in != '\t'))) {
            if (in[0] == '\\' && in[1] == '"') {
                *out++ = '"';
                in += 2;
            } else if (*in == '"') {
                quoted = !quoted;
                ++in;
            } else {
                *out++ = *in++;
            }
        }
        const bool more = *in != 0;
        *out = 0;
        if (more) ++in;
    }
    return argc;
}

char CommandLine[32768];

}  // namespace

extern "C" void StubEntry(void) {
    SetFileApisToOEM();
    const char* given = GetCommandLineA();
    size_t length = 0;
    while (given[length] != 0 && length + 1 < sizeof CommandLine) {
        CommandLine[length] = given[length];
        ++length;
    }
    CommandLine[length] = 0;
    char* argv[64];
    const int argc = SplitCommandLine(CommandLine, argv, 63);
    argv[argc] = nullptr;
    ExitProcess(static_cast<UINT>(arj::StubMain(argc, argv)));
}
