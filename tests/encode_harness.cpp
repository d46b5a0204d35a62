/*
 * Runs the encoder, its match finder and the Huffman decoder on byte vectors, with temporary files
 * as their input, and returns status, counters and output as plain values. FindItemsOf,
 * EncodeBytes and DecodeBytes share one file-level transfer record, which each prepares before its
 * run, so they must not overlap. EncodeLogged keeps a record of its own and swaps the output file
 * and the host's progress report for callbacks that log every event in order and can fail at a
 * chosen one.
 */
#include "encode_harness.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "decode/huffman_decoder.h"
#include "encode/encoder_state.h"
#include "core/engine_state.h"
#include "core/progress.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"

namespace encodetest {
namespace {

struct RecordingSink {
    std::vector<Item>* Items;
    void Literal(uint8_t b) { Items->push_back(Lit(b)); }
    void Match(uint32_t length, uint32_t distanceCode) {
        // The qualifier is needed: inside this struct a plain Match finds the member function,
        // which hides the helper that builds an Item.
        Items->push_back(encodetest::Match(static_cast<uint16_t>(length), static_cast<uint16_t>(distanceCode)));
    }
};

// The source file of an entry, open while it lives.
class SourceFile {
public:
    // The file name is fixed, so one directory holds one source at a time. Callers declare the
    // TempDir first; destruction in reverse order then closes the handle before the directory
    // object goes.
    SourceFile(const arjtest::TempDir& dir, const std::vector<uint8_t>& data) {
        const std::string name = dir.NativeFile("source.bin");
        EXPECT_TRUE(arjtest::WriteWholeFile(name, data));
        handle_ = arj::OpenFile(dir.EngineFile("source.bin").c_str(), "rb");
        EXPECT_NE(handle_, arj::InvalidHandle);
    }
    ~SourceFile() { arj::CloseFile(handle_); }
    arj::FileHandle Handle() const { return handle_; }

private:
    arj::FileHandle handle_;
};

// The coders take their transfer record as a parameter: the harness keeps
// its own, never the engine's.
arj::TransferState Transfer;

void PrepareTransfer(int32_t originalSize) {
    arj::ClearTransferCounters(&Transfer);
    Transfer.StepBytes = 0;
    // The CRC register starts at all ones and results are read as its complement, so a run that
    // handles no bytes yields 0.
    Transfer.Crc = 0xFFFFFFFFu;
    Transfer.OriginalSize = originalSize;
}

// Every read told to the host, as the engine's adding does.
const arj::ReadObserver HostObserver{[](void*, const arj::TransferState& t) { return arj::TellProgress(t); }, nullptr};

}  // namespace

std::string Describe(const Item& item) {
    std::ostringstream out;
    // Length 0 marks a literal. The distance of a match is printed as its raw code, one less than
    // the distance itself.
    if (item.Length == 0) {
        out << "literal " << static_cast<int>(item.Literal);
    } else {
        out << "match " << item.Length << " code " << item.DistanceCode;
    }
    return out.str();
}

// Faults, status and callbacks are global and would otherwise carry over from one test into the
// next.
void ResetCoderState() {
    arj::fault::Reset();
    arj::SetStatus(0);
    arj::Engine.Callbacks = arj::HostCallbacks{};
    PrepareTransfer(0);
}

// If no encoder can be created, the result is empty and *failure is left unwritten.
std::vector<Item> FindItemsOf(const std::vector<uint8_t>& data, int method, uint32_t* failure) {
    arjtest::TempDir dir;
    SourceFile source(dir, data);
    PrepareTransfer(static_cast<int32_t>(data.size()));
    uint32_t ended = 0;
    arj::Encoder* encoder = arj::CreateEncoder();
    EXPECT_NE(encoder, nullptr);
    if (encoder == nullptr) return {};
    arj::MatchFinder finder = arj::MakeMatchFinder(encoder->Tables, source.Handle(), Transfer, method, HostObserver, &ended);
    std::vector<Item> items;
    RecordingSink sink{&items};
    arj::FindItems(finder, sink);
    // The finder works on the encoder's tables, so the encoder may go only after FindItems has
    // returned.
    arj::DestroyEncoder(encoder);
    if (failure != nullptr) *failure = ended;
    return items;
}

std::vector<uint8_t> ApplyItems(const std::vector<Item>& items) {
    std::vector<uint8_t> out;
    for (const Item& item : items) {
        if (item.Length == 0) {
            out.push_back(item.Literal);
            continue;
        }
        const size_t distance = static_cast<size_t>(item.DistanceCode) + 1;
        // The empty result doubles as the error value; it differs from any non-empty data the
        // caller compares it with.
        if (distance > out.size()) return {};  // reaches before the start
        // Copying byte by byte lets a match overlap its own output: after "ab", code 1 (distance
        // 2) with length 4 gives "ababab".
        for (size_t i = 0; i < item.Length; ++i) out.push_back(out[out.size() - distance]);
    }
    return out;
}

Encoded EncodeBytes(const std::vector<uint8_t>& data, int method, int32_t originalSize) {
    arjtest::TempDir dir;
    SourceFile source(dir, data);
    const arj::FileHandle output = arj::OpenFile(dir.EngineFile("packed.bin").c_str(), "wb");
    EXPECT_NE(output, arj::InvalidHandle);

    Encoded result{};
    // A negative size means the real one; any other value is declared to the encoder even if the
    // data is longer or shorter.
    PrepareTransfer(originalSize < 0 ? static_cast<int32_t>(data.size()) : originalSize);
    arj::Encoder* encoder = arj::CreateEncoder();
    // Preset so that a failed CreateEncoder is reported as out of memory.
    result.Status = static_cast<uint32_t>(StatusNoMemory);
    if (encoder != nullptr) {
        result.Status = arj::EncodeSource(*encoder, source.Handle(), method, Transfer, arj::SinkToFile(output), HostObserver);
    }
    result.Unpackable = Transfer.Unpackable;
    result.PackedLeft = Transfer.PackedLeft;
    result.BytesDone = Transfer.BytesDone;
    result.Crc = ~Transfer.Crc;
    arj::DestroyEncoder(encoder);
    // Closed before the file is read back, so that all written bytes are in it.
    arj::CloseFile(output);
    result.Packed = arjtest::ReadWholeFile(dir.NativeFile("packed.bin"));
    return result;
}

namespace {

// RefuseReport and FailWrite count from 1. The counters are raised before the comparison, so 0
// never matches and nothing fails.
struct LogState {
    Logged* Out;
    int RefuseReport;
    int FailWrite;
    int Reports = 0;
    int Writes = 0;
};

// A failed write is logged with its size, but its bytes stay out of Packed. With FailWrite 2, two
// writes of 100 bytes log "W 100" and "W 100 failed" and leave 100 bytes.
int32_t LoggedWrite(void* context, const uint8_t* data, int32_t size) {
    LogState& log = *static_cast<LogState*>(context);
    const bool fail = ++log.Writes == log.FailWrite;
    log.Out->Events.push_back("W " + std::to_string(size) + (fail ? " failed" : ""));
    if (fail) return -1;
    log.Out->Packed.insert(log.Out->Packed.end(), data, data + size);
    return size;
}

bool LoggedRead(void* context, const arj::TransferState& t) {
    LogState& log = *static_cast<LogState*>(context);
    const bool refuse = ++log.Reports == log.RefuseReport;
    // The running total comes first, then the step: reads of 100 and 30 bytes log "R 100 100" and
    // "R 130 30".
    log.Out->Events.push_back("R " + std::to_string(t.BytesDone) + " " + std::to_string(t.StepBytes) +
                              (refuse ? " refused" : ""));
    return !refuse;
}

}  // namespace

Logged EncodeLogged(arj::Encoder& encoder, const std::string& source, int method, int32_t originalSize,
                    int refuseReport, int failWrite) {
    Logged out{};
    LogState log{&out, refuseReport, failWrite};
    const arj::FileHandle input = arj::OpenFile(source.c_str(), "rb");
    if (input == arj::InvalidHandle) {
        // A source that cannot be opened gives all ones as status, with no events logged.
        out.Status = ~0u;
        return out;
    }
    arj::TransferState t{};
    t.OriginalSize = originalSize;
    out.Status = arj::EncodeSource(encoder, input, method, t, arj::ByteSink{LoggedWrite, &log},
                                   arj::ReadObserver{LoggedRead, &log});
    arj::CloseFile(input);
    out.Unpackable = t.Unpackable;
    out.PackedLeft = t.PackedLeft;
    out.BytesDone = t.BytesDone;
    out.Crc = ~t.Crc;
    return out;
}

Decoded DecodeBytes(const std::vector<uint8_t>& packed, int32_t originalSize) {
    arjtest::TempDir dir;
    EXPECT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("packed.bin"), packed));
    const arj::FileHandle input = arj::OpenFile(dir.EngineFile("packed.bin").c_str(), "rb");
    const arj::FileHandle output = arj::OpenFile(dir.EngineFile("out.bin").c_str(), "wb");
    EXPECT_NE(input, arj::InvalidHandle);
    EXPECT_NE(output, arj::InvalidHandle);

    // The caller's status is put back at the end, so checking a packed result by decoding it does
    // not disturb the status under test.
    const uint32_t statusBefore = arj::Status();
    arj::SetStatus(0);
    PrepareTransfer(originalSize);
    Transfer.PackedLeft = static_cast<int32_t>(packed.size());
    // One decoder serves all calls and keeps its contents between them.
    static arj::Decoder decoder;
    Decoded result;
    result.Status = arj::DecodeHuffmanEntry(decoder, Transfer, arj::SourceFromFile(input), arj::OutputToFile(output),
                                            arj::DecodeObserver{nullptr, nullptr});
    result.Crc = ~Transfer.Crc;
    arj::CloseFile(input);
    arj::CloseFile(output);
    arj::SetStatus(statusBefore);
    result.Bytes = arjtest::ReadWholeFile(dir.NativeFile("out.bin"));
    return result;
}

std::vector<uint8_t> DataBytes(const std::string& relative) {
    std::vector<uint8_t> bytes = arjtest::ReadWholeFile(arjtest::DataFile(relative));
    // A missing or empty data file fails the test here, though the empty vector is still returned.
    EXPECT_FALSE(bytes.empty()) << relative;
    return bytes;
}

}  // namespace encodetest
