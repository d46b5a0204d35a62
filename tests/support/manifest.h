// The fixture manifest: one row per main header and per entry of the
// reference archives, as the independent archiver wrote them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace arjtest {

struct ManifestRow {
    std::string Archive;
    bool IsMain = false;
    int32_t MainOffset = 0;   // main rows
    int Index = 0;            // entry rows
    std::string Name;         // raw stored bytes
    int Host = 0, Method = 0, FileType = 0, Flags = 0, FirstHeaderSize = 0;
    uint32_t StampRaw = 0, AccessMode = 0, Compressed = 0, Original = 0, Crc = 0;
    std::string Comment;      // raw bytes
    // The entry's chapters, read from the archive's header by
    // DefaultEntryRows (the manifest has no column for them).
    int FirstChapter = 0, LastChapter = 0;
};

std::vector<ManifestRow> LoadManifest();
// The names of the archives in manifest order, each once.
std::vector<std::string> ManifestArchives(const std::vector<ManifestRow>& rows);

// Whether the archive is a volume of a set: its main header says the set
// goes on in the next volume (flags 0x04), or an entry goes on from a volume
// before it (0x08).  A set lists as one archive, not as its volumes' rows.
bool IsVolume(const std::vector<ManifestRow>& rows, const std::string& archive);
// The archives of ManifestArchives that are no volume of a set.
std::vector<std::string> SingleArchives(const std::vector<ManifestRow>& rows);

// The archive's entry rows that a reader takes by default: in an archive
// with chapters those of the current chapter, without the chapter labels
// (file type 5); in any other archive every entry row.  The chapters come
// from the archive's own headers and are filled in.
std::vector<ManifestRow> DefaultEntryRows(const std::vector<ManifestRow>& rows, const std::string& archive);

// The ANSI (Windows-1252) form of a stored OEM (code page 437) name, for the
// OEM bytes the fixtures' DOS names hold, each as the engine's conversion
// gives it: the same letter where Windows-1252 has it, else its look-alike
// (Greek alpha, gamma and tau become a, G and t).  Other bytes stay as they
// are.
std::string AnsiFromOem(const std::string& stored);

}  // namespace arjtest
