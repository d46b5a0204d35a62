// Listing speed: attach to a generated archive of many small entries and
// build its full entry list, as a file manager does when it opens an archive.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "arjengine.h"
#include "format/arj_format.h"
#include "platform/crc32.h"

namespace {

// One local header with a name and no data; the same shape as a header of
// the engine's own.
void AppendEntry(std::vector<uint8_t>& out, const std::string& name, uint32_t size) {
    uint8_t header[arj::HeaderBufferSize] = {};
    header[0] = arj::HeaderIdLow;
    header[1] = arj::HeaderIdHigh;
    header[4] = arj::FirstHeaderSizeWritten;
    header[5] = 2;
    header[6] = 2;
    header[9] = 1;
    arj::PutU32(header + arj::hdr::Stamp, 0x5d977529);
    arj::PutU32(header + arj::hdr::CompressedSize, size);
    arj::PutU32(header + arj::hdr::OriginalSize, size * 3);
    arj::PutU16(header + arj::hdr::AccessMode, 0x20);
    std::copy(name.begin(), name.end(), header + arj::hdr::Name);
    const int32_t basic = static_cast<int32_t>(32 + name.size());
    arj::PutU16(header + 2, static_cast<uint32_t>(basic));
    arj::PutU32(header + 4 + basic, arj::Crc32Of(header + 4, static_cast<size_t>(basic)));
    out.insert(out.end(), header, header + basic + 10);
    out.resize(out.size() + size, 0x55);
}

std::string MakeArchive(int entries, uint32_t dataSize) {
    std::vector<uint8_t> bytes;
    AppendEntry(bytes, "bench.arj", 0);
    bytes[10] = arj::FileTypeMain;
    // The main header's CRC covers its file type byte: recompute it.
    const int32_t basic = arj::GetU16(bytes.data() + 2);
    arj::PutU32(bytes.data() + 4 + basic, arj::Crc32Of(bytes.data() + 4, static_cast<size_t>(basic)));
    for (int i = 0; i < entries; ++i)
        AppendEntry(bytes, "dir" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".txt", dataSize);
    bytes.insert(bytes.end(), arj::EndMarker, arj::EndMarker + 4);
    const std::string path = "/tmp/arj-list-bench-" + std::to_string(getpid()) + "-" + std::to_string(dataSize) + ".arj";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::string enginePath = path;
    for (char& c : enginePath)
        if (c == '/') c = '\\';
    return enginePath;
}

void ListArchive(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string path = MakeArchive(entries, static_cast<uint32_t>(state.range(1)));
    for (auto _ : state) {
        InitArcFile(path.c_str());
        FileMaskList masks;
        InitFileMaskList(&masks);
        AppendFileMask("*.*", &masks);
        ArcFileList list;
        InitArcFileList(&list);
        BuildArcFileList(&list, &masks);
        if (list.Count != entries || GetArchiveStatus() != 0) state.SkipWithError("listing failed");
        DoneArcFileList(&list);
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
    state.counters["entries/s"] =
        benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::string native = path;
    for (char& c : native)
        if (c == '\\') c = '/';
    std::remove(native.c_str());
}

// 100,000 entries without data, and with 1,000 bytes of data each.
BENCHMARK(ListArchive)->Args({100000, 0})->Args({100000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
