#include "format/stored_name.h"

#include <cstring>

#include "format/arj_format.h"
#include "platform/code_page.h"
#include "platform/paths.h"

namespace arj {

namespace {

bool HasUncPrefix(const char* name) { return name[0] == '\\' && name[1] == '\\'; }

// Length of the "\\server\share" in front of a name that has one: up to the
// backslash behind the share, or the whole name when there is none.
size_t UncPrefixLength(const char* name) {
    const char* first = std::strchr(name + 2, '\\');
    const char* from = name + 2;
    if (first != nullptr) {
        const char* second = std::strchr(first + 1, '\\');
        from = second != nullptr ? second : first + std::strlen(first);
    }
    return static_cast<size_t>(from - name);
}

// The network prefix with the backslash after it, or else one leading
// backslash.
size_t RootLength(const char* name) {
    if (HasUncPrefix(name)) {
        size_t start = UncPrefixLength(name);
        if (name[start] == '\\') ++start;
        return start;
    }
    return name[0] == '\\' ? 1 : 0;
}

// A drive, then one parent level: each the two characters and the one after
// them, or what is left of the name when it is shorter.
size_t DriveAndParentLength(const char* name) {
    size_t start = 0;
    const auto dropThree = [&] {
        const size_t left = std::strlen(name + start);
        start += left < 3 ? left : 3;
    };
    if (name[start] != '\0' && name[start + 1] == ':') dropThree();
    if (name[start] == '.' && name[start + 1] == '.') dropThree();
    return start;
}

// dst := basePath "\" name, or name alone when basePath is empty.
void PrefixBasePath(const char* name, const char* basePath, char* dst) {
    if (basePath[0] == '\0') {
        CopyString(dst, name, StoredNameSize);
        return;
    }
    size_t length = CopyString(dst, basePath, StoredNameSize);
    length += CopyString(dst + length, "\\", StoredNameSize - length);
    CopyString(dst + length, name, StoredNameSize - length);
}

// dst := the name and extension of path; an extension that is only a dot is
// dropped.
void KeepNameAndExtension(const char* path, char* dst) {
    PathParts parts;
    SplitPath(path, &parts);
    const size_t length = CopyString(dst, parts.Name, StoredNameSize);
    if (std::strcmp(parts.Ext, ".") != 0) CopyString(dst + length, parts.Ext, StoredNameSize - length);
}

}  // namespace

void StripUncPrefix(const char* source, char* dst) {
    if (!HasUncPrefix(source)) {
        if (dst != source) CopyString(dst, source, PathBufferSize);
        return;
    }
    const char* from = source + UncPrefixLength(source);
    std::memmove(dst, from, std::strlen(from) + 1);
}

size_t NormalisedStart(const char* name) {
    const size_t root = RootLength(name);
    return root + DriveAndParentLength(name + root);
}

void NormaliseName(char* name) {
    const size_t start = NormalisedStart(name);
    if (start != 0) std::memmove(name, name + start, std::strlen(name + start) + 1);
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

void MakeStoredName(const char* name, const char* basePath, int32_t pathMode, char* dst, uint8_t* hostSystem) {
    char work[StoredNameSize];
    CopyString(work, name, sizeof work);
    // Behind a network prefix the name is kept as it is: no drive or parent
    // level is looked for there.
    const size_t root = RootLength(work);
    const char* kept = work + root + (HasUncPrefix(work) ? 0 : DriveAndParentLength(work + root));

    char prefixed[StoredNameSize];
    PrefixBasePath(kept, basePath, prefixed);
    if (pathMode == 0)
        KeepNameAndExtension(prefixed, dst);
    else
        CopyString(dst, prefixed, StoredNameSize);

    ToOemCodePage(dst, dst);
    *hostSystem = IsShortName(dst);
    for (char* c = dst; *c; ++c)
        if (*c == '\\') *c = '/';
}

uint16_t FilespecPosition(const char* storedName) {
    // A directory's final slash closes its last component, not a folder.
    size_t end = std::strlen(storedName);
    if (end > 0 && storedName[end - 1] == '/') --end;
    while (end > 0 && storedName[end - 1] != '/') --end;
    return static_cast<uint16_t>(end);
}

}  // namespace arj
