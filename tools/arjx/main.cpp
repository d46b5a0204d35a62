// arjx: a command-line archive manager on the ArjEngine library.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "engine_api.h"
#include "interrupt.h"
#include "paths.h"
#include "session.h"
#include "text_encoding.h"
#include "usage.h"

#ifdef _WIN32
// Masks reach the engine as typed: the MinGW start-up code must not expand
// wildcards against the current folder.
int _dowildcard = 0;
#endif

namespace {

int RunCommand(const arjx::EngineApi& api, const arjx::CommandLine& line) {
    using namespace arjx;
    switch (line.command) {
        case Command::List:
            if (line.verbose) return ListArchiveInDetail(api, line);
            if (line.json) return ListArchiveAsJson(api, line);
            return ListArchive(api, line);
        case Command::Print: return PrintEntries(api, line);
        case Command::Test: return TestArchive(api, line);
        case Command::Extract: return ExtractArchive(api, line);
        case Command::Add: return AddToArchive(api, line);
        case Command::Delete: return DeleteFromArchive(api, line);
        case Command::Comment: return SetComment(api, line);
        case Command::SelfExtracting: return MakeSelfExtractingProgram(api, line);
        default: return kExitUsage;
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace arjx;
    const std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(args, &line, &error)) {
        PrintUsageError(error.c_str());
        return kExitUsage;
    }
    if (line.command == Command::Help) {
        PrintHelp(stdout);
        return kExitSuccess;
    }
    if (line.command == Command::Version) {
        PrintVersion(stdout);
        return kExitSuccess;
    }

    // An archive named without an extension that does not exist is NAME.arj,
    // as archivers take it.
    if (!line.archive.empty() && KindOf(line.archive) == PathKind::Missing) {
        const size_t nameStart = line.archive.find_last_of(kNativeSeparator == '/' ? "/" : "/\\:");
        const std::string name = line.archive.substr(nameStart == std::string::npos ? 0 : nameStart + 1);
        if (!name.empty() && name.find('.') == std::string::npos) line.archive += ".arj";
    }

    EngineApi api;
    if (!LoadEngine(&api, &error)) {
        std::fprintf(stderr, "arjx: %s\n", error.c_str());
        return kExitArchiveError;
    }
    if (line.codePage != 0) {
        // The ANSI page follows from the DOS page; the engine and the names
        // arjx hands it take the same pair.
        int32_t ansiPage = 0;
        if (!AnsiPageOfOemPage(line.codePage, &ansiPage) || api.SetCodePagesArc(line.codePage, ansiPage) != 1 ||
            !UseEngineAnsiPage(ansiPage)) {
            std::fprintf(stderr, "arjx: the engine cannot convert names between code pages %d and %d on this system\n",
                         static_cast<int>(line.codePage), static_cast<int>(ansiPage));
            return kExitUsage;
        }
    }
    InstallInterruptHandler();

    const int code = RunCommand(api, line);
    // Work that was done before the engine looked at the interrupt stands:
    // only a command that was stopped ends as interrupted.
    return Interrupted() && code != kExitSuccess ? InterruptExitCode() : code;
}
