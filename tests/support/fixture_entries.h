// A minimal reader of ARJ local headers for tests: where each entry's
// compressed data lies in an archive, read independently of the engine's
// own scan.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace arjtest {

struct FixtureEntry {
    std::string Name;        // stored bytes ('/' separators)
    int Method = 0;
    int FileType = 0;
    int Flags = 0;
    uint32_t CompressedSize = 0;
    uint32_t OriginalSize = 0;
    uint32_t Crc = 0;
    uint32_t DataOffset = 0;  // first byte of the compressed data
    uint32_t HeaderOffset = 0;  // the header's id
    int FirstChapter = 0;     // the chapters the entry belongs to (0 without chapters)
    int LastChapter = 0;
    // A piece that goes on from the previous volume (flags 0x08): where in
    // the whole file it starts; 0 for every other entry.
    uint32_t Position = 0;
};

// The entries of an archive, in order.  The main header is the first header
// whose basic-header CRC matches (so an archive may sit behind other data);
// the walk stops at the end marker or at the first header that does not fit.
std::vector<FixtureEntry> ReadFixtureEntries(const std::vector<uint8_t>& archive);
// The archive's current chapter, from its main header (0 without chapters).
int CurrentChapterOf(const std::vector<uint8_t>& archive);

// A fixture archive's native path (tests/data/fixtures/archives/<name>) and
// an original's (tests/data/fixtures/originals/<name>).
std::string FixtureArchive(const std::string& name);
std::string FixtureOriginal(const std::string& storedName);

}  // namespace arjtest
