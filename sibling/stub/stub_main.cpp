// The self-extracting program that VkVod40.vkl puts in front of an archive.
//
// Started from a finished self-extracting file, it finds its own end from
// its executable headers, checks the configuration block there (when the
// stub is sealed) against the whole file, volumes included, finds the
// archive behind itself and extracts it into the current folder or the one
// given first, or tests (-t) or lists (-l) it.  A file that fails the check
// is refused before anything is written.
//
// It is plain C-style code without the C++ runtime (no exceptions, no
// static constructors, no iostreams) and, on Windows, without the C runtime
// too (stub_system_win32.cpp), so that the program stays small and the
// archive behind it starts well inside the window in which archive readers
// look for it.
#include "stub_archive.h"
#include "stub_seal.h"
#include "stub_stream.h"
#include "stub_system.h"
#include "stub_text.h"

namespace arj {
namespace {

// Exit codes.
constexpr int ExitDone = 0;
constexpr int ExitEntryFailed = 1;   // an entry failed its CRC, its data or its write
constexpr int ExitRefused = 2;       // the file is damaged, truncated or not a finished one
constexpr int ExitUsage = 3;         // the command line is wrong
constexpr int ExitStopped = 4;       // the user stopped at a question

const char Usage[] =
    "VkVod40 self-extracting archive (stub " VKVOD40_STUB_VERSION ")\n"
    "Usage: PROGRAM [FOLDER] [-y] [-t | -l]\n"
    "  FOLDER  extract into this folder (default: the current folder)\n"
    "  -y      replace existing files without asking\n"
    "  -t      test every file instead of extracting\n"
    "  -l      list the contents\n";

void Refuse(const char* program, const char* why) {
    SysPrintError(program);
    SysPrintError(": ");
    SysPrintError(why);
    SysPrintError("; nothing was extracted.\n");
}

const char* SealProblem(SealCheck check) {
    switch (check) {
        case SealNoProgram: return "the program's own headers cannot be read";
        case SealDamaged: return "the file is damaged (its configuration block does not fit the program)";
        case SealTruncated: return "the file is truncated (it ends before its recorded length)";
        case SealWrongLength: return "the file is longer than its recorded length (wrongly joined?)";
        case SealWrongIntegrity: return "the file is damaged (its integrity check failed)";
        case SealStopped:
            return "the file ends before its recorded length and its next volume was not given (truncated?)";
        default: return "the file cannot be read";
    }
}

}  // namespace

int StubMain(int argc, char** argv) {
    StubRun run = {StubAction::Extract, "", false};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] != 0 && arg[2] == 0) {
            switch (arg[1]) {
                case 'y': case 'Y': run.ReplaceAll = true; continue;
                case 't': case 'T': run.Action = StubAction::Test; continue;
                case 'l': case 'L': run.Action = StubAction::List; continue;
                case '?': case 'h': SysPrint(Usage); return ExitDone;
                default: break;
            }
        } else if (arg[0] != '-' && run.Folder[0] == 0) {
            run.Folder = arg;
            continue;
        }
        SysPrintError(Usage);
        return ExitUsage;
    }

    char self[1024];
    if (!SysOwnPath(self, sizeof self) || !OpenStream(self)) {
        Refuse("The program", "it cannot read its own file");
        return ExitRefused;
    }
    uint32_t searchFrom = 0;
    uint32_t codePage = 0;
    const SealCheck seal = CheckSeal(&searchFrom, &codePage);
    if (seal != SealGood && seal != SealAbsent) {
        Refuse(self, SealProblem(seal));
        CloseStream();
        return ExitRefused;
    }
    SysUseCodePage(codePage);
    uint32_t archiveStart = 0;
    if (!FindArchive(searchFrom, &archiveStart)) {
        Refuse(self, StreamStopped() ? "a volume was not given" : "no archive follows the program");
        CloseStream();
        return StreamStopped() ? ExitStopped : ExitRefused;
    }
    const RunResult result = RunArchive(archiveStart, run);
    CloseStream();
    switch (result) {
        case RunResult::Done: return ExitDone;
        case RunResult::EntryFailed:
            SysPrintError(run.Action == StubAction::Test ? "Some files failed the test.\n"
                                                         : "Some files were not extracted.\n");
            return ExitEntryFailed;
        case RunResult::Stopped: SysPrintError("Stopped.\n"); return ExitStopped;
        case RunResult::NoArchive: break;
    }
    return ExitRefused;
}

}  // namespace arj
