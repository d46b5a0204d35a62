// The archive's own headers, read by the tool where the engine's list would
// cost a record of 488 bytes per entry: the header an entry's listing
// points at, and the entries an extraction named, found by walking the
// headers from the start of the archive.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "arjengine.h"
#include "entry_runs.h"

namespace arjx {

struct RunState;

// The archive read in large pieces: the headers asked for lie in order
// (increasing for the files, decreasing for the folders) and mostly close
// together, so most come from the piece in memory.
class HeaderReader {
public:
    explicit HeaderReader(const std::string& path);
    ~HeaderReader();
    HeaderReader(const HeaderReader&) = delete;
    HeaderReader& operator=(const HeaderReader&) = delete;
    bool IsOpen() const { return file_ != nullptr; }

    // The count bytes at pos (at most the size of a piece); false when the
    // archive ends before them.
    bool Read(uint64_t pos, unsigned char* out, size_t count);

private:
    std::FILE* file_;
    uint64_t start_ = 0;
    size_t length_ = 0;
    std::vector<unsigned char> piece_;
};

// Whether the archive starts with its main header (not behind a program).
bool StartsWithMainHeader(const std::string& archive);

// The entries of an archive that starts with its main header, walked from
// there to the end marker and handed to visit in order, each as the
// engine's list of every entry ("*.*", comments read) gives it: the name,
// sizes, stamp (a UNIX host's as the engine converts it), attributes
// (likewise), method, flags, garbled mark and comment (Comment, valid during
// the call).  False as soon as the walk cannot speak for the engine, when
// visit may have seen some entries: a header that is not sound or is cut, a
// name or loaded comment that is not plain printable ASCII (tabs and line
// ends allowed in comments), a name the engine would cut or "*.*" would
// not select, the end marker right behind the main header (the engine
// then looks on), an entry past 2 GiB, or a mark of a volume set or of
// chapters (the main header's volume flag or current chapter, a piece of a
// split file, a chapter label): the engine reads those archives its own way.
bool WalkEntriesAsListed(const std::string& archive, const std::function<void(const ArcFileItem&)>& visit);

// The entries of a run that named them all before anything was listed
// (state.keepEveryOutput), in the order named, as ListEntries would list
// them for what RestoreEntryMetadata needs.  The headers are read only
// where that needs them (always on Linux, for the permission bits; on
// Windows only when a folder was named): the walk from the main header (at
// the archive's first byte, or the first one behind a program) must meet
// exactly the entries named before the end marker: as many, or, when the
// run kept the names, those names in order (a header whose name is not
// plain ASCII matches none), folders where the engine named folders.
// False when it does not (also a damaged archive, a volume set or a chapter
// archive, as for WalkEntriesAsListed): the caller lists the entries instead.
bool EntriesFromHeaders(const std::string& archive, const RunState& state, EntryList* entries);

}  // namespace arjx
