#include "terminal.h"

#include <cctype>
#include <cstring>

#include "interrupt.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace arjx {

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    // _isatty also says yes for NUL and other character devices: only a
    // console has a console mode.
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

int TerminalColumns(std::FILE* stream) {
    int columns = 0;
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (GetConsoleScreenBufferInfo(handle, &info)) columns = info.srWindow.Right - info.srWindow.Left + 1;
#else
    struct winsize size {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0) columns = size.ws_col;
#endif
    return columns >= 20 ? columns : 80;
}

ReplaceAnswer AskReplace(const std::string& name) {
    for (;;) {
        std::fprintf(stderr, "Replace the existing file %s? [y]es, [n]o, [a]ll, [q]uit: ", name.c_str());
        std::fflush(stderr);
        char line[256];
        if (Interrupted() || std::fgets(line, sizeof line, stdin) == nullptr || Interrupted()) {
            std::fputc('\n', stderr);
            return ReplaceAnswer::Quit;
        }
        // A longer line is one answer: drop the rest of it.
        if (std::strchr(line, '\n') == nullptr) {
            int ch;
            do ch = std::fgetc(stdin); while (ch != EOF && ch != '\n');
        }
        const char* c = line;
        while (*c == ' ' || *c == '\t') ++c;
        switch (std::tolower(static_cast<unsigned char>(*c))) {
            case 'y': return ReplaceAnswer::Yes;
            case 'n': return ReplaceAnswer::No;
            case 'a': return ReplaceAnswer::All;
            case 'q': return ReplaceAnswer::Quit;
            default: break;
        }
    }
}

}  // namespace arjx
