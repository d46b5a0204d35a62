// The archive summary shown to hosts: file count, totals, ratio.
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// Converts an ARJ host-system byte to the host's operating-system code.
int32_t ConvertHostOs(int32_t hostSystem);

// Compressed size as a percentage of the original size.  Both are halved
// until the compressed total is below 20 MiB, so the product stays small.
int32_t CompressionRatio(int64_t compressed, int64_t original);

// Summarises list into Engine.Info (converting the HostOs of its files) and
// returns the ratio.  endMarkerFound tells whether the scan that built list
// ended at the end marker; Info's EndMarkerMissing says the opposite.
int32_t SummariseList(ArcFileList* list, bool endMarkerFound);

// The same summary taken one entry at a time, in the order the scan lists
// them, so that no list need be kept: StartSummary, AddToSummary for each
// entry (first for the first one), FinishSummary, which returns the ratio.
void StartSummary();
void AddToSummary(ArcFileItem* entry, bool first);
int32_t FinishSummary(bool endMarkerFound);
// Adds what the scan behind the summary learnt of a volume set and the
// chapters of archive.
struct ScanFacts;
void SummariseSetAndChapters(const ScanFacts& facts, uint8_t currentChapter);

}  // namespace arj
