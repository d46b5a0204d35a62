// The names the .def file pins for the DLL (the Linux library exports the
// same), for the tests that check every export.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace hosttest {

// Every name of the EXPORTS section, without its ordinal or alias; empty
// when the file cannot be read.
inline std::vector<std::string> ExportNames() {
#ifdef _WIN32  // the build's paths are the Linux side's under Wine
    std::ifstream in(arjtest::EnginePath(ARJ_ENGINE_DEF_FILE));
#else
    std::ifstream in(ARJ_ENGINE_DEF_FILE);
#endif
    std::vector<std::string> names;
    std::string line;
    bool inExports = false;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find(';')));
        std::string word;
        if (!(words >> word)) continue;
        if (word == "EXPORTS") {
            inExports = true;
        } else if (word == "LIBRARY" || word == "NAME") {
            inExports = false;
        } else if (inExports) {
            names.push_back(word.substr(0, word.find_first_of("=@")));
        }
    }
    return names;
}

}  // namespace hosttest
