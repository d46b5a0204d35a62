#include "support/file_links.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "support/test_files.h"

namespace arjtest {

#ifdef _WIN32
std::string UnixPathOf(const std::string& native) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return "";
    const std::wstring wide(native.begin(), native.end());
    char* name = unixName(wide.c_str());
    if (name == nullptr) return "";
    const std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

bool RunUnixCommand(const std::string& command, const std::string& marker) {
    const std::string unixMarker = UnixPathOf(marker);
    if (unixMarker.empty()) return false;
    std::string commandLine = "Z:\\bin\\sh -c \"" + command + " && touch " + unixMarker + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    for (int wait = 0; wait < 1000 && !FileExists(marker); ++wait) Sleep(10);
    const bool done = FileExists(marker);
    DeleteFileA(marker.c_str());
    return done;
}
#endif

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    const std::string unixTarget = UnixPathOf(target), unixLink = UnixPathOf(link);
    return !unixTarget.empty() && !unixLink.empty() &&
           RunUnixCommand("ln -s " + unixTarget + " " + unixLink, link + ".done");
#else
    return symlink(target.c_str(), link.c_str()) == 0;
#endif
}

void RemoveSymbolicLink(const std::string& link) {
#ifdef _WIN32
    const std::string unixLink = UnixPathOf(link);
    if (!unixLink.empty()) RunUnixCommand("rm -f " + unixLink, link + ".done");
#else
    unlink(link.c_str());
#endif
}

bool MakeHardLink(const std::string& existing, const std::string& link) {
#ifdef _WIN32
    return CreateHardLinkA(link.c_str(), existing.c_str(), nullptr) != 0;
#else
    return ::link(existing.c_str(), link.c_str()) == 0;
#endif
}

}  // namespace arjtest
