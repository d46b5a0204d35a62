// arjx x: extracts the selected entries, asking before it replaces a file;
// an entry that fails is named and the rest are extracted all the same.  Of
// a volume set that lacks a volume, the files whole in the volumes read are
// extracted and the run fails.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "entry_runs.h"
#include "file_metadata.h"
#include "header_walk.h"
#include "host_callbacks.h"
#include "paths.h"
#include "progress_bar.h"
#include "session.h"
#include "wildcards.h"
#include "terminal.h"

namespace arjx {

int ExtractArchive(const EngineApi& api, const CommandLine& line) {
    DecompExtraFeatures options{};
    options.PathMode = line.withoutPaths ? 0 : 2;  // 2: the full stored paths
    options.OverwriteAll = line.overwriteAll ? 1 : 0;
    // The engine wants a full path: it creates the missing folders below the
    // top level of a path only.  It creates the folder with the first file.
    const std::string shownFolder = line.outputDir.empty() ? std::string() : CleanPath(line.outputDir);
    std::string folder = AbsolutePath(line.outputDir.empty() ? std::string(".") : line.outputDir);
    if (folder.back() != kNativeSeparator) folder += kNativeSeparator;
    if (ToEngineForm(folder).size() > kMaxEnginePath) {
        PrintError(nullptr, line.outputDir, "the path is too long (at most 259 characters)");
        return kExitArchiveError;
    }
    if (KindOf(folder) == PathKind::File) {
        PrintError(nullptr, line.outputDir, "this is a file, not a folder");
        return kExitArchiveError;
    }
    std::memcpy(options.OutputDir, ToEngineForm(folder).c_str(), ToEngineForm(folder).size() + 1);

    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;
    api.SetThreadCountArc(ThreadSetting(line));
    MaskList masks(api);
    if (!SelectSomeByMasks(api, line.operands, line.archive, &masks)) return kExitArchiveError;
    api.SetDecompExtraFeatures(&options);

    ProgressBar bar(IsTerminal(stderr) && !line.quiet);
    RunState state;
    state.bar = &bar;
    state.verb = line.quiet ? nullptr : "Extracting";
    state.outputFolder = folder;
    state.outputFolderShown = shownFolder.empty() || shownFolder == "." ? std::string() : shownFolder + kNativeSeparator;
    state.replace = line.overwriteAll ? ReplacePolicy::ReplaceAll
                    : IsTerminal(stdin) ? ReplacePolicy::Ask
                                        : ReplacePolicy::Refuse;
    state.askForVolumes = !line.overwriteAll && IsTerminal(stdin);
    state.archive = line.archive;
    RegisterRunCallbacks(api, &state);
    RegisterEntryFailedCallback(api, &state);
    RegisterVolumeReadCallback(api, &state);
    if (!line.overwriteAll) RegisterReplaceCallback(api, &state);
    if (line.chapterGiven) api.SetChapterArc(line.chapter, 0);

    // The engine extracts what the masks select straight away, going on
    // past entries that fail; what the tool needs of each entry afterwards
    // comes from the names it was handed and the archive's headers, or the
    // engine's list.
    state.keepEveryOutput = true;
    // The names tell the entries among the headers where the masks may leave
    // some out, or where the headers are searched for behind a program.
    state.keepEveryName = !line.operands.empty() || !StartsWithMainHeader(line.archive);
    // --max-output: the engine ends the run at the entry that would write
    // past it, leaving nothing of that entry.
    if (line.maxOutput != 0)
        api.SetOutputLimitArc(static_cast<uint32_t>(line.maxOutput), static_cast<uint32_t>(line.maxOutput >> 32));
    api.SetArchiveStatus(0);
    api.ExtractFileMaskListArc(masks.Get());
    const uint32_t status = api.GetArchiveStatus();
    if (status == StatusOk && state.named == 0 && (!line.operands.empty() || line.chapterGiven)) {
        bar.Hide();
        PrintError(nullptr, line.archive,
                   line.operands.empty() ? "the chapter given holds no entries" : "no entries match the masks given");
        return kExitArchiveError;
    }
    EntryList entries;
    ListFacts facts;
    bool listed = false;
    if (!EntriesFromHeaders(line.archive, state, &entries)) {
        bar.Hide();
        entries = EntryList();
        api.SetArchiveStatus(0);  // the end of the extraction
        if (!ListEntries(api, masks, line.archive, &entries, &facts)) return kExitArchiveError;
        listed = true;
    }

    EntryRuns runs;
    const int code = FinishEntryRuns(line.archive, entries, &state, status, &runs);
    bar.Hide();
    RestoreEntryMetadata(line.archive, entries, runs);
    if (code != kExitSuccess) return code;

    int extracted = 0;
    for (const EntryOutcome outcome : runs.outcomes) extracted += outcome == EntryOutcome::Done;
    if (!line.quiet)
        std::printf("Extracted %d entr%s of %s\n", extracted, extracted == 1 ? "y" : "ies", line.archive.c_str());
    std::fflush(stdout);
    if (state.refused > 0) {
        PrintError(nullptr, line.archive,
                   std::to_string(state.refused) + " existing file" + (state.refused == 1 ? " was" : "s were") +
                       " not replaced: give -y to replace existing files, or run on a terminal to be asked");
    }
    // A damaged or cut archive: every whole entry was tried, and what was
    // lost is said once.
    const bool damaged = runs.archiveDamage != 0 || (listed && facts.endMarkerMissing);
    if (damaged)
        ReportArchiveDamage(api, line.archive, runs.archiveDamage != 0 ? runs.archiveDamage : static_cast<uint32_t>(StatusArchiveTruncated));
    if (runs.failed > 0) ReportFailedEntries(line.archive, runs.failed, entries.size());
    if (runs.volumeMissing || facts.volumeMissing) {
        // The list of the masks, where one was made, counts the files left
        // out; else the summary of every entry does, for a run of every entry.
        const char* notDone = listed || line.operands.empty() ? "extracted" : nullptr;
        return ReportVolumeMissing(api, nullptr, line.archive, state, notDone, listed ? facts.partialFiles : -1);
    }
    return runs.failed > 0 || state.refused > 0 || damaged ? kExitArchiveError : kExitSuccess;
}

}  // namespace arjx
