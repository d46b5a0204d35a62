// The engine's list of the selected entries with everything it tells of
// them, for the listings that show every field (arjx v, arjx l --json).
#pragma once

#include <string>

#include "command_line.h"
#include "engine_api.h"

namespace arjx {

class DetailedListing {
public:
    explicit DetailedListing(const EngineApi& api);
    ~DetailedListing();
    DetailedListing(const DetailedListing&) = delete;
    DetailedListing& operator=(const DetailedListing&) = delete;

    // Lists what the command line's masks select of the archive attached,
    // in its chapter (the labels too, marking where chapters end), with the
    // comments; false with the message printed when it cannot be read or
    // the masks select nothing.
    bool Build(const CommandLine& line);

    const ArcFileList& Entries() const { return entries_; }
    // The summary of the entries listed.
    const ArchiveInfo& Info() const { return info_; }
    bool VolumeMissing() const { return volumeMissing_; }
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
    ArcFileList entries_;
    ArchiveInfo info_{};
    bool volumeMissing_ = false;
    bool hasVolumes_ = false;
    unsigned firstVolume_ = 0;
    std::string comment_;
    bool hasComment_ = false;
};

}  // namespace arjx
