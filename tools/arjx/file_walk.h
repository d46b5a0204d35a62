// The walk of -r: the engine adds exactly the paths it is given, so the tool
// lists every folder and file below a folder itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arjx {

struct TreeItem {
    std::string path;   // native, as the walk reached it
    int64_t size = 0;   // bytes of a file, 0 for a folder
};

// Appends each root and, when it is a folder, everything below it: each
// folder before its contents, names in byte order.  Symbolic links are
// followed, to files and to folders alike, but no folder is entered twice.
// A real folder is always stored under its own name: links to folders are
// entered only after every real folder below the roots, so a link to a
// folder entered already (a second name, or a cycle) is left out with a
// line in notes, and a link to a folder outside the roots is entered under
// the link's name.  Paths that name the same file as skipSame (the archive
// being written) are left out; names the archive cannot hold are left out
// with a line in problems.
void ListTrees(const std::vector<std::string>& roots, const std::string& skipSame, std::vector<TreeItem>* items,
               std::vector<std::string>* problems, std::vector<std::string>* notes);

}  // namespace arjx
