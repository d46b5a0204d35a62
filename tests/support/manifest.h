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
};

std::vector<ManifestRow> LoadManifest();
// The names of the archives in manifest order, each once: those that the
// checks over every archive take as plain single archives.  The volume set
// (vol.arj, vol.a01, ...), the chapter archive and cp866.arj (whose names are
// in another DOS code page) are left out; they need checks of their own.
std::vector<std::string> ManifestArchives(const std::vector<ManifestRow>& rows);

}  // namespace arjtest
