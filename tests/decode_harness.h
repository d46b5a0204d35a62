// Runs the decoders the way extraction does: the compressed bytes in a file,
// an input handle positioned at them, a local transfer record prepared, the
// output written to a file (or nothing written when testing).  Only the
// progress callback is the engine's, told through extraction's observer; the
// status is the decoder's answer.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace arjtest {

enum class DecodeMode { Extract, Test };

struct DecodeRun {
    int Method = 1;
    std::vector<uint8_t> Data;    // compressed bytes
    int32_t OriginalSize = 0;
    int32_t PackedSize = -1;      // default: Data.size()
    DecodeMode Mode = DecodeMode::Extract;
};

struct DecodeOutcome {
    uint32_t Status = 0;
    uint32_t Crc = 0;             // complemented, as the driver compares it
    int32_t BytesDone = 0;
    int32_t PackedLeft = 0;
    std::vector<uint8_t> Output;  // the output file (empty when testing)
    std::vector<std::pair<int32_t, int32_t>> Progress;  // percent, bytes
};

// Answers the progress calls: 0 for the call numbered cancelAt (1-based),
// 1 otherwise; cancelAt 0 never cancels.  Without a progress proc nothing
// is recorded.
struct ProgressPlan {
    bool Registered = true;
    int CancelAt = 0;
};

// Decodes the bytes of a file from offset (the archive path is native).
DecodeOutcome DecodeFileData(const std::string& archive, uint32_t offset, int method, int32_t packedSize,
                             int32_t originalSize, DecodeMode mode, const ProgressPlan& plan = {});
// Writes run.Data to a temporary archive behind a few bytes of other data
// and decodes it.
DecodeOutcome DecodeBytes(const DecodeRun& run, const ProgressPlan& plan = {});

std::vector<uint8_t> Repeat(const std::string& text, size_t times);

}  // namespace arjtest
