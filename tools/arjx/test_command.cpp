// arjx t: decodes every entry and checks its CRC-32, writing nothing.  An
// entry that fails is named and the rest are tested all the same; an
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

namespace {

// The engine tests every entry at once, without masks.  The entries behind
// a failing one are tested by extracting them into a scratch folder, each
// output removed once the next entry is named, and the folder at the end.
class ScratchRuns {
public:
    ~ScratchRuns() {
        if (!folder_.empty()) RemoveTree(folder_.substr(0, folder_.size() - 1));
    }
    bool Prepare(const EngineApi& api) {
        if (!folder_.empty()) return true;
        folder_ = MakeScratchFolder();
        if (folder_.empty() || ToEngineForm(folder_).size() > kMaxEnginePath) return false;
        DecompExtraFeatures options{};
        options.PathMode = 2;
        options.OverwriteAll = 1;
        std::memcpy(options.OutputDir, ToEngineForm(folder_).c_str(), ToEngineForm(folder_).size() + 1);
        api.SetDecompExtraFeatures(&options);
        return true;
    }

    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

}  // namespace

int TestArchive(const EngineApi& api, const CommandLine& line) {
    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;
    api.SetThreadCountArc(ThreadSetting(line));

    ProgressBar bar(IsTerminal(stderr) && !line.quiet);
    RunState state;
    state.bar = &bar;
    state.verb = line.quiet ? nullptr : "Testing";
    state.askForVolumes = IsTerminal(stdin);
    RegisterRunCallbacks(api, &state);
    RegisterVolumeReadCallback(api, &state);
    if (line.chapterGiven) api.SetChapterArc(line.chapter, 0);

    // The engine tests every entry straight away; the entries are listed
    // only when one fails, to go on behind it.
    api.SetArchiveStatus(0);
    api.TestArc();
    const uint32_t status = api.GetArchiveStatus();
    if (status == StatusOk || status == StatusVolumeMissing) {
        bar.Hide();
        if (status == StatusOk && state.named == 0 && line.chapterGiven) {
            PrintError(nullptr, line.archive, "the chapter given holds no entries");
            return kExitArchiveError;
        }
        if (!line.quiet)
            std::printf("Tested %d entr%s of %s: no errors\n", state.named, state.named == 1 ? "y" : "ies",
                        line.archive.c_str());
        std::fflush(stdout);
        if (status == StatusVolumeMissing) return ReportVolumeMissing(api, nullptr, line.archive, state, "tested");
        return kExitSuccess;
    }

    EntryList entries;
    ListFacts facts;
    if (FailedAtAnEntry(state, status)) {
        bar.Hide();
        MaskList everything(api);
        if (!BuildMaskList(std::vector<std::string>(), &everything)) return kExitArchiveError;
        api.SetArchiveStatus(0);  // the failure of the test
        if (!ListEntries(api, everything, line.archive, &entries, &facts)) return kExitArchiveError;
    }
    ScratchRuns scratch;
    EntryRuns runs;
    const int code = RunOverEntries(
        api, line.archive, entries, &state,
        [&](const FileMaskList* rest) {
            if (rest != nullptr && scratch.Prepare(api)) {
                state.removeOutputs = true;
                state.scratchFolder = ToEngineForm(scratch.Folder());
                api.ExtractFileMaskListArc(rest);
            } else {
                api.SetArchiveStatus(StatusNoTempPath);
            }
        },
        &runs, &status);
    RemoveLastOutput(&state);
    bar.Hide();
    if (code != kExitSuccess) return code;
    const bool volumeMissing = runs.volumeMissing || facts.volumeMissing;
    // A damaged or cut archive is said once, whether the last run said so
    // or the list behind a failing last entry did.
    const bool damaged = runs.archiveDamage != 0 || facts.endMarkerMissing;
    if (runs.failed > 0 || damaged) {
        if (damaged)
            ReportArchiveDamage(api, line.archive, runs.archiveDamage != 0 ? runs.archiveDamage : static_cast<uint32_t>(StatusArchiveTruncated));
        if (runs.failed > 0) ReportFailedEntries(line.archive, runs.failed, entries.size());
        if (volumeMissing) ReportVolumeMissing(api, nullptr, line.archive, state, "tested", facts.partialFiles);
        return kExitArchiveError;
    }
    if (!line.quiet)
        std::printf("Tested %d entr%s of %s: no errors\n", static_cast<int>(entries.size()),
                    entries.size() == 1 ? "y" : "ies", line.archive.c_str());
    std::fflush(stdout);
    if (volumeMissing) return ReportVolumeMissing(api, nullptr, line.archive, state, "tested", facts.partialFiles);
    return kExitSuccess;
}

}  // namespace arjx
