// Feeds arbitrary bytes to the decoders as an entry's compressed data.
//
// Input: byte 0 picks the decoder (bit 0: method 4, else method 1) and the
// mode (bit 1: extract to a file, else test); bytes 1-3 give the original
// size (17 bits: up to five windows, which keeps runs fast); the rest is the
// compressed data, written to a file that the decoder reads through the
// file layer, as extraction does.
// Whatever the bytes, the decoder must end with success or StatusBadTable
// after at most the original size (plus the last match), touching nothing
// outside its tables and window (the sanitizers check that).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "decode/fastest_decoder.h"
#include "decode/huffman_decoder.h"
#include "core/engine_state.h"
#include "platform/file_io.h"

using arj::Engine;

namespace {

std::string TempPath(const char* what) {
    return "/tmp/arj-decode-fuzz-" + std::to_string(getpid()) + "." + what;
}

std::string EngineForm(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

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

    static const std::string input = TempPath("arj"), output = TempPath("out");
    FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data + 4, 1, size - 4, file);
    std::fclose(file);

    Engine.ArchiveStatus = 0;
    Engine.Testing = Engine.NoOutput = extract ? 0 : 1;
    Engine.ArchiveHandle = arj::OpenFile(EngineForm(input).c_str(), "rb");
    Engine.OutputHandle = extract ? arj::OpenFile(EngineForm(output).c_str(), "wb") : arj::InvalidHandle;
    if (Engine.ArchiveHandle == arj::InvalidHandle || (extract && Engine.OutputHandle == arj::InvalidHandle))
        Fail("cannot open the temporary files", 0);

    arj::TransferState& t = Engine.Transfer;
    arj::ClearTransferCounters(&t);
    t.Crc = 0xFFFFFFFFu;
    t.PackedLeft = static_cast<int32_t>(size - 4);
    t.OriginalSize = original;
    if (fastest)
        arj::DecodeFastestEntry();
    else
        arj::DecodeHuffmanEntry();

    const uint32_t status = Engine.ArchiveStatus;
    if (status != 0 && status != StatusBadTable) Fail("unexpected status", static_cast<long>(status));
    if (fastest && status != 0) Fail("method 4 has no tables", static_cast<long>(status));
    if (t.PackedLeft < 0 || t.BytesDone < 0 || t.BytesDone > original + 255) Fail("counters out of range", t.BytesDone);
    arj::CloseFile(Engine.ArchiveHandle);
    Engine.ArchiveHandle = arj::InvalidHandle;
    if (extract) {
        const int32_t written = arj::GetFileLength(Engine.OutputHandle);
        arj::CloseFile(Engine.OutputHandle);
        Engine.OutputHandle = arj::InvalidHandle;
        // A complete decode writes the original size and at most the rest
        // of its last match; a failed one only whole windows.
        if (status == 0 && (written < original || written > original + 255)) Fail("output size", written);
        if (status != 0 && written % 26624 != 0) Fail("partial window written", written);
    }
    Engine.Testing = Engine.NoOutput = 0;
    return 0;
}
