// Feeds arbitrary bytes to the decoders as an entry's compressed data.
//
// Input: byte 0 picks the decoder (bit 0: method 4, else method 1) and the
// mode (bit 1: extract to a file, else test); bytes 1-3 give the original
// size (17 bits: up to five windows, which keeps runs fast); the rest is the
// compressed data, written to a file that the decoder reads through the
// file layer, as extraction does.
// Whatever the bytes, the decoder must end with success or StatusBadTable
// (method 4, which has no tables, only for a stream that runs out before its
// end) after at most the original size (plus the last match), touching
// nothing outside its tables and window (the sanitizers check that).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arjengine.h"
#include "core/transfer_state.h"
#include "decode/fastest_decoder.h"
#include "decode/huffman_decoder.h"
#include "fuzz_archive_file.h"
#include "platform/file_io.h"

namespace {

[[noreturn]] void Fail(const char* what, long value) {
    std::fprintf(stderr, "decode_fuzz: %s (%ld)\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const bool fastest = (data[0] & 1) != 0;
    const bool extract = (data[0] & 2) != 0;
    const int32_t original = static_cast<int32_t>(data[1] | data[2] << 8 | (data[3] & 0x01) << 16);

    static const std::string input = FuzzScratchPath("decode", ".arj"), output = FuzzScratchPath("decode", ".out");
    FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data + 4, 1, size - 4, file);
    std::fclose(file);

    SetArchiveStatus(StatusOk);
    const arj::FileHandle archive = arj::OpenFile(FuzzEnginePath(input).c_str(), "rb");
    const arj::FileHandle target = extract ? arj::OpenFile(FuzzEnginePath(output).c_str(), "wb") : arj::InvalidHandle;
    if (archive == arj::InvalidHandle || (extract && target == arj::InvalidHandle))
        Fail("cannot open the temporary files", 0);
    const arj::DecodeOutput sink = extract ? arj::OutputToFile(target) : arj::NoDecodeOutput();

    arj::TransferState t;
    arj::ClearTransferCounters(&t);
    t.StepBytes = 0;
    t.Crc = 0xFFFFFFFFu;
    t.PackedLeft = static_cast<int32_t>(size - 4);
    t.OriginalSize = original;
    static arj::Decoder decoder;
    const arj::ByteSource source = arj::SourceFromFile(archive);
    const arj::DecodeObserver nobody = {nullptr, nullptr};
    const uint32_t status = fastest ? arj::DecodeFastestEntry(decoder, t, source, sink, nobody)
                                    : arj::DecodeHuffmanEntry(decoder, t, source, sink, nobody);
    if (status != 0 && status != StatusBadTable) Fail("unexpected status", static_cast<long>(status));
    if (t.PackedLeft < 0 || t.BytesDone < 0 || t.BytesDone > original + 255) Fail("counters out of range", t.BytesDone);
    arj::CloseFile(archive);
    if (extract) {
        const int32_t written = arj::GetFileLength(target);
        arj::CloseFile(target);
        // A complete decode writes the original size and at most the rest
        // of its last match; a failed one only whole windows.
        if (status == 0 && (written < original || written > original + 255)) Fail("output size", written);
        if (status != 0 && written % 26624 != 0) Fail("partial window written", written);
    }
    SetArchiveStatus(StatusOk);
    return 0;
}
