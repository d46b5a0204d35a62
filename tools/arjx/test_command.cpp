// arjx t: decodes every entry and checks its CRC-32, writing nothing, in
// one run of the engine.  An entry that fails is named and the rest are
// tested all the same; an
// archive that ends early fails even when every entry passes, and so does a
// volume set that lacks a volume, once every file whole in the volumes read
// has been tested.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "entry_runs.h"
#include "host_callbacks.h"
#include "paths.h"
#include "progress_bar.h"
#include "session.h"
#include "terminal.h"

namespace arjx {

int TestArchive(const EngineApi& api, const CommandLine& line) {
    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;
    api.SetThreadCountArc(ThreadSetting(line));

    ProgressBar bar(IsTerminal(stderr) && !line.quiet);
    RunState state;
    state.bar = &bar;
    state.verb = line.quiet ? nullptr : "Testing";
    state.askForVolumes = IsTerminal(stdin);
    state.archive = line.archive;
    RegisterRunCallbacks(api, &state);
    RegisterEntryFailedCallback(api, &state);
    RegisterVolumeReadCallback(api, &state);
    if (line.chapterGiven) api.SetChapterArc(line.chapter, 0);

    // One test of every entry, going on past those that fail.
    api.SetArchiveStatus(0);
    api.TestArc();
    const uint32_t status = api.GetArchiveStatus();
    bar.Hide();
    if (status == StatusOk && state.named == 0 && line.chapterGiven) {
        PrintError(nullptr, line.archive, "the chapter given holds no entries");
        return kExitArchiveError;
    }
    const bool volumeMissing = status == StatusVolumeMissing;
    const bool damaged = status == StatusArchiveDamaged || status == StatusArchiveTruncated;
    if (status != StatusOk && !volumeMissing && !damaged)
        return state.failureReported ? kExitArchiveError : ReportRunStatus(nullptr, line.archive, state, status);
    const int failed = static_cast<int>(state.failedEntries.size());
    if (failed > 0 || damaged) {
        // A damaged or cut archive is said once, after the failed entries.
        if (damaged) ReportArchiveDamage(api, line.archive, status);
        if (failed > 0) ReportFailedEntries(line.archive, failed, static_cast<size_t>(state.named));
        if (volumeMissing) ReportVolumeMissing(api, nullptr, line.archive, state, "tested");
        return kExitArchiveError;
    }
    // Where files were left out of a set, "no errors" speaks only of those
    // tested; the error lines behind it say what was left out.
    if (!line.quiet)
        std::printf("Tested %d entr%s of %s: %s\n", state.named, state.named == 1 ? "y" : "ies", line.archive.c_str(),
                    volumeMissing ? "no errors in the files whole in the volumes read" : "no errors");
    std::fflush(stdout);
    if (volumeMissing) return ReportVolumeMissing(api, nullptr, line.archive, state, "tested");
    return kExitSuccess;
}

}  // namespace arjx
