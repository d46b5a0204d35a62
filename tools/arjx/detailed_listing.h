// The engine's list of the selected entries with everything it tells of
// them, for the listings that show every field (arjx v, arjx l --json).
#pragma once

#include <string>

#include "command_line.h"
#include "engine_api.h"
#include "host_callbacks.h"
#include "session.h"

namespace arjx {

class DetailedListing {
public:
    explicit DetailedListing(const EngineApi& api);
    ~DetailedListing();
    DetailedListing(const DetailedListing&) = delete;
    DetailedListing& operator=(const DetailedListing&) = delete;

    // Attaches the command line's archive (a missing volume of a set asked
    // for on a terminal) and lists what its masks select, in its chapter
    // (the labels too, marking where chapters end), with the comments;
    // false with the message printed when it cannot be read or the masks
    // select nothing.
    bool Build(const CommandLine& line);

    const ArcFileList& Entries() const { return entries_; }
    // The summary of the entries listed.
    const ArchiveInfo& Info() const { return info_; }
    bool VolumeMissing() const { return volumeMissing_; }
    // What the run's callbacks learnt (a volume the user declined).
    const RunState& State() const { return state_; }
    // Whether the archive has chapters, and whether it is (or was cut from)
    // a volume set, so that the listings show those columns.
    bool HasChapters() const { return info_.CurrentChapter > 0; }
    bool HasVolumes() const { return hasVolumes_; }
    // The number in its set of the volume attached (1 for NAME.ARJ), from
    // which the entries' volumes count.
    unsigned FirstVolume() const { return firstVolume_; }
    // The archive comment (ANSI), and whether there is one.
    const std::string& Comment() const { return comment_; }
    bool HasComment() const { return hasComment_; }

private:
    const EngineApi& api_;
    // Declared before the list, so that the list goes before the archive.
    Session session_;
    RunState state_;
    ArcFileList entries_;
    ArchiveInfo info_{};
    bool volumeMissing_ = false;
    bool hasVolumes_ = false;
    unsigned firstVolume_ = 0;
    std::string comment_;
    bool hasComment_ = false;
};

}  // namespace arjx
