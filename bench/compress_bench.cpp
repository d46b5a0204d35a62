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
// BM_EngineSearch times the match search alone (no Huffman stage, no file
// reads): the whole corpus joined into one buffer, or the file given with
// --search-input=FILE (such as the 100 MB tar of bench/segmented_table.py),
// searched from memory at each method, plain and with the segmented mode's
// mark clearing.  Its items are counted and hashed, so two builds can be
// checked to find the same items (the label is their hash).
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "encode/encoder.h"
#include "encode/match_finder.h"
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

std::string SearchInputPath;

// The input of BM_EngineSearch: the file given, else the corpus joined.
const std::vector<uint8_t>& SearchInput() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> joined;
        if (!SearchInputPath.empty()) {
            std::ifstream in(SearchInputPath, std::ios::binary);
            joined.assign(std::istreambuf_iterator<char>(in), {});
            return joined;
        }
        for (const CorpusFile& f : Corpus()) joined.insert(joined.end(), f.Bytes.begin(), f.Bytes.end());
        return joined;
    }();
    return bytes;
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

// Counts the items of a search and folds them into a hash (FNV-1a).
struct ItemHashSink {
    uint64_t Hash = 14695981039346656037ull;
    uint64_t Matches = 0;
    void Fold(uint32_t v) { Hash = (Hash ^ v) * 1099511628211ull; }
    void Literal(uint8_t byte) { Fold(byte); }
    void Match(uint32_t length, uint32_t distanceCode) {
        ++Matches;
        Fold(0x80000000u | (distanceCode << 9) | length);
    }
};

void BM_EngineSearch(benchmark::State& state) {
    const int method = static_cast<int>(state.range(0));
    const bool segmented = state.range(1) != 0;
    const std::vector<uint8_t>& input = SearchInput();
    if (input.empty()) {
        state.SkipWithError("no input to search");
        return;
    }
    auto* tables = static_cast<arj::MatchTables*>(std::aligned_alloc(64, sizeof(arj::MatchTables)));
    ItemHashSink sink;
    for (auto _ : state) {
        std::memset(tables, 0, sizeof *tables);  // as a new encoder has them
        arj::TransferState transfer{};
        uint32_t failure = 0;
        arj::MatchFinder finder = arj::MakeMatchFinder(*tables, arj::InvalidHandle, transfer, method,
                                                       arj::ReadObserver{nullptr, nullptr}, &failure, segmented);
        finder.Memory = input.data();
        finder.MemoryEnd = static_cast<uint32_t>(input.size());
        sink = ItemHashSink{};
        arj::FindItems(finder, sink);
    }
    std::free(tables);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
    state.counters["matches"] = static_cast<double>(sink.Matches);
    char label[24];
    std::snprintf(label, sizeof label, "items %016llx", static_cast<unsigned long long>(sink.Hash));
    state.SetLabel(label);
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
BENCHMARK(BM_EngineSearch)
    ->ArgNames({"method", "segmented"})
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->ArgName("level")->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateCompress)->ArgName("level")->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // --corpus=DIR and --search-input=FILE are ours; everything else goes to
    // Google Benchmark.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--corpus=", 9) == 0) {
            CorpusDir = argv[i] + 9;
        } else if (i > 0 && std::strncmp(argv[i], "--search-input=", 15) == 0) {
            SearchInputPath = argv[i] + 15;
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
