#include "wildcards.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "paths.h"
#include "session.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

namespace arjx {

namespace {

char Folded(char c, bool ignoreCase) { return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The plain rule: '*' any run (also none), '?' exactly one character.
bool Glob(const std::string& name, const std::string& pattern, bool ignoreCase) {
    size_t n = 0, p = 0, starAt = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Folded(pattern[p], ignoreCase) == Folded(name[n], ignoreCase))) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Names directly inside folder ("" the current one); empty when it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    const std::string at = folder.empty() ? std::string(".") : folder;
#ifdef _WIN32
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((at + "\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
#else
    if (DIR* dir = opendir(at.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
#endif
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool MatchesPattern(const std::string& name, const std::string& pattern, bool ignoreCase) {
    if (Glob(name, pattern, ignoreCase)) return true;
    // "X.*" also takes the names X takes that have no extension: "*.*" is
    // every name.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return Glob(name, pattern.substr(0, pattern.size() - 2), ignoreCase);
    return false;
}

bool MaskSelects(const std::string& mask, const std::string& storedName) {
    size_t cut = mask.size();
    while (cut > 0 && !IsSeparator(mask[cut - 1])) --cut;
    const std::string maskFolder = mask.substr(0, cut), pattern = mask.substr(cut);
    size_t nameCut = storedName.size();
    while (nameCut > 0 && !IsSeparator(storedName[nameCut - 1])) --nameCut;
    const std::string folder = storedName.substr(0, nameCut), name = storedName.substr(nameCut);
    // The folders compare as the engine compares them: without regard to case.
    const bool below = !pattern.empty() && pattern[0] == '*';
    if (below ? folder.size() < maskFolder.size() : folder.size() != maskFolder.size()) return false;
    for (size_t i = 0; i < maskFolder.size(); ++i) {
        const char a = Folded(maskFolder[i], true), b = Folded(folder[i], true);
        if (a != b && !(IsSeparator(a) && IsSeparator(b))) return false;
    }
    return MatchesPattern(name, pattern, true);
}

std::vector<std::string> ExpandPath(const std::string& nativePath) {
    // The root ("/", "C:\") stays as it is; the parts after it are matched.
    size_t start = 0;
#ifdef _WIN32
    if (nativePath.size() >= 2 && nativePath[1] == ':') start = 2;
#endif
    while (start < nativePath.size() && IsSeparator(nativePath[start])) ++start;
    std::vector<std::string> found = {nativePath.substr(0, start)};
    size_t at = start;
    while (at < nativePath.size()) {
        size_t end = at;
        while (end < nativePath.size() && !IsSeparator(nativePath[end])) ++end;
        const std::string part = nativePath.substr(at, end - at);
        at = end;
        while (at < nativePath.size() && IsSeparator(nativePath[at])) ++at;
        if (part.empty()) continue;
        const bool last = at >= nativePath.size();
        std::vector<std::string> next;
        for (const std::string& base : found) {
            const std::string prefix =
                base.empty() || IsSeparator(base.back()) || base.back() == ':' ? base : base + kNativeSeparator;
            if (!HasWildcard(part)) {
                next.push_back(prefix + part);
                continue;
            }
            for (const std::string& name : NamesIn(base)) {
                // As the shell does, a wildcard takes a hidden name only when
                // the part begins with a dot itself.
                if (name[0] == '.' && part[0] != '.') continue;
#ifdef _WIN32
                const bool ignoreCase = true;
#else
                const bool ignoreCase = false;
#endif
                if (!MatchesPattern(name, part, ignoreCase)) continue;
                const std::string path = prefix + name;
                if (last || KindOf(path) == PathKind::Directory) next.push_back(path);
            }
        }
        found.swap(next);
    }
    std::vector<std::string> existing;
    for (const std::string& path : found)
        if (KindOf(path) != PathKind::Missing) existing.push_back(path);
    return existing;
}

bool SelectByMasks(const EngineApi& api, const std::vector<std::string>& nativeMasks, const std::string& archive,
                   MaskList* masks) {
    // "*.*" and "*" select every entry as the engine's "*.*" does (and no
    // mask at all); masks without wildcards mean the same to both.
    bool wildcards = false, selectsAll = false;
    for (const std::string& mask : nativeMasks) {
        wildcards = wildcards || HasWildcard(mask);
        selectsAll = selectsAll || mask == "*" || mask == "*.*";
    }
    if (selectsAll) return BuildMaskList(std::vector<std::string>(), masks);
    if (!wildcards) return BuildMaskList(nativeMasks, masks);

    std::vector<std::string> engineMasks;
    for (const std::string& mask : nativeMasks) engineMasks.push_back(ToEngineForm(mask));
    // Every entry of every chapter: an empty mask list selects them all.
    api.SetChapterArc(ARJ_CHAPTER_ALL, 0);
    const FileMaskList everything = {nullptr, nullptr};
    ArcFileList entries;
    api.InitArcFileList(&entries);
    api.SetArchiveStatus(StatusOk);
    api.BuildArcFileList(&entries, &everything);
    const uint32_t status = api.GetArchiveStatus();
    bool ok = status == StatusOk || status == StatusVolumeMissing || status == StatusArchiveDamaged ||
              status == StatusArchiveTruncated;
    std::set<std::string> taken;
    for (const ArcFileItem* item = entries.Head; ok && item != nullptr; item = item->Next) {
        if (item->Valid == 0 || item->ChapterLabel != 0) continue;
        std::string name(item->Name, strnlen(item->Name, sizeof item->Name));
        const bool folder = !name.empty() && name.back() == '\\';
        if (folder) name.pop_back();
        // A folder is also the folder its contents lie in: "docs/*.*" takes
        // docs itself with everything below it.
        bool selected = false;
        for (const std::string& mask : engineMasks)
            selected = selected || MaskSelects(mask, name) || (folder && MaskSelects(mask, name + "\\"));
        if (!selected || !taken.insert(name).second) continue;
        // A name longer than a mask holds is selected by none, as before.
        // A folder's header may keep its name with a final separator or
        // without one: both forms select it, and nothing else.
        if (name.size() <= 255 && !masks->Append(name)) ok = false;
        if (folder && name.size() < 255 && !masks->Append(name + "\\")) ok = false;
    }
    api.DoneArcFileList(&entries);
    api.SetChapterArc(ARJ_CHAPTER_CURRENT, 0);
    api.SetArchiveStatus(StatusOk);
    if (!ok) {
        ReportStatus(nullptr, archive, status != StatusOk ? status : static_cast<uint32_t>(StatusNoMemory));
        return false;
    }
    if (masks->Get()->Head == nullptr) masks->SetSelectsNothing();
    return true;
}

bool SelectSomeByMasks(const EngineApi& api, const std::vector<std::string>& nativeMasks, const std::string& archive,
                       MaskList* masks) {
    if (!SelectByMasks(api, nativeMasks, archive, masks)) return false;
    if (!masks->SelectsNothing()) return true;
    PrintError(nullptr, archive, "no entries match the masks given");
    return false;
}

}  // namespace arjx
