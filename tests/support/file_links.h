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

#ifdef _WIN32
// The Linux path of a native one, from Wine ("" when Wine gives none).
std::string UnixPathOf(const std::string& native);
// Runs a shell command on the Linux side and waits for it: Wine starts a
// Linux program without a handle to wait on, so the command leaves a marker
// file (marker, a native path) once it is done.  False when it never did.
bool RunUnixCommand(const std::string& command, const std::string& marker);
#endif

}  // namespace arjtest
