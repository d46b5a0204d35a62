/*
 * Answers the engine's calls during a run and turns them into printed lines, bar updates and
 * counts in one RunState, which comes back to the callbacks as the user pointer. Naming an entry
 * sets the last name, destination and output path and opens that entry's slots; the rename and
 * replace callbacks that follow read or mark those values, so they depend on the naming call
 * having come first. An interrupt is polled here and handed to the engine as a stop or cancel
 * answer. The functions at the end connect the callbacks, and the two accessors cut single paths
 * or names out of the joined strings.
 */
#include "host_callbacks.h"

#include <cstdio>
#include <cstring>

#include "interrupt.h"
#include "paths.h"
#include "progress_bar.h"
#include "session.h"
#include "terminal.h"
#include "text_encoding.h"

namespace arjx {

namespace {

RunState* StateOf(void* user) { return static_cast<RunState*>(user); }

// The names the engine hands over begin with a backslash.
std::string WithoutLeadingBackslash(const char* name) {
    // A null name gives an empty string, so callers can pass on what the engine gave them
    // unchecked. "\docs\a.txt" goes to ToNativeForm as "docs\a.txt"; a name without the backslash
    // goes through whole.
    if (name == nullptr) return std::string();
    return ToNativeForm(name[0] == '\\' ? name + 1 : name);
}

void ARJCALLBACK OnSignal(void* user, int64_t total, int32_t /*code*/) {
    // The engine keeps this function across InitArcFile with a null user
    // pointer: only a registered one counts.
    if (user != nullptr) StateOf(user)->bar->SetTotal(total);
}

void ARJCALLBACK OnFileName(void* user, const char* source, const char* destination) {
    RunState* state = StateOf(user);
    ++state->named;
    if (state->adding) {
        // Naming another path means the one before it was added, so its held line is printed
        // before the state is overwritten.
        FinishRunLines(state);
        state->lastName = NameForDisplay(WithoutLeadingBackslash(destination));
        state->lastSource = WithoutLeadingBackslash(source);
    } else {
        // Must run before lastOutput is set below, since it deletes the file of the previous entry
        // through that field.
        RemoveLastOutput(state);
        // Stored names come in the ANSI code page; the output folder is ours.
        state->lastName = NameForDisplay(WithoutLeadingBackslash(source));
        const std::string path = destination != nullptr ? ToNativeForm(destination) : std::string();
        const std::string& folder = state->outputFolder;
        // The full folder is swapped for the form the user typed. With outputFolder "/home/u/out/"
        // and outputFolderShown "out/", the path "/home/u/out/a/b.txt" is shown as "out/a/b.txt".
        if (!folder.empty() && path.compare(0, folder.size(), folder) == 0) {
            state->lastDestination = PathForDisplay(state->outputFolderShown) + NameForDisplay(path.substr(folder.size()));
        } else {
            state->lastDestination = NameForDisplay(path);
        }
        if (state->keepEveryOutput) {
            state->everyOutput += path;
            state->everyOutputEnds.push_back(static_cast<uint32_t>(state->everyOutput.size()));
            const size_t length = source != nullptr ? std::strlen(source) : 0;
            state->namedFolders.push_back(length > 0 && source[length - 1] == '\\');
            if (state->keepEveryName && length > 0) {
                state->everyName.append(source + 1, length - 1);  // without the leading backslash
                state->everyNameEnds.push_back(static_cast<uint32_t>(state->everyName.size()));
            }
        } else {
            // k is the place of this entry in the run. An empty string is stored for an unwanted
            // entry, or one beyond the end of outputWanted, so that later indexes still match the
            // entries.
            const size_t k = state->outputPaths.size();
            state->outputPaths.push_back(k < state->outputWanted.size() && state->outputWanted[k] ? path
                                                                                                : std::string());
        }
        state->lastOutput = path;
        // The slot starts as not kept; OnReplace sets it through back(), which is this entry until
        // the next one is named.
        state->keptFiles.push_back(false);
    }
    state->bar->SetItem(state->lastName);
    if (state->verb == nullptr) return;
    const std::string line = std::string(state->verb) + " " + state->lastName;
    // While adding, the line waits, because the path may still be skipped and OnSkip then drops
    // it.
    if (state->adding)
        state->pendingLine = line;
    else
        state->bar->PrintLine(stdout, line);
}

// Extraction: the entry just named was written under a new name, since an
// earlier entry of the run had its output path ("x: renamed to x (2): ...",
// the new name as the output path is shown, with the output folder).
void ARJCALLBACK OnRenamed(void* user, const char* /*source*/, const char* /*newPath*/) {
    RunState* state = StateOf(user);
    if (state->adding || state->removeOutputs) return;
    state->bar->PrintLine(stderr, state->lastName + ": renamed to " + state->lastDestination +
                                      ": an earlier entry had its name");
}

int32_t ARJCALLBACK OnProgress(void* user, int32_t percent, int32_t bytes) {
    if (Interrupted()) return 0;  // the engine stops with StatusCancelled
    // The test matters because the cast is unsigned: -1 would become 18446744073709551615.
    if (bytes > 0) StateOf(user)->bytesReported += static_cast<uint64_t>(bytes);
    StateOf(user)->bar->Advance(percent, bytes);
    return 1;
}

int32_t ARJCALLBACK OnReplace(void* user, const FindDataRecord* /*existing*/, const FindDataRecord* /*replacement*/) {
    const int32_t kReplace = 0, kSkip = 1, kCancel = 2;
    RunState* state = StateOf(user);
    if (Interrupted()) return kCancel;
    // The policy can change in the middle of a run: answering "all" below stores ReplaceAll, so
    // later files are replaced without a question.
    switch (state->replace) {
        case ReplacePolicy::ReplaceAll:
            return kReplace;
        case ReplacePolicy::Refuse:
            ++state->refused;
            if (!state->keptFiles.empty()) state->keptFiles.back() = true;
            PrintError(state->bar, state->lastDestination, "exists; not replaced");
            return kSkip;
        case ReplacePolicy::Ask:
            break;
    }
    state->bar->Hide();
    switch (AskReplace(state->lastDestination)) {
        case ReplaceAnswer::Yes:
            return kReplace;
        case ReplaceAnswer::All:
            state->replace = ReplacePolicy::ReplaceAll;
            return kReplace;
        case ReplaceAnswer::No:
            // Counted apart from refused, which stands for files kept with nobody to ask.
            ++state->kept;
            if (!state->keptFiles.empty()) state->keptFiles.back() = true;
            state->bar->PrintLine(stdout, "Kept " + state->lastDestination);
            return kSkip;
        case ReplaceAnswer::Quit:
            break;
    }
    return kCancel;
}

int32_t ARJCALLBACK OnSkip(void* user, const char* path) {
    RunState* state = StateOf(user);
    if (Interrupted()) return 2;  // cancel
    ++state->skipped;
    state->pendingLine.clear();  // not added
    PrintError(state->bar, PathForDisplay(ToNativeForm(path != nullptr ? path : "")), "not found; skipped");
    return 1;  // skip it and go on
}

int32_t ARJCALLBACK OnSfxProgress(void* user, int32_t percent, int32_t bytes) {
    RunState* state = StateOf(user);
    if (Interrupted()) return 0;  // the library stops with StatusCancelled
    if (!state->writingVolumes) {
        // From here on the bar follows the library's percentages.
        state->writingVolumes = true;
        state->bar->SetTotal(0);
    }
    state->bar->Advance(percent, bytes);
    return 1;
}

// Returns 1 to have the engine look for the volume again and 0 to stop. The bar may be null here,
// unlike in the other callbacks.
int32_t AnswerMissingVolume(RunState* state, const char* volumePath, int32_t volumeNumber) {
    const std::string path = PathFromAnsi(ToNativeForm(volumePath != nullptr ? volumePath : ""));
    if (!Interrupted() && state->askForVolumes && !state->volumesDeclined) {
        if (state->bar != nullptr) state->bar->Hide();
        std::fflush(stdout);
        std::fprintf(stderr,
                     "Volume %d of the set is missing: %s\n"
                     "Put it in place and press Enter to look again, or q and Enter to stop: ",
                     static_cast<int>(volumeNumber), PathForDisplay(path).c_str());
        std::fflush(stderr);
        char answer[64];
        const bool ended = std::fgets(answer, sizeof answer, stdin) == nullptr;
        if (ended) std::fputc('\n', stderr);
        // A line longer than the buffer is read to its end, or its rest would be taken as the next
        // answer. Of 100 characters and a line end, fgets takes 63 and the loop discards the other
        // 37 with the line end.
        if (!ended && std::strchr(answer, '\n') == nullptr) {
            int ch;
            do ch = std::fgetc(stdin); while (ch != EOF && ch != '\n');
        }
        // Interrupted is asked again because the signal may have come during the wait for input.
        if (!ended && answer[0] != 'q' && answer[0] != 'Q' && !Interrupted()) return 1;
    }
    // Reached after a stop answer and also when no question was put, so declinedVolume names the
    // latest volume refused either way.
    state->volumesDeclined = true;
    state->declinedVolume = path;
    return 0;
}

int32_t ARJCALLBACK OnReadVolume(void* user, const char* volumePath, int32_t volumeNumber) {
    return AnswerMissingVolume(StateOf(user), volumePath, volumeNumber);
}

int32_t ARJCALLBACK OnNextDisk(void* user, const char* nextVolumePath, int32_t volumeNumber) {
    RunState* state = StateOf(user);
    // The support library reports progress on the first volume before it
    // asks for a disk: a question before that is the engine's, reading the
    // attached archive, which is a volume of a set.
    if (!state->writingVolumes) return AnswerMissingVolume(state, nextVolumePath, volumeNumber);
    if (Interrupted()) return 0;
    ++state->volumesAsked;
    if (!IsTerminal(stdin)) return 1;  // nobody to ask: the disk counts as in place
    state->bar->Hide();
    const std::string name = PathForDisplay(ToNativeForm(nextVolumePath != nullptr ? nextVolumePath : ""));
    std::fflush(stdout);
    std::fprintf(stderr, "Insert the disk for volume %d (%s) and press Enter, or q and Enter to stop: ",
                 static_cast<int>(volumeNumber), name.c_str());
    std::fflush(stderr);
    char answer[64];
    if (std::fgets(answer, sizeof answer, stdin) == nullptr || answer[0] == 'q' || answer[0] == 'Q') return 0;
    // An interrupt during the wait counts as stop, even if a line was read.
    return Interrupted() ? 0 : 1;
}

// Never asks: without ReplaceAll the existing volume stays and its name is left in keptVolume for
// the caller.
int32_t ARJCALLBACK OnReplaceVolume(void* user, const FindDataRecord* existing,
                                    const FindDataRecord* /*replacement*/) {
    const int32_t kReplace = 0, kKeep = 1, kCancel = 2;
    RunState* state = StateOf(user);
    if (Interrupted()) return kCancel;
    if (state->replace == ReplacePolicy::ReplaceAll) return kReplace;
    state->keptVolume = existing != nullptr ? existing->FileName : "";
    return kKeep;
}

}  // namespace

// Each end is also the next start. Paths "a/x" and "b" are stored as "a/xb" with ends 3 and 4, so
// k = 1 starts at 3 and takes 1 character. k must be below everyOutputEnds.size().
std::string EveryOutputPath(const RunState& state, size_t k) {
    const uint32_t start = k == 0 ? 0 : state.everyOutputEnds[k - 1];
    return state.everyOutput.substr(start, state.everyOutputEnds[k] - start);
}

// Same layout as EveryOutputPath, but the text keeps the engine's form; k must be below
// everyNameEnds.size().
std::string EveryName(const RunState& state, size_t k) {
    const uint32_t start = k == 0 ? 0 : state.everyNameEnds[k - 1];
    return state.everyName.substr(start, state.everyNameEnds[k] - start);
}

void RemoveLastOutput(RunState* state) {
    // Does nothing before the first entry is named, or in a run with keepEveryOutput, which leaves
    // outputPaths empty. An empty scratchFolder must stop here, since it would match as a prefix
    // of any path.
    if (!state->removeOutputs || state->outputPaths.empty() || state->scratchFolder.empty()) return;
    const std::string& last = state->lastOutput;
    if (last.compare(0, state->scratchFolder.size(), state->scratchFolder) != 0) return;
    const std::string path = PathFromAnsi(ToNativeForm(last));
    // Folders and paths where no file was written are left alone.
    if (KindOf(path) == PathKind::File) RemoveFile(path);
}

void FinishRunLines(RunState* state) {
    if (state->pendingLine.empty()) return;
    state->bar->PrintLine(stdout, state->pendingLine);
    // Cleared so that a second call prints nothing.
    state->pendingLine.clear();
}

// The engine gets the bare pointer, so state must outlive the run, and state->bar must be set
// before the first callback, as these use it without a null check.
void RegisterRunCallbacks(const EngineApi& api, RunState* state) {
    api.SetSetSignalProc(state, OnSignal);
    api.SetSetFileNameProc(state, OnFileName);
    api.SetSetRenamedProc(state, OnRenamed);
    api.SetSetProgressProc(state, OnProgress);
}

void RegisterReplaceCallback(const EngineApi& api, RunState* state) { api.SetOkToReplaceProc(state, OnReplace); }

void RegisterSkipCallback(const EngineApi& api, RunState* state) { api.SetSkipFileProc(state, OnSkip); }

void RegisterVolumeCallbacks(const EngineApi& api, RunState* state) {
    api.SetSetSfxProgressProc(state, OnSfxProgress);
    api.SetGetNextDiskProc(state, OnNextDisk);
    api.SetOkToReplaceProc(state, OnReplaceVolume);
}

// Uses the same setter as OnNextDisk, which itself hands over to AnswerMissingVolume until the
// first progress report of the support library.
void RegisterVolumeReadCallback(const EngineApi& api, RunState* state) {
    api.SetGetNextDiskProc(state, OnReadVolume);
}

}  // namespace arjx
