/*
 * Runs one entry through a decoder and gathers what came out. DecodeBytes wraps the compressed
 * bytes in a temporary file and passes it to DecodeFileData, which positions the input, fills a
 * transfer record, picks the decoder by method and copies the record's results into the outcome.
 * Progress calls reach RecordProgress through the engine's callback and two file-level variables,
 * so calls must not overlap.
 */
#include "decode_harness.h"

#include <gtest/gtest.h>

#include "decode/fastest_decoder.h"
#include "decode/huffman_decoder.h"
#include "core/engine_state.h"
#include "extract/extraction.h"
#include "platform/file_io.h"

using arj::Engine;

namespace arjtest {
namespace {

ProgressPlan ActivePlan;
std::vector<std::pair<int32_t, int32_t>>* ProgressLog = nullptr;

int32_t ARJCALLBACK RecordProgress(void*, int32_t percent, int32_t bytes) {
    ProgressLog->emplace_back(percent, bytes);
    // The call is logged before the comparison, so the size is its 1-based number and a CancelAt
    // of 0 never matches.
    return static_cast<int>(ProgressLog->size()) == ActivePlan.CancelAt ? 0 : 1;
}

}  // namespace

DecodeOutcome DecodeFileData(const std::string& archive, uint32_t offset, int method, int32_t packedSize,
                             int32_t originalSize, DecodeMode mode, const ProgressPlan& plan) {
    DecodeOutcome outcome;
    TempDir dir;
    ActivePlan = plan;
    // Points into a local, so it is cleared again before returning.
    ProgressLog = &outcome.Progress;
    Engine.ArchiveStatus = 0;
    Engine.Callbacks.ProgressProc = {nullptr, plan.Registered ? RecordProgress : nullptr};

    // The decoder takes its input, output, counters and progress observer as
    // parameters: none of the engine's session fields is involved, and its
    // status comes back from the call.  The observer is the engine's own,
    // so the progress reports are those a host sees.
    const arj::FileHandle input = arj::OpenFile(EnginePath(archive).c_str(), "rb");
    EXPECT_NE(input, arj::InvalidHandle) << archive;
    EXPECT_EQ(arj::SeekFile(input, static_cast<int32_t>(offset), 0), static_cast<int32_t>(offset));
    arj::DecodeOutput output = arj::NoDecodeOutput();
    if (mode == DecodeMode::Extract) {
        output = arj::OutputToFile(arj::OpenFile(dir.EngineFile("out").c_str(), "wb"));
        EXPECT_NE(output.Sink.Context, reinterpret_cast<void*>(arj::InvalidHandle));
    }

    arj::TransferState t;
    arj::ClearTransferCounters(&t);
    t.StepBytes = 0;
    t.Crc = 0xFFFFFFFFu;
    t.PackedLeft = packedSize;
    t.OriginalSize = originalSize;
    // Shared by all calls, so an entry may start on a decoder that has already run others, even
    // ones that failed.
    static arj::Decoder decoder;
    const arj::ByteSource source = arj::SourceFromFile(input);
    if (method == 4)
        outcome.Status = arj::DecodeFastestEntry(decoder, t, source, output, arj::HostProgress);
    else
        outcome.Status = arj::DecodeHuffmanEntry(decoder, t, source, output, arj::HostProgress);
    // The CRC starts as all ones and is complemented here: an entry that yields no bytes gives 0.
    outcome.Crc = ~t.Crc;
    outcome.BytesDone = t.BytesDone;
    outcome.PackedLeft = t.PackedLeft;
    arj::CloseFile(input);
    if (output.Write) {
        // Closed before the file is read back, so that buffered output is included.
        arj::CloseFile(reinterpret_cast<arj::FileHandle>(output.Sink.Context));
        outcome.Output = ReadWholeFile(dir.NativeFile("out"));
    }
    Engine.Callbacks.ProgressProc = {nullptr, nullptr};
    Engine.ArchiveStatus = 0;
    ProgressLog = nullptr;
    return outcome;
}

DecodeOutcome DecodeBytes(const DecodeRun& run, const ProgressPlan& plan) {
    TempDir dir;
    // Three bytes in front, matching the offset of 3 passed below.
    std::vector<uint8_t> file = {'x', 'y', 'z'};
    file.insert(file.end(), run.Data.begin(), run.Data.end());
    // What follows the entry must not leak into it.
    file.insert(file.end(), 64, 0xFF);
    WriteWholeFile(dir.NativeFile("a.arj"), file);
    // Only a negative PackedSize selects the data's own size; 0 is taken literally as an empty
    // entry.
    const int32_t packed = run.PackedSize >= 0 ? run.PackedSize : static_cast<int32_t>(run.Data.size());
    return DecodeFileData(dir.NativeFile("a.arj"), 3, run.Method, packed, run.OriginalSize, run.Mode, plan);
}

std::vector<uint8_t> Repeat(const std::string& text, size_t times) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), text.begin(), text.end());
    return out;
}

}  // namespace arjtest
