// The callbacks arjx registers with the engine, and what they remember of a
// run: the entry in progress, the answers to the overwrite question, the
// paths skipped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine_api.h"

namespace arjx {

class ProgressBar;

enum class ReplacePolicy {
    Ask,         // ask on the terminal
    ReplaceAll,  // -y, or "all" was answered
    Refuse,      // no terminal to ask on: keep the file, say so
};

struct RunState {
    ProgressBar* bar = nullptr;
    // The bytes the progress reports of the command's runs counted.
    // The line printed per entry ("Extracting", ...); none when null.
    const char* verb = nullptr;
    // Adding: the engine names the path on disk, then the name to store, both
    // as the tool listed them; the other runs name the stored name first.
    // The line of a path is printed only once it was added: when the next
    // one is named, or by FinishRunLines at the end of a run that succeeded.
    bool adding = false;
    std::string pendingLine;

    ReplacePolicy replace = ReplacePolicy::Ask;
    // Extraction gets the full output folder; messages show the folder as
    // the user gave it (empty for the current one), both with a final separator.
    std::string outputFolder;
    std::string outputFolderShown;

    int named = 0;                 // entries or paths the engine named
    std::string lastName;          // stored name of the latest, native form
    std::string lastEngineName;    // the same as the engine named it (extraction, testing)
    std::string lastDestination;   // its output path (extraction) as shown, native form
    std::string lastSource;        // the path on disk (adding), native form
    // Extraction, per entry named in this run: the output path in full
    // (native form), kept only where outputWanted says so (empty otherwise),
    // and whether the existing file there was kept; lastOutput is the path
    // of the entry named last.
    std::vector<std::string> outputPaths;
    std::vector<bool> outputWanted;
    std::vector<bool> keptFiles;
    std::string lastOutput;
    // An extraction made before the entries are listed keeps every output
    // path instead, one after the other in everyOutput (each ends at its
    // entry in everyOutputEnds), and whether each entry is a folder (its
    // stored name ends with a backslash).
    bool keepEveryOutput = false;
    std::string everyOutput;
    std::vector<uint32_t> everyOutputEnds;
    std::vector<bool> namedFolders;
    // With keepEveryName, also the stored names in the engine's form
    // (after masks, which may leave entries out of the run).
    bool keepEveryName = false;
    std::string everyName;
    std::vector<uint32_t> everyNameEnds;
    // Testing by extraction into a scratch folder: each output file is
    // removed once the next entry is named (and by RemoveLastOutput).
    bool removeOutputs = false;
    // Whether an entry written under a new name is told (not when the
    // output folder is the tool's own, as for p).
    bool reportRenames = true;
    // Called as the engine names the next entry, and so once the entry
    // named before it is done (extracted, or reported failed), when set.
    std::function<void()> previousEntryDone;
    // The command wants no more: the engine is told to stop at its next step.
    bool stopWanted = false;
    std::string scratchFolder;     // engine form; only paths below it are removed
    int refused = 0;               // existing files kept because nobody could be asked
    int kept = 0;                  // existing files kept because the user said no
    int skipped = 0;               // missing paths skipped while adding
    int changed = 0;               // files that changed while they were read for adding

    // Self-extracting programs: the support library writes the finished
    // file, in volumes when asked, and reports on its own.
    bool writingVolumes = false;   // its first progress report was seen
    int volumesAsked = 0;          // further disks asked for
    std::string keptVolume;        // an existing volume file not replaced

    // Reading a volume set: the engine asks for a volume it cannot open.
    // Asked on the terminal when askForVolumes; once the answer was to stop,
    // the command asks no more.  declinedVolume is the volume (native form)
    // given up on last: the one a StatusVolumeMissing names.
    bool askForVolumes = false;
    bool volumesDeclined = false;
    std::string declinedVolume;

    // Every entry tried (extraction, testing): the engine tells of each
    // entry that fails, which is reported at once and passed over unless it
    // ends every run (see AnswerEntryFailure).  archive names the archive
    // in those messages; failedEntries holds each failed entry's place
    // among the entries named (an encrypted one counts as named).
    std::string archive;
    std::vector<size_t> failedEntries;
    bool failureReported = false;  // the failure that ended the run was reported already
    int endsWithoutMarker = -1;    // whether the archive file lacks its end marker; -1 not looked at yet
};

// The output path of the entry named k-th (see RunState::keepEveryOutput).
std::string EveryOutputPath(const RunState& state, size_t k);
// The stored name of the entry named k-th (see RunState::keepEveryName).
std::string EveryName(const RunState& state, size_t k);

// Takes note of an entry the engine names (source, destination as
// SetFileNameProc gets them; destination null when the entry is not
// written, as an encrypted one that fails before it is named), printing
// its line when print.
void NoteNamedEntry(RunState* state, const char* source, const char* destination, bool print);

// Prints the line of the path added last (see RunState::pendingLine).
void FinishRunLines(RunState* state);

// Removes the output file of the entry named last (see RunState::removeOutputs).
void RemoveLastOutput(RunState* state);

// Callbacks every run has: the run's size, entry names, progress (which also
// carries Ctrl-C to the engine).  Registered after InitArcFile/CreateArcFile,
// which clear them.
void RegisterRunCallbacks(const EngineApi& api, RunState* state);
// The engine's report of an entry that failed (extraction, testing):
// reported and passed over, see AnswerEntryFailure.
void RegisterEntryFailedCallback(const EngineApi& api, RunState* state);
// The overwrite question of extraction.
void RegisterReplaceCallback(const EngineApi& api, RunState* state);
// Missing paths while adding (and FIFOs, devices): reported and skipped;
// files that changed while they were read: reported.
void RegisterSkipCallback(const EngineApi& api, RunState* state);
// The support library's reports while it writes a self-extracting program:
// progress, the next disk of a removable drive (asked on the terminal, else
// taken as in place), and existing volume files (replaced with
// ReplacePolicy::ReplaceAll, else kept, which ends the run).  Replaces the
// overwrite question of RegisterReplaceCallback.
void RegisterVolumeCallbacks(const EngineApi& api, RunState* state);
// The engine's question for a volume of a set it reads that cannot be
// opened: asked on the terminal when state->askForVolumes (Enter: look
// again; q or the end of input: stop), else answered with stop.
void RegisterVolumeReadCallback(const EngineApi& api, RunState* state);

}  // namespace arjx
