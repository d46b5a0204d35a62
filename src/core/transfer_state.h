// The counters of one file's data transfer, shared by extraction and adding.
#pragma once
#include <cstdint>

namespace arj {

struct TransferState {
    // Cleared together by whoever starts a transfer.
    uint32_t Crc;          // running CRC-32 register (starts all ones)
    int32_t Unpackable;    // encoder: output grew beyond OriginalSize
    int32_t BytesDone;     // original bytes handled so far
    int32_t OriginalSize;  // the file's original size
    int32_t PackedLeft;    // decoding: compressed bytes left; encoding: written
    // Kept apart: bytes handled in the latest step, passed with each report.
    int32_t StepBytes;
};

// Clears the first five fields (not StepBytes).
inline void ClearTransferCounters(TransferState* state) {
    state->Crc = 0;
    state->Unpackable = 0;
    state->BytesDone = 0;
    state->OriginalSize = 0;
    state->PackedLeft = 0;
}

}  // namespace arj
