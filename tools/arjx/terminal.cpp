#include "terminal.h"

#include <cctype>
#include <cstring>
#include <string>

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
        std::fflush(stdout);  // the line of the entry asked about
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
        // One of the answers, as a letter or a word, in any case; anything
        // else ("ynxa", "maybe") asks again.
        std::string answer;
        for (const char* c = line; *c != '\0'; ++c) {
            if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
                answer.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
            else if (!answer.empty() && answer.back() != ' ')
                answer.push_back(' ');
        }
        if (!answer.empty() && answer.back() == ' ') answer.pop_back();
        if (answer == "y" || answer == "yes") return ReplaceAnswer::Yes;
        if (answer == "n" || answer == "no") return ReplaceAnswer::No;
        if (answer == "a" || answer == "all") return ReplaceAnswer::All;
        if (answer == "q" || answer == "quit") return ReplaceAnswer::Quit;
    }
}

}  // namespace arjx
