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

constexpr size_t LargestBuffer = 4u << 20;

// One random buffer for every size, so both coders read the same bytes.
const uint8_t* Buffer() {
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 random(12345);
        std::vector<uint8_t> b(LargestBuffer);
        for (uint8_t& byte : b) byte = static_cast<uint8_t>(random());
        return b;
    }();
    return bytes.data();
}

void BM_EngineCrc32(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* data = Buffer();
    for (auto _ : state) {
        uint32_t crc = arj::UpdateCrc32(0xFFFFFFFFu, data, size);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* data = Buffer();
    for (auto _ : state) {
        uLong crc = crc32(0L, data, static_cast<uInt>(size));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// Small pieces, as the decoders hand over their output window by window, and
// one large buffer.
BENCHMARK(BM_EngineCrc32)->Arg(256)->Arg(4096)->Arg(64 << 10)->Arg(LargestBuffer);
BENCHMARK(BM_ZlibCrc32)->Arg(256)->Arg(4096)->Arg(64 << 10)->Arg(LargestBuffer);

}  // namespace

BENCHMARK_MAIN();
