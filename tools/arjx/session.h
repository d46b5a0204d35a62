// What every command does with the engine: attach to the archive (and end
// the session on every way out), hand over mask lists, and turn the archive
// status into a message and an exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_api.h"

namespace arjx {

class ProgressBar;

const int kExitSuccess = 0;
const int kExitArchiveError = 1;
const int kExitUsage = 2;

// The longest path the engine takes, without the terminating zero.
const size_t kMaxEnginePath = 259;

// A FileMaskList of the tool, released through the engine that allocated its nodes.
class MaskList {
public:
    explicit MaskList(const EngineApi& api);
    ~MaskList();
    MaskList(const MaskList&) = delete;
    MaskList& operator=(const MaskList&) = delete;

    // Appends a mask or path in the engine's form; false when the engine refuses it.
    bool Append(const std::string& engineText);
    const FileMaskList* Get() const { return &list_; }
    // The masks of the command line selected no entry (the list is empty,
    // which to the engine would select every one).
    void SetSelectsNothing() { selectsNothing_ = true; }
    bool SelectsNothing() const { return selectsNothing_; }

private:
    const EngineApi& api_;
    FileMaskList list_;
    bool selectsNothing_ = false;
};

// One engine session; DoneArcFile runs when it ends.
class Session {
public:
    explicit Session(const EngineApi& api) : api_(api) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // InitArcFile on an existing archive.  On failure prints why and returns false.
    bool Attach(const std::string& nativeArchive);
    // CreateArcFile for an archive that does not exist yet.
    bool Create(const std::string& nativeArchive);

private:
    bool CheckPath(const std::string& nativeArchive);

    const EngineApi& api_;
    bool open_ = false;
};

// "arjx: SUBJECT: MESSAGE" on standard error, through the bar.
void PrintError(ProgressBar* bar, const std::string& subject, const std::string& message);
// The message of a non-zero archive status for subject; returns kExitArchiveError.
int ReportStatus(ProgressBar* bar, const std::string& subject, uint32_t status);
// The same, but a file failure (StatusFileError, StatusWriteShort) reads as
// reason (what the tool found out, e.g. "permission denied") when there is one.
int ReportStatus(ProgressBar* bar, const std::string& subject, uint32_t status, const std::string& reason);

// Why the archive (native path) cannot be written, as "cannot change the
// archive: REASON", for a status of the rewrite that says a file failed;
// empty when nothing explains it.
std::string WhyArchiveCannotChange(const std::string& nativeArchive);

// The message of a status that ended a run of extraction, testing or
// deletion; failures that belong to an entry name the entry in progress.
struct RunState;
int ReportRunStatus(ProgressBar* bar, const std::string& archive, const RunState& state, uint32_t status,
                    const std::string& reason = std::string());

// The end of a read of a volume set that lacks a volume (StatusVolumeMissing):
// the volume given up on (state.declinedVolume) or, when none was asked
// for, that the archive begins with a piece of a file from an earlier
// volume.  With notDone ("tested", "extracted") also how many files the run
// left out for not being whole: partialFiles, or when it is -1 the count
// of the archive's summary.  Returns kExitArchiveError.
int ReportVolumeMissing(const EngineApi& api, ProgressBar* bar, const std::string& archive, const RunState& state,
                        const char* notDone, int partialFiles = -1);

// Builds the list of masks given on the command line ("*.*" when there are
// none).  On a refused mask prints why and returns false.
bool BuildMaskList(const std::vector<std::string>& nativeMasks, MaskList* masks);

// How many entries the masks select in every chapter (as the rewrites take
// them; the session then selects every chapter); -1 (with the message printed) when the
// archive cannot be read.
int CountSelected(const EngineApi& api, const MaskList& masks, const std::string& archive);

}  // namespace arjx
