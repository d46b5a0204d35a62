// arjx: a command-line archive manager on the ArjEngine library.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "engine_api.h"
#include "interrupt.h"
#include "session.h"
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
        case Command::List: return ListArchive(api, line);
        case Command::Test: return TestArchive(api, line);
        case Command::Extract: return ExtractArchive(api, line);
        case Command::Add: return AddToArchive(api, line);
        case Command::Delete: return DeleteFromArchive(api, line);
        case Command::Comment: return SetComment(api, line);
        case Command::SelfExtracting: return MakeSelfExtractingProgram(api, line);
        // Help and Version are answered in main and do not get this far; any other command without
        // a case above ends as a usage error.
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
    // Help and version are answered before LoadEngine, so they work even where the engine library
    // cannot be loaded.
    if (line.command == Command::Help) {
        PrintHelp(stdout);
        return kExitSuccess;
    }
    if (line.command == Command::Version) {
        PrintVersion(stdout);
        return kExitSuccess;
    }

    EngineApi api;
    if (!LoadEngine(&api, &error)) {
        std::fprintf(stderr, "arjx: %s\n", error.c_str());
        return kExitArchiveError;
    }
    // Installed after the engine is loaded and before the command runs: Ctrl-C during loading
    // keeps its default effect, and during the command it raises the flag that the callbacks
    // check.
    InstallInterruptHandler();

    const int code = RunCommand(api, line);
    // The flag outranks the command's own result, so a run during which Ctrl-C was pressed gives
    // kExitInterrupted whatever code the command returned.
    return Interrupted() ? kExitInterrupted : code;
}
