// The self-extracting program that VkVod40.vkl puts in front of an archive.
//
// This release only identifies itself: it names what it is and that it
// cannot extract yet, and ends with exit code 2 so that a script that runs it
// does not take the archive as unpacked.  It is kept free of the C++ runtime
// (no exceptions, no static constructors, no iostreams) and, on Windows, of
// the C runtime too: it enters at StubEntry and talks to kernel32 alone, so
// the program stays a few KB and the archive behind it starts early in the
// file, well inside the window in which archive readers look for it.

namespace {

const char kIdentity[] =
    "VkVod40 self-extracting archive (stub " VKVOD40_STUB_VERSION ")\n"
    "This program carries an ARJ archive but cannot unpack it: extraction\n"
    "comes with a later release.  Open this file with an ARJ archiver to\n"
    "list or extract its contents.\n";

// Exit code of a stub that did not extract anything.
const int kExitNotExtracted = 2;

}  // namespace

#ifdef _WIN32

extern "C" {
// The few kernel32 services the program needs, declared here so that no
// system header pulls in more than that.
typedef void* StubHandle;
__declspec(dllimport) StubHandle __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(StubHandle file, const void* data, unsigned long count,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

// The process starts here (linked with -e): there is no C runtime start-up.
void StubEntry(void) {
    const unsigned long kStdOutput = static_cast<unsigned long>(-11);
    unsigned long written = 0;
    WriteFile(GetStdHandle(kStdOutput), kIdentity, sizeof kIdentity - 1, &written, nullptr);
    ExitProcess(kExitNotExtracted);
}
}

#else

#include <unistd.h>

int main() {
    const char* data = kIdentity;
    long left = sizeof kIdentity - 1;
    while (left > 0) {
        const long done = write(1, data, static_cast<unsigned long>(left));
        if (done <= 0) break;
        data += done;
        left -= done;
    }
    return kExitNotExtracted;
}

#endif
