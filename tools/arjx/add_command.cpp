// arjx a: creates the archive or adds to it.  The engine adds exactly the
// paths it is given, so the folders of -r are walked here, and every path is
// stored as it is named relative to the current folder.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "commands.h"
#include "file_walk.h"
#include "host_callbacks.h"
#include "interrupt.h"
#include "paths.h"
#include "progress_bar.h"
#include "self_extracting.h"
#include "session.h"
#include "terminal.h"
#include "text_encoding.h"
#include "wildcards.h"

namespace arjx {

namespace {

// The longest path a mask node holds.
const size_t kMaxListedPath = 255;

// Whether path names the archive being written: the same file when it
// exists, else the same path (a new archive is never added to itself).
bool IsTheArchive(const std::string& path, const std::string& archive, bool archiveExists) {
    if (archiveExists) return SameFile(path, archive);
#ifdef _WIN32
    return lstrcmpiA(AbsolutePath(path).c_str(), AbsolutePath(archive).c_str()) == 0;
#else
    return AbsolutePath(path) == AbsolutePath(archive);
#endif
}

// The paths to add, in command-line order, each once.  A path with
// wildcards that names no file itself stands for the paths it matches.
void CollectPaths(const CommandLine& line, bool archiveExists, std::vector<TreeItem>* items,
                  std::vector<std::string>* problems, std::vector<std::string>* notes) {
    std::vector<std::string> operands;
    for (const std::string& operand : line.operands) {
        if (!HasWildcard(operand) || KindOf(operand) != PathKind::Missing) {
            operands.push_back(operand);
            continue;
        }
        const std::vector<std::string> matched = ExpandPath(operand);
        if (matched.empty()) problems->push_back(operand + ": no file or folder matches; nothing added for it");
        operands.insert(operands.end(), matched.begin(), matched.end());
    }
    std::vector<TreeItem> found;
    std::vector<std::string> roots;
    for (const std::string& operand : operands) {
        const std::string path = CleanPath(operand);
        const std::string reason = NameProblem(path);
        if (!reason.empty()) {
            problems->push_back(operand + ": " + reason + "; not added");
        } else if (IsTheArchive(path, line.archive, archiveExists)) {
            problems->push_back(operand + ": the archive cannot be added to itself");
        } else if (line.recursive) {
            roots.push_back(path);
        } else if (IsRootOrCurrent(path)) {
            problems->push_back(operand + ": a folder without a name to store; give -r to add what it holds");
        } else {
            TreeItem item;
            item.path = path;
            item.size = FileSize(path);
            found.push_back(item);
        }
    }
    if (!roots.empty()) ListTrees(roots, archiveExists ? line.archive : std::string(), &found, problems, notes);
    std::set<std::string> seen;
    for (const TreeItem& item : found) {
        if (seen.insert(item.path).second) items->push_back(item);
    }
}

// The engine's method for a level of the command line: -m1 is the most
// thorough search (the engine's method 4), -m4 the fastest (its method 1).
int32_t EngineMethod(int level) { return level == 0 ? 0 : 5 - level; }

}  // namespace

int AddToArchive(const EngineApi& api, const CommandLine& line) {
    const bool archiveExists = KindOf(line.archive) != PathKind::Missing;
    if (archiveExists && line.selfExtracting) {
        // The engine makes self-extracting programs only as new archives.
        PrintError(nullptr, line.archive, "exists; -sfx makes a new self-extracting program (use s to convert an archive)");
        return kExitArchiveError;
    }
    std::vector<TreeItem> items;
    std::vector<std::string> problems, notes;
    CollectPaths(line, archiveExists, &items, &problems, &notes);

    Session session(api);
    if (archiveExists ? !session.Attach(line.archive) : !session.Create(line.archive)) return kExitArchiveError;

    CompExtraFeatures features{};
    features.CompressionMethod = EngineMethod(line.level);
    features.PathMode = 1;  // relative paths, read relative to the current folder
    if (line.selfExtracting) {
        features.MakeSelfExtracting = 1;
        features.Sfx = SelfExtractingOptions(line.volumeSize);
    }
    api.SetCompExtraFeatures(&features);
    api.SetThreadCountArc(ThreadSetting(line));
    // Segmented compression puts a large file on every thread too.
    api.SetSegmentedModeArc(line.exact ? 0 : 1);

    MaskList list(api);
    int64_t total = 0;
    int listed = 0;
    for (const TreeItem& item : items) {
        const std::string path = ToEngineForm(item.path);
        if (path.size() > kMaxListedPath || !list.Append(path)) {
            problems.push_back(item.path + ": the path is too long for an archive (at most 255 characters)");
            continue;
        }
        total += item.size;
        ++listed;
    }
    // Links left out are notes, not errors: -q leaves them out.
    if (!line.quiet)
        for (const std::string& note : notes) PrintError(nullptr, std::string(), PathForDisplay(note));
    for (const std::string& problem : problems) PrintError(nullptr, std::string(), PathForDisplay(problem));
    if (Interrupted()) return ReportStatus(nullptr, line.archive, StatusCancelled);
    if (listed == 0) {
        // A new archive is not written at all; an existing one stays as it is.
        PrintError(nullptr, line.archive, "nothing to add");
        return kExitArchiveError;
    }

    ProgressBar bar(IsTerminal(stderr) && !line.quiet);
    bar.SetTotal(total);
    RunState state;
    state.bar = &bar;
    state.verb = line.quiet ? nullptr : "Adding";
    state.adding = true;
    RegisterRunCallbacks(api, &state);
    RegisterSkipCallback(api, &state);
    if (line.selfExtracting) RegisterVolumeCallbacks(api, &state);

    api.SetArchiveStatus(0);  // the add does nothing while a status is left
    api.CompressFileMaskListArc(list.Get());
    uint32_t status = api.GetArchiveStatus();
    // Written, with a warning per file that changed while it was read.
    const bool changed = status == StatusSourceChanged;
    if (changed) status = StatusOk;
    bar.Hide();
    // On failure the engine has removed its temporary file, or the new archive.
    // A self-extracting program fails its own ways too: the support library
    // missing, a volume size too small for it, or its volume writing.
    if (status != StatusOk && line.selfExtracting &&
        (status == StatusNotFound || status == StatusVolumeTooSmall || state.writingVolumes ||
         !state.keptVolume.empty()))
        return ReportSelfExtractingStatus(api, &bar, line.archive, state, status);
    if (status != StatusOk) {
        // The file being read, or else the archive or its temporary file
        // beside it: then the archive alone is named.
        const std::string source = PathFromAnsi(state.lastSource);
        std::string reason = state.named > 0 ? WhyCannotRead(source) : "";
        if (!reason.empty()) reason = "cannot read " + PathForDisplay(source) + ": " + reason;
        const std::string archiveReason = reason.empty() && (status == StatusFileError || status == StatusWriteShort)
                                              ? (archiveExists ? WhyArchiveCannotChange(line.archive)
                                                               : WhyCannotWrite(line.archive))
                                              : std::string();
        if (!archiveReason.empty()) {
            const std::string text = archiveExists ? archiveReason : "cannot write the archive: " + archiveReason;
            PrintError(&bar, line.archive, text + " (engine status " + std::to_string(status) + ")");
            return kExitArchiveError;
        }
        return ReportRunStatus(&bar, line.archive, state, status, reason);
    }
    FinishRunLines(&state);

    const int added = state.named - state.skipped;
    if (!archiveExists && added == 0) {
        // Every path was missing: the engine wrote an archive without entries.
        RemoveFile(line.archive);
        PrintError(nullptr, line.archive, "nothing was added; no archive written");
        return kExitArchiveError;
    }
    if (!line.quiet) {
        std::printf("Added %d path%s to %s\n", added, added == 1 ? "" : "s", line.archive.c_str());
        if (line.selfExtracting) PrintMadeProgram(line.archive, line.volumeSize);
    }
    if (changed) {
        const int count = state.changed > 0 ? state.changed : 1;
        PrintError(nullptr, line.archive,
                   std::to_string(count) + (count == 1 ? " file" : " files") +
                       " changed while being read; the archive holds what was read");
    }
    if (state.skipped > 0 || !problems.empty()) {
        const size_t left = static_cast<size_t>(state.skipped) + problems.size();
        PrintError(nullptr, line.archive,
                   std::to_string(left) + " path" + (left == 1 ? " was" : "s were") + " not added");
        return kExitArchiveError;
    }
    return changed ? kExitArchiveError : kExitSuccess;
}

}  // namespace arjx
