#include "file_walk.h"

#include <algorithm>
#include <set>

#include "paths.h"
#include "text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#endif

namespace arjx {

namespace {

// Names directly inside folder, sorted; false when it cannot be read.
bool ReadFolder(const std::string& folder, std::vector<std::string>* names) {
#ifdef _WIN32
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &data);
    // A search that matches nothing counts as an empty folder, not as a failure.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileA(search, &data));
    FindClose(search);
#else
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names->push_back(name);
    }
    closedir(dir);
#endif
    std::sort(names->begin(), names->end());
    return true;
}

// Adds no "." prefix and no second separator: "." and "a" give "a", "/" and "a" give "/a".
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".") return name;
    const char last = folder.back();
    return last == '/' || last == kNativeSeparator ? folder + name : folder + kNativeSeparator + name;
}

struct Walker {
    std::string skipSame;
    PathFacts skipFacts;  // skipSame looked at once, before the walk
    std::vector<TreeItem>* items;
    std::vector<std::string>* problems;
    std::vector<std::string>* notes;
    // Folders entered so far: a symbolic link to one of them (a cycle, or a
    // second way to the same folder) is not entered again.
    std::set<FolderIdentity> entered;
    // Symbolic links to folders, entered only once every real folder has
    // been: a real folder is stored under its own name, whichever name
    // comes first, and a link under its name only where it leads out of
    // what is added.
    std::vector<std::string> links;

    // Walks path; a symbolic link to a folder waits in links unless
    // takeLink (its turn has come).
    void Walk(const std::string& path, bool takeLink = false) {
        const PathFacts facts = LookAt(path);
        if (!skipSame.empty() && SameFile(path, facts, skipSame, skipFacts)) return;
        const PathKind kind = facts.kind;
        if (kind == PathKind::Directory && !takeLink && IsSymbolicLink(path)) {
            links.push_back(path);
            return;
        }
        FolderIdentity identity = facts.identity;
        const bool folder = kind == PathKind::Directory && (facts.identified || IdentifyFolder(path, &identity));
        if (folder && !entered.insert(identity).second) {
            notes->push_back(path + ": a link to a folder that is added already; not entered again");
            return;
        }
        if (kind == PathKind::Other) {
            // A FIFO, a device or a socket: opening it could wait for ever.
            notes->push_back(path + ": not a regular file or folder; skipped");
            return;
        }
        if (!IsRootOrCurrent(path)) {
            TreeItem item;
            item.path = path;
            item.size = facts.size;
            items->push_back(item);
        }
        if (kind != PathKind::Directory) return;

        std::vector<std::string> names;
        if (!ReadFolder(path, &names)) {
            problems->push_back(path + ": the folder cannot be read; its contents are not added");
            return;
        }
        for (const std::string& name : names) {
            const std::string reason = NameProblem(name);
            if (!reason.empty()) {
                problems->push_back(Join(path, name) + ": " + reason + "; not added");
                continue;
            }
            Walk(Join(path, name));
        }
    }
};

}  // namespace

void ListTrees(const std::vector<std::string>& roots, const std::string& skipSame, std::vector<TreeItem>* items,
               std::vector<std::string>* problems, std::vector<std::string>* notes) {
    const PathFacts skipFacts = skipSame.empty() ? PathFacts() : LookAt(skipSame);
    Walker walker{skipSame, skipFacts, items, problems, notes, {}, {}};
    for (const std::string& root : roots) walker.Walk(root);
    // The links, in the order met; those met inside a link's folder follow.
    for (size_t i = 0; i < walker.links.size(); ++i) {
        const std::string link = walker.links[i];
        walker.Walk(link, true);
    }
}

}  // namespace arjx
