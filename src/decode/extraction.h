// Extraction and testing: one driver walks the entry list the scan built,
// asks the host, decodes each entry with the decoder for its method, checks
// its CRC-32 and restores its time and attributes.
//
// A failure ends the run at the entry where it happens; entries already
// extracted stay on disk, a file whose decoding failed is deleted unless the
// host asked to keep broken files, and one whose CRC differs is deleted in
// every case.
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// Answers of DecideOverwrite (the host's own other answers are passed on
// and mean go on).
constexpr int32_t OverwriteReplace = 0;
constexpr int32_t OverwriteSkip = 1;
constexpr int32_t OverwriteStop = 2;

void ExtractEntries(const ArcFileList* list);
int32_t DecideOverwrite(const ArcFileItem* entry, const char* outputPath);
void DecodeEntryData(const ArcFileItem* entry);
void CopyStoredEntry();

// An entry is a directory when its header said so: file type 3 or the
// directory attribute, which the scan marks with a final backslash.
bool IsDirectoryEntry(const ArcFileItem* entry);

}  // namespace arj
