#include "support/fixture_entries.h"

#include "support/arj_builder.h"
#include "support/test_files.h"

namespace arjtest {
namespace {

uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// The size of the header at pos (id, basic size, basic header, CRC, the
// extended headers), or 0 when none is there.
size_t HeaderAt(const std::vector<uint8_t>& b, size_t pos) {
    if (pos + 4 > b.size() || b[pos] != 0x60 || b[pos + 1] != 0xEA) return 0;
    const size_t basic = U16(b, pos + 2);
    // The end marker has a basic size of 0, so it counts as no header.
    if (basic == 0 || basic > 2600 || pos + 4 + basic + 4 > b.size()) return 0;
    if (Crc32(&b[pos + 4], basic) != U32(b, pos + 4 + basic)) return 0;
    size_t at = pos + 4 + basic + 4;
    for (;;) {
        if (at + 2 > b.size()) return 0;
        const size_t extended = U16(b, at);
        at += 2;
        if (extended == 0) return at - pos;
        // Steps over the extended header and its 4-byte CRC, which is not checked.
        at += extended + 4;
    }
}

// Where the main header lies: the first header that passes its checks.
size_t MainHeaderAt(const std::vector<uint8_t>& b) {
    size_t pos = 0;
    while (pos < b.size() && HeaderAt(b, pos) == 0) ++pos;
    return pos;
}

}  // namespace

std::vector<FixtureEntry> ReadFixtureEntries(const std::vector<uint8_t>& b) {
    std::vector<FixtureEntry> entries;
    size_t pos = MainHeaderAt(b);
    size_t size = HeaderAt(b, pos);
    if (size == 0) return entries;
    pos += size;  // past the main header
    while ((size = HeaderAt(b, pos)) != 0) {
        FixtureEntry e;
        const size_t first = b[pos + 4];
        e.Flags = b[pos + 8];
        e.Method = b[pos + 9];
        e.FileType = b[pos + 10];
        e.CompressedSize = U32(b, pos + 16);
        e.OriginalSize = U32(b, pos + 20);
        e.Crc = U32(b, pos + 24);
        e.HeaderOffset = static_cast<uint32_t>(pos);
        if (first >= 30) {
            e.FirstChapter = b[pos + 32];
            e.LastChapter = b[pos + 33];
        }
        if (first >= 34 && (e.Flags & 0x08) != 0) e.Position = U32(b, pos + 34);
        for (size_t at = pos + 4 + first; at < b.size() && b[at] != 0; ++at) e.Name += static_cast<char>(b[at]);
        e.DataOffset = static_cast<uint32_t>(pos + size);
        entries.push_back(e);
        pos += size + e.CompressedSize;
    }
    return entries;
}

int CurrentChapterOf(const std::vector<uint8_t>& b) {
    const size_t pos = MainHeaderAt(b);
    if (HeaderAt(b, pos) == 0 || b[pos + 4] < 30) return 0;
    return b[pos + 33];
}

std::string FixtureArchive(const std::string& name) { return DataFile("fixtures/archives/" + name); }
std::string FixtureOriginal(const std::string& storedName) { return DataFile("fixtures/originals/" + storedName); }

}  // namespace arjtest
