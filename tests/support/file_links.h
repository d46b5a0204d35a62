// Links for tests that check nothing is written through one: symbolic links
// (made on the Linux side under Wine, which creates none itself) and hard
// links, on native paths.
#pragma once
#include <string>

namespace arjtest {

// A symbolic link at link naming target (which need not exist).
bool MakeSymbolicLink(const std::string& target, const std::string& link);
// Removes a link itself, never what it names.
void RemoveSymbolicLink(const std::string& link);
// A second name of an existing file.
bool MakeHardLink(const std::string& existing, const std::string& link);

}  // namespace arjtest
