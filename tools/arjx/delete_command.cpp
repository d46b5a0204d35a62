// arjx d: removes the entries the masks select.
#include <cstdio>
#include <string>

#include "commands.h"
#include "host_callbacks.h"
#include "interrupt.h"
#include "paths.h"
#include "progress_bar.h"
#include "session.h"
#include "wildcards.h"
#include "terminal.h"

namespace arjx {

int DeleteFromArchive(const EngineApi& api, const CommandLine& line) {
    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;
    MaskList masks(api);
    if (!SelectSomeByMasks(api, line.operands, line.archive, &masks)) return kExitArchiveError;

    // A mask that selects nothing is most likely a typing error: say so
    // rather than rewrite the archive unchanged.
    const int selected = CountSelected(api, masks, line.archive);
    if (selected < 0) return kExitArchiveError;
    if (selected == 0) {
        PrintError(nullptr, line.archive, "no entries match the masks given");
        return kExitArchiveError;
    }

    ProgressBar bar(IsTerminal(stderr) && !line.quiet);
    RunState state;
    state.bar = &bar;
    state.verb = line.quiet ? nullptr : "Deleting";
    RegisterRunCallbacks(api, &state);

    if (Interrupted()) return ReportStatus(nullptr, line.archive, StatusCancelled);
    api.DeleteFileMaskListArc(masks.Get());
    const uint32_t status = api.GetArchiveStatus();
    bar.Hide();
    // On failure the archive is as it was and the temporary file is gone.
    if (status != StatusOk) return ReportStatus(&bar, line.archive, status, WhyArchiveCannotChange(line.archive));
    if (!line.quiet) std::printf("Deleted %d entr%s from %s\n", state.named, state.named == 1 ? "y" : "ies", line.archive.c_str());
    return kExitSuccess;
}

}  // namespace arjx
