// Output paths for extraction.  A stored name comes from the archive and is
// not trusted: it is reduced to plain components below the output directory
// before anything is joined, and again after the base path is removed,
// since removing the base path and the character after it can turn a
// harmless component ("a..." with base path "a") into "..", or bring a
// device name to the front.
//
// Every component is made one the system can hold as a file name, so that
// no entry ends a run because its name cannot be created.  On Windows that
// takes the Windows rule (characters mapped, trailing dots and spaces
// dropped, device names guarded); on posix a name keeps every character the
// file system can hold, which is all of them but the separators and the
// zero byte, so a stored "a:b" or "x." extracts as itself there.
#include "extract/output_path.h"

#include <cstdint>
#include <cstring>

#include "platform/crc32.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/output_folder.h"
#include "platform/paths.h"

namespace arj {

namespace {

#ifdef _WIN32
constexpr bool WindowsNames = true;
#else
constexpr bool WindowsNames = false;
#endif

// The name while it is reduced: device names may each gain a character, so
// it can grow past a path before the final length check refuses it.
constexpr size_t NameWorkSize = 2 * PathBufferSize;

// Characters Windows refuses in a file name (the separators aside).  A
// posix file system refuses none but '/' and the zero byte; there control
// characters are kept too, as the name the archive holds.
bool IsForbiddenInName(char c) {
    const uint8_t byte = static_cast<uint8_t>(c);
    return byte < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// A component that Windows opens as a device instead of a file: a reserved
// name in any case, alone or with any extension (spaces before the
// extension make no difference).  Windows counts the superscript digits 1,
// 2 and 3 as digits of COM and LPT names.
bool IsDeviceName(const char* begin, const char* end) {
    const char* stop = begin;
    while (stop != end && *stop != '.') ++stop;
    while (stop != begin && stop[-1] == ' ') --stop;
    const size_t length = static_cast<size_t>(stop - begin);
    if (length < 3 || length > 7) return false;
    char upper[8];
    for (size_t i = 0; i < length; ++i) {
        const char c = begin[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[length] = 0;
    static const char* const kReserved[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* reserved : kReserved)
        if (std::strcmp(upper, reserved) == 0) return true;
    if (length != 4 || (std::memcmp(upper, "COM", 3) != 0 && std::memcmp(upper, "LPT", 3) != 0)) return false;
    const uint8_t digit = static_cast<uint8_t>(upper[3]);
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// Rewrites the backslash-separated name (NameWorkSize bytes) in place,
// keeping only plain components the system can create.  On Windows trailing
// dots and spaces go (Windows would drop them, and "." and ".." would name
// the directory itself or a parent) and a device name gets a '_' in front;
// on posix a component keeps its dots and spaces and only "." and ".." go.
// Then empty components go (so does every leading separator).  A trailing
// backslash stays when anything remains.
void KeepPlainComponents(char* name) {
    char source[NameWorkSize];
    CopyString(source, name, sizeof(source));
    const size_t length = std::strlen(source);
    const bool trailing = length > 0 && source[length - 1] == '\\';
    char* out = name;
    const char* p = source;
    while (*p != 0) {
        const char* begin = p;
        while (*p != 0 && *p != '\\') ++p;
        const char* end = p;
        if (*p == '\\') ++p;
        if (WindowsNames) {
            while (end != begin && (end[-1] == '.' || end[-1] == ' ')) --end;
        } else if ((end - begin == 1 && begin[0] == '.') || (end - begin == 2 && begin[0] == '.' && begin[1] == '.')) {
            continue;
        }
        if (begin == end) continue;
        if (out != name) *out++ = '\\';
        if (WindowsNames && IsDeviceName(begin, end)) *out++ = '_';
        std::memcpy(out, begin, static_cast<size_t>(end - begin));
        out += end - begin;
    }
    if (trailing && out != name) *out++ = '\\';
    *out = 0;
}

}  // namespace

char* BuildOutputPath(const char* storedName, const char* outputDir, const char* basePath, int32_t pathMode,
                      char* dst) {
    dst[0] = 0;
    char name[NameWorkSize];
    if (std::strlen(storedName) > MaxPathLength) return dst;  // refused
    CopyString(name, storedName, sizeof(name));
    SlashesToBackslashes(name);
    for (char* p = name; WindowsNames && *p != 0; ++p) {
        if (IsForbiddenInName(*p)) *p = '_';
    }

    if (pathMode == 0) {
        // The last component alone: all directories go.
        const char* last = std::strrchr(name, '\\');
        if (last != nullptr) std::memmove(name, last + 1, std::strlen(last + 1) + 1);
    }
    KeepPlainComponents(name);

    size_t baseLength = std::strlen(basePath);
    if (pathMode == 1 && baseLength > 0 && std::strncmp(name, basePath, baseLength) == 0) {
        // The base path and the separator after it go; nothing is left of a
        // name that is just the base path.
        const char* rest = name[baseLength] == 0 ? name + baseLength : name + baseLength + 1;
        std::memmove(name, rest, std::strlen(rest) + 1);
        KeepPlainComponents(name);
    }

    size_t dirLength = std::strlen(outputDir);
    size_t nameLength = std::strlen(name);
    if (dirLength + nameLength > MaxPathLength) return dst;  // refused: would not fit
    std::memcpy(dst, outputDir, dirLength);
    std::memcpy(dst + dirLength, name, nameLength + 1);
    return dst;
}

bool HasLinkBelow(const char* path, size_t directoryLength) {
    const size_t length = std::strlen(path);
    char prefix[PathBufferSize];
    for (size_t end = directoryLength; end <= length && end < sizeof prefix; ++end) {
        if (path[end] != '\\' && path[end] != 0) continue;
        if (end == 0 || path[end - 1] == '\\') continue;  // no component ends here
        std::memcpy(prefix, path, end);
        prefix[end] = 0;
        if (IsLinkPath(prefix)) return true;
    }
    return false;
}

namespace {

// The deepest folder of the last path FindLinkBelow looked along whose
// components below the output directory it saw to be folders (not links):
// the first CheckedLength characters of CheckedPath, ending before a
// backslash; 0 when none.  OutputFolderSeen: the output directory exists.
char CheckedPath[PathBufferSize];
size_t CheckedLength = 0;
size_t CheckedBase = 0;  // the directoryLength it was found with
bool OutputFolderSeen = false;

}  // namespace

void ForgetCheckedFolders() {
    CheckedLength = 0;
    OutputFolderSeen = false;
}

bool FindLinkBelow(const char* path, size_t directoryLength, OutputPathCheck* check) {
    *check = NothingKnown;
    const size_t length = std::strlen(path);
    // Where the components to look at start: behind the checked folder when
    // the path lies inside it.
    size_t folderEnd = directoryLength;  // end of the components seen as folders so far
    if (CheckedLength > 0 && CheckedBase == directoryLength && length > CheckedLength &&
        path[CheckedLength] == '\\' && std::memcmp(path, CheckedPath, CheckedLength) == 0)
        folderEnd = CheckedLength;
    bool folderExists = folderEnd > directoryLength || OutputFolderSeen;
    bool allFolders = true;
    NameKind last = NameKind::Other;
    // The folder of the path: up to its last backslash (a directory entry's
    // own trailing one aside).
    size_t nameEnd = length;
    if (nameEnd > 0 && path[nameEnd - 1] == '\\') --nameEnd;
    size_t folder = nameEnd;
    while (folder > 0 && path[folder - 1] != '\\') --folder;
    folder = folder > 0 ? folder - 1 : 0;
    char prefix[PathBufferSize];
    for (size_t end = folderEnd > directoryLength ? folderEnd + 1 : directoryLength;
         end <= length && end < sizeof prefix; ++end) {
        if (path[end] != '\\' && path[end] != 0) continue;
        if (end == 0 || path[end - 1] == '\\') continue;  // no component ends here
        std::memcpy(prefix, path, end);
        prefix[end] = 0;
        uint64_t device, index;
        last = KindOfName(prefix, &device, &index);
        if (last == NameKind::Link) {
            *check = NothingKnown;
            return true;
        }
        if (end == folder && last == NameKind::Folder) check->Folder = {true, device, index};
        // Below a missing name nothing exists, so no link either.
        if (last == NameKind::Missing) break;
        folderExists = true;  // something lies in it
        if (last != NameKind::Folder) allFolders = false;
        if (allFolders) folderEnd = end;
    }
    if (folderEnd > directoryLength) {
        CopyString(CheckedPath, path, sizeof CheckedPath);
        CheckedLength = folderEnd;
        CheckedBase = directoryLength;
    }
    if (folderExists) OutputFolderSeen = true;
    // A name right in the output directory: that directory, as the host
    // gave it with its final backslash, must exist.
    check->FolderKnown = folder > directoryLength ? folderEnd >= folder
                                                  : folder + 1 == directoryLength && OutputFolderSeen;
    check->NameFree = last == NameKind::Missing;
    check->NameIsFolder = last == NameKind::Folder && allFolders && folderEnd == nameEnd;
    return false;
}

namespace {

constexpr int32_t TempNameAttempts = 64;
constexpr size_t TempNameLength = 12;  // "HHHHHHHH.$XT"

// The folder of the last file made, and the output directory's length it
// was opened with.
OutputFolder KeptFolder;
size_t KeptBase = 0;

// The temporary name of attempt for the file name: the same for the same
// name in every run, so that the run after an interrupted one meets what
// that one left and can remove it.
void FormatTempName(const char* name, int32_t attempt, char* temp) {
    static const char Digits[] = "0123456789ABCDEF";
    uint32_t number = Crc32Of(name, std::strlen(name)) + static_cast<uint32_t>(attempt);
    for (int i = 7; i >= 0; --i, number >>= 4) temp[i] = Digits[number & 15];
    CopyString(temp + 8, ".$XT", 8);
}

}  // namespace

FolderOpening OpenKeptFolder(const char* path, size_t baseLength, bool create, const SeenFolder& seen,
                             OutputFolder** folder) {
    *folder = nullptr;
    // The look along the path, when it saw the folder, tells whether the
    // kept one is still there; otherwise it is looked at.
    const bool kept = KeptFolder.Handle != -1 && KeptBase == baseLength && std::strcmp(KeptFolder.Path, path) == 0 &&
                      (seen.Known ? FolderIsOne(KeptFolder, seen) : FolderStillAt(KeptFolder, path));
    if (!kept) {
        // Moved to the new folder, from the folders the two share (posix).
        if (KeptBase != baseLength) CloseOutputFolder(&KeptFolder);
        KeptBase = baseLength;
        const FolderOpening opening = OpenOutputFolder(path, baseLength, create, &KeptFolder, seen);
        if (opening != FolderOpening::Opened) return opening;
    }
    *folder = &KeptFolder;
    return FolderOpening::Opened;
}

namespace {

}  // namespace

FileHandle CreateTemporaryFile(const OutputFolder& folder, const char* name, char* temp, uint32_t* createdAttributes) {
    for (int32_t attempt = 0; attempt < TempNameAttempts; ++attempt) {
        FormatTempName(name, attempt, temp);
        FileHandle handle = CreateFileInFolder(folder, temp, createdAttributes);
        if (handle == InvalidHandle) {
            uint32_t attributes;
            if (KindInFolder(folder, temp, &attributes) == NameKind::Missing) break;  // not a taken name
            if (RemoveAbandonedFile(folder, temp)) handle = CreateFileInFolder(folder, temp, createdAttributes);
        }
        if (handle != InvalidHandle) {
            // A file the mark could not be put on is never taken for an
            // abandoned one: left by a stopped run, it stays.
            MarkUnfinished(handle, temp);
            return handle;
        }
    }
    temp[0] = 0;
    return InvalidHandle;
}

bool TemporaryNameFits(const OutputFolder& folder) { return std::strlen(folder.Path) + TempNameLength <= MaxPathLength; }

OutputCreation CreateOutputFile(FileHandle* handleOut, const char* path, size_t baseLength,
                                const OutputPathCheck& check, OutputTarget* target, const PreparedOutput* prepared,
                                bool* adopted) {
    *handleOut = InvalidHandle;
    if (adopted != nullptr) *adopted = false;
    target->TempName[0] = 0;
    target->Name[0] = 0;
    target->Replaces = false;
    target->CreatedAttributes = InvalidAttributes;
    PathParts parts;
    SplitPath(path, &parts);
    char directory[PathBufferSize];
    size_t driveLength = CopyString(directory, parts.Drive, sizeof(directory));
    CopyString(directory + driveLength, parts.Dir, sizeof(directory) - driveLength);
    const size_t nameLength = CopyString(target->Name, parts.Name, sizeof target->Name);
    CopyString(target->Name + nameLength, parts.Ext, sizeof target->Name - nameLength);
    if (directory[0] == 0 || target->Name[0] == 0) return OutputCreation::Failed;
    fault::RunHook(fault::HookPoint::OutputPathChecked);
    const FolderOpening opening = OpenKeptFolder(directory, baseLength, true, check.Folder, &target->Folder);
    if (opening != FolderOpening::Opened)
        return opening == FolderOpening::LinkMet ? OutputCreation::LinkMet : OutputCreation::Failed;
    // The folders it made are trusted only once a look has seen them.
    if (!check.FolderKnown) OutputFolderSeen = true;
    fault::RunHook(fault::HookPoint::OutputFolderOpened);
    // What has the name already is replaced by a rename once the new file is
    // complete, never opened or deleted through its name: a file that shares
    // its content with another name keeps it there, and a link is replaced
    // itself, not what it names.
    bool nameFree = check.FolderKnown && check.NameFree;
    if (!nameFree) {
        uint32_t attributes;
        const NameKind kind = KindInFolder(*target->Folder, target->Name, &attributes);
        nameFree = kind == NameKind::Missing;
        if (kind == NameKind::Folder) return OutputCreation::Failed;  // no file can replace it
        if (kind == NameKind::Other && check.ResetExisting && attributes != InvalidAttributes) {
            SetAttributesInFolder(*target->Folder, target->Name, AttrArchive, attributes);
            attributes = AttrArchive;
        }
        // A read-only file cannot be replaced (the rename would be refused):
        // the entry fails now, before anything of it is decoded.
        if (kind == NameKind::Other && attributes != InvalidAttributes && (attributes & AttrReadOnly) != 0)
            return OutputCreation::Failed;
        target->Replaces = kind != NameKind::Missing;
    }
    // The file prepared ahead stands for the new one when it lies in this
    // very folder for this free name: what this run would write is there.
    if (prepared != nullptr && nameFree && std::strcmp(prepared->Name, target->Name) == 0 &&
        SameOutputFolder(*target->Folder, *prepared->Folder)) {
        CopyString(target->TempName, prepared->TempName, sizeof target->TempName);
        target->CreatedAttributes = prepared->CreatedAttributes;
        *handleOut = prepared->File;
        *adopted = true;
        return OutputCreation::Created;
    }
    if (!TemporaryNameFits(*target->Folder)) {
        // No temporary name fits beside it: a free name is made as it is.
        if (target->Replaces) return OutputCreation::Failed;
        *handleOut = CreateFileInFolder(*target->Folder, target->Name, &target->CreatedAttributes);
    } else {
        *handleOut = CreateTemporaryFile(*target->Folder, target->Name, target->TempName, &target->CreatedAttributes);
    }
    return *handleOut != InvalidHandle ? OutputCreation::Created : OutputCreation::Failed;
}

int PlaceOutputFile(OutputTarget* target) {
    if (target->TempName[0] == 0) return 1;
    if (RenameInFolder(*target->Folder, target->TempName, target->Name, target->Replaces)) return 1;
    DeleteInFolder(*target->Folder, target->TempName);
    return 0;
}

void DeleteOutputFile(OutputTarget* target) {
    DeleteInFolder(*target->Folder, target->TempName[0] != 0 ? target->TempName : target->Name);
}

void ReleaseOutputTarget(OutputTarget* target) {
    target->Folder = nullptr;
    ReleaseKeptFolder();
}

void ReleaseKeptFolder() {
#ifdef _WIN32
    CloseKeptFolder();  // a held folder would keep the host's code from moving it
#endif
}

void CloseKeptFolder() { CloseOutputFolder(&KeptFolder); }

}  // namespace arj
