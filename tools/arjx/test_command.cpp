// arjx t: decodes every entry and checks its CRC-32, writing nothing.
#include <cstdio>
#include <string>

#include "commands.h"
#include "host_callbacks.h"
#include "progress_bar.h"
#include "session.h"
#include "terminal.h"

namespace arjx {

int TestArchive(const EngineApi& api, const CommandLine& line) {
    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;

    ProgressBar bar(IsTerminal(stderr));
    RunState state;
    state.bar = &bar;
    state.verb = "Testing";
    RegisterRunCallbacks(api, &state);

    api.TestArc();
    const uint32_t status = api.GetArchiveStatus();
    bar.Hide();
    if (status != StatusOk) return ReportRunStatus(&bar, line.archive, state, status);
    std::printf("Tested %d entr%s of %s: no errors\n", state.named, state.named == 1 ? "y" : "ies",
                line.archive.c_str());
    return kExitSuccess;
}

}  // namespace arjx
