// CRC-32 throughput: the engine's UpdateCrc32 and zlib's crc32 on the same
// random buffers, in one run, as bytes per second.  The ratio of the two is
// the figure to quote; absolute speeds vary between machines.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/crc32.h"

namespace {

const std::vector<uint8_t>& Buffer(size_t size) {
    static std::vector<uint8_t> bytes = [] {
        std::mt19937 random(12345);
        std::vector<uint8_t> b(64u << 20);
        for (uint8_t& byte : b) byte = static_cast<uint8_t>(random());
        return b;
    }();
    (void)size;
    return bytes;
}

void BM_EngineCrc32(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* data = Buffer(size).data();
    for (auto _ : state) {
        uint32_t crc = arj::UpdateCrc32(0xFFFFFFFFu, data, size);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* data = Buffer(size).data();
    for (auto _ : state) {
        uLong crc = crc32(0L, data, static_cast<uInt>(size));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// Small pieces, as the decoders hand over their output window by window, and
// one large buffer.
BENCHMARK(BM_EngineCrc32)->Arg(256)->Arg(4096)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(256)->Arg(4096)->Arg(64 << 10)->Arg(4 << 20);

}  // namespace

BENCHMARK_MAIN();
