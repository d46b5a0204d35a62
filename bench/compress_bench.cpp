// Compression throughput and ratio: the engine's encoder at each search depth
// (methods 1 to 4), zlib's deflate at levels 1, 6 and 9 and libdeflate's at
// levels 1, 6 and 9, on the same corpus files in one run.  Each file is coded on its own, as an archive
// entry is.  Throughput is MB/s of original data (bytes_per_second); the
// counters give the compressed size of the whole corpus and its ratio to the
// original.  Quote the figures relative to zlib: absolute speeds vary
// between machines.
//
// BM_EngineCompressThreads runs 1 to 8 encoders at once, one per thread.
//
// The corpus directory (searched recursively) is taken from --corpus=DIR,
// else from ARJ_BENCH_CORPUS, else ../shared/corpus beside the repository.
// The engine reads each file through its file layer and writes the stream to
// a temporary file, as when adding to an archive; zlib and libdeflate work in
// memory.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "encode/encoder.h"
#include "platform/file_io.h"

namespace {

namespace fs = std::filesystem;

struct CorpusFile {
    std::string EnginePath;
    std::vector<uint8_t> Bytes;
};

std::string CorpusDir = [] {
    if (const char* env = std::getenv("ARJ_BENCH_CORPUS")) return std::string(env);
    return (fs::path(__FILE__).parent_path().parent_path() / ".." / "shared" / "corpus").lexically_normal().string();
}();

std::string ToEnginePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

const std::vector<CorpusFile>& Corpus() {
    static const std::vector<CorpusFile> files = [] {
        std::vector<std::string> paths;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(CorpusDir, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file() && it->path().filename() != "README.md") paths.push_back(it->path().string());
        }
        std::sort(paths.begin(), paths.end());
        std::vector<CorpusFile> loaded;
        for (const std::string& path : paths) {
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            if (!bytes.empty()) loaded.push_back({ToEnginePath(path), std::move(bytes)});
        }
        return loaded;
    }();
    return files;
}

int64_t CorpusBytes() {
    int64_t total = 0;
    for (const CorpusFile& f : Corpus()) total += static_cast<int64_t>(f.Bytes.size());
    return total;
}

// One entry's compressed size as the engine codes it (the stored size when
// the stream would be larger than the file).
int64_t EncodeFile(arj::Encoder& encoder, const CorpusFile& file, int method, arj::FileHandle output,
                   uint32_t* failure) {
    const arj::FileHandle source = arj::OpenFile(file.EnginePath.c_str(), "rb");
    arj::SeekFile(output, 0, 0);
    arj::TransferState t{};
    t.OriginalSize = static_cast<int32_t>(file.Bytes.size());
    *failure |= arj::EncodeSource(encoder, source, method, t, arj::SinkToFile(output), arj::ReadObserver{nullptr, nullptr});
    arj::CloseFile(source);
    return t.Unpackable ? t.OriginalSize : t.PackedLeft;
}

void BM_EngineCompress(benchmark::State& state) {
    const int method = static_cast<int>(state.range(0));
    if (Corpus().empty()) {
        state.SkipWithError(("no corpus files in " + CorpusDir).c_str());
        return;
    }
    const std::string output = "/tmp/arj-compress-bench-" + std::to_string(getpid()) + ".out";
    const arj::FileHandle outputFile = arj::OpenFile(ToEnginePath(output).c_str(), "wb");
    arj::Encoder* encoder = arj::CreateEncoder();
    if (outputFile == arj::InvalidHandle || encoder == nullptr) {
        state.SkipWithError("cannot prepare the output");
        return;
    }
    int64_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        uint32_t failure = 0;
        for (const CorpusFile& file : Corpus()) packed += EncodeFile(*encoder, file, method, outputFile, &failure);
        if (failure != 0) {
            state.SkipWithError("the encoder failed");
            break;
        }
    }
    arj::DestroyEncoder(encoder);
    arj::CloseFile(outputFile);
    std::remove(output.c_str());

    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CorpusBytes());
    state.counters["packed"] = static_cast<double>(packed);
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(CorpusBytes());
}

// Encoders side by side: each benchmark thread holds its own encoder and
// codes the whole corpus per iteration into a sink that only counts, so the
// figure (bytes per second over all threads, in real time) shows how the
// encoder alone scales with the cores, as the adding threads use it.
void BM_EngineCompressThreads(benchmark::State& state) {
    const int method = static_cast<int>(state.range(0));
    if (Corpus().empty()) {
        state.SkipWithError(("no corpus files in " + CorpusDir).c_str());
        return;
    }
    arj::Encoder* encoder = arj::CreateEncoder();
    if (encoder == nullptr) {
        state.SkipWithError("no memory for an encoder");
        return;
    }
    const arj::ByteSink counter{[](void*, const uint8_t*, int32_t size) { return size; }, nullptr};
    uint32_t failure = 0;
    for (auto _ : state) {
        for (const CorpusFile& file : Corpus()) {
            const arj::FileHandle source = arj::OpenFile(file.EnginePath.c_str(), "rb");
            arj::TransferState t{};
            t.OriginalSize = static_cast<int32_t>(file.Bytes.size());
            failure |= arj::EncodeSource(*encoder, source, method, t, counter, arj::ReadObserver{nullptr, nullptr});
            arj::CloseFile(source);
        }
    }
    arj::DestroyEncoder(encoder);
    if (failure != 0) state.SkipWithError("the encoder failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CorpusBytes());
}

void BM_ZlibCompress(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    if (Corpus().empty()) {
        state.SkipWithError(("no corpus files in " + CorpusDir).c_str());
        return;
    }
    std::vector<uint8_t> out;
    int64_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const CorpusFile& file : Corpus()) {
            uLongf size = compressBound(static_cast<uLong>(file.Bytes.size()));
            out.resize(size);
            compress2(out.data(), &size, file.Bytes.data(), static_cast<uLong>(file.Bytes.size()), level);
            packed += static_cast<int64_t>(std::min<uLongf>(size, file.Bytes.size()));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CorpusBytes());
    state.counters["packed"] = static_cast<double>(packed);
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(CorpusBytes());
}

void BM_LibdeflateCompress(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    if (Corpus().empty()) {
        state.SkipWithError(("no corpus files in " + CorpusDir).c_str());
        return;
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out;
    int64_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const CorpusFile& file : Corpus()) {
            out.resize(libdeflate_zlib_compress_bound(compressor, file.Bytes.size()));
            const size_t size = libdeflate_zlib_compress(compressor, file.Bytes.data(), file.Bytes.size(), out.data(), out.size());
            packed += static_cast<int64_t>(std::min(size, file.Bytes.size()));
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_compressor(compressor);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CorpusBytes());
    state.counters["packed"] = static_cast<double>(packed);
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(CorpusBytes());
}

BENCHMARK(BM_EngineCompress)->ArgName("method")->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineCompressThreads)
    ->ArgName("method")
    ->Arg(1)
    ->Arg(4)
    ->ThreadRange(1, 8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->ArgName("level")->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateCompress)->ArgName("level")->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // --corpus=DIR is ours; everything else goes to Google Benchmark.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--corpus=", 9) == 0) {
            CorpusDir = argv[i] + 9;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
