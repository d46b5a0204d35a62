// arjx p: writes the contents of the selected entries to standard output,
// one after the other in archive order, and nothing else there (messages go
// to standard error), for "arjx p a.arj notes.txt | less".  The engine
// writes files only: the entries are extracted into a scratch folder of
// their own and copied out from there, each removed once it is out.
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "commands.h"
#include "entry_runs.h"
#include "host_callbacks.h"
#include "interrupt.h"
#include "paths.h"
#include "progress_bar.h"
#include "session.h"
#include "text_encoding.h"
#include "wildcards.h"

namespace arjx {

namespace {

// The scratch folder, removed with whatever is left in it.
class ScratchFolder {
public:
    ScratchFolder() : path_(MakeScratchFolder()) {}
    ~ScratchFolder() {
        if (!path_.empty()) RemoveTree(path_.substr(0, path_.size() - 1));
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return path_; }  // with a final separator; empty when none was made

private:
    std::string path_;
};

// Copies the file to standard output; false when standard output takes no more.
bool CopyToOutput(const std::string& path, bool* readFailed) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *readFailed = true;
        return true;
    }
    char buffer[65536];
    size_t got;
    bool written = true;
    while (written && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        written = std::fwrite(buffer, 1, got, stdout) == got;
    std::fclose(file);
    return written && std::fflush(stdout) == 0;
}

}  // namespace

int PrintEntries(const EngineApi& api, const CommandLine& line) {
    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;
    MaskList masks(api);
    if (!SelectSomeByMasks(api, line.operands, line.archive, &masks)) return kExitArchiveError;
    ScratchFolder scratch;
    if (scratch.Path().empty() || ToEngineForm(scratch.Path()).size() > kMaxEnginePath) {
        PrintError(nullptr, line.archive, "no folder for the entries on their way out could be made");
        return kExitArchiveError;
    }
    DecompExtraFeatures options{};
    options.PathMode = 2;
    options.OverwriteAll = 1;
    const std::string folder = ToEngineForm(scratch.Path());
    std::memcpy(options.OutputDir, folder.c_str(), folder.size() + 1);
    api.SetDecompExtraFeatures(&options);

    // Standard output holds the entries alone: no lines, no bar.
    ProgressBar bar(false);
    RunState state;
    state.bar = &bar;
    state.archive = line.archive;
    state.reportRenames = false;  // two entries of one name both go out, from the scratch folder
    IgnoreBrokenPipe();
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Each entry goes out once it is done, which the next entry's name (or
    // the end of the run) tells, and its file goes: the scratch folder
    // never holds more than one entry.
    bool closed = false;
    const auto writeOut = [&]() {
        const size_t k = static_cast<size_t>(state.named) - 1;
        const bool failed = !state.failedEntries.empty() && state.failedEntries.back() == k;
        const std::string path = PathFromAnsi(state.lastOutput);
        const bool isFolder = KindOf(path) == PathKind::Directory;
        if (!failed && !isFolder && !closed && !state.lastOutput.empty()) {
            bool readFailed = false;
            // A reader that has gone (less quit) wants no more.
            if (!CopyToOutput(path, &readFailed)) {
                closed = true;
                state.stopWanted = true;
            }
            if (readFailed) PrintError(nullptr, line.archive + ": " + state.lastName, "the extracted file cannot be read back");
        }
        if (!isFolder) RemoveFile(path);
    };
    state.previousEntryDone = writeOut;
    RegisterRunCallbacks(api, &state);
    RegisterEntryFailedCallback(api, &state);
    RegisterVolumeReadCallback(api, &state);
    if (line.chapterGiven) api.SetChapterArc(line.chapter, 0);

    api.SetArchiveStatus(0);
    api.ExtractFileMaskListArc(masks.Get());
    const uint32_t status = api.GetArchiveStatus();
    if (state.named > 0) writeOut();
    if (closed) return kExitArchiveError;
    if (status == StatusOk && state.named == 0 && line.chapterGiven) {
        PrintError(nullptr, line.archive, "the chapter given holds no entries");
        return kExitArchiveError;
    }
    const bool damaged = status == StatusArchiveDamaged || status == StatusArchiveTruncated;
    if (status != StatusOk && status != StatusVolumeMissing && !damaged)
        return state.failureReported ? kExitArchiveError : ReportRunStatus(nullptr, line.archive, state, status);
    if (damaged) ReportArchiveDamage(api, line.archive, status);
    if (!state.failedEntries.empty())
        ReportFailedEntries(line.archive, static_cast<int>(state.failedEntries.size()), static_cast<size_t>(state.named));
    if (status == StatusVolumeMissing) return ReportVolumeMissing(api, nullptr, line.archive, state, nullptr);
    return damaged || !state.failedEntries.empty() ? kExitArchiveError : kExitSuccess;
}

}  // namespace arjx
