// Decoding throughput: TestArc (decode every entry and check its CRC-32,
// writing nothing) on archives the engine writes from the corpus files, one
// entry per archive, and on the reference archives at methods 1 to 4; beside
// zlib's inflate of the same data compressed by zlib at level 6, in the same
// run.  Throughput is MB/s of original data.  Quote ratios to zlib.
//
// A second zlib row reads the compressed bytes from a file and checks a
// CRC-32 as a test run does, which is the like-for-like figure for small
// files.
//
// The corpus directory comes from ARJ_BENCH_CORPUS, else ../shared/corpus
// beside the repository; the reference archives from tests/data.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "arjengine.h"

namespace {

namespace fs = std::filesystem;

const fs::path RepoDir = fs::path(__FILE__).parent_path().parent_path();

std::string CorpusDir() {
    if (const char* env = std::getenv("ARJ_BENCH_CORPUS")) return env;
    return (RepoDir / ".." / "shared" / "corpus").lexically_normal().string();
}

std::string EngineForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Archives one file with the engine at a method, into a temporary archive.
std::string ArchiveOf(const fs::path& file, int method) {
    const std::string archive =
        "/tmp/arj-decode-bench-" + std::to_string(getpid()) + "-" + file.filename().string() + "-m" + std::to_string(method) + ".arj";
    std::remove(archive.c_str());
    CreateArcFile(EngineForm(archive).c_str());
    CompExtraFeatures options;
    std::memset(&options, 0, sizeof options);
    options.CompressionMethod = method;
    options.PathMode = 1;
    std::strncpy(options.SourceBaseDir, EngineForm(file.parent_path().string()).c_str(), sizeof options.SourceBaseDir - 1);
    SetCompExtraFeatures(&options);
    FileMaskList list;
    InitFileMaskList(&list);
    AppendFileMask(file.filename().string().c_str(), &list);
    CompressFileMaskListArc(&list);
    DoneFileMaskList(&list);
    DoneArcFile();
    return archive;
}

void TestArchive(benchmark::State& state, const std::string& archive, int64_t originalBytes) {
    // A host attaches once and then tests; the timing covers TestArc alone.
    const std::string path = EngineForm(archive);
    InitArcFile(path.c_str());
    for (auto _ : state) {
        TestArc();
        if (GetArchiveStatus() != 0) state.SkipWithError("the archive does not test clean");
    }
    DoneArcFile();
    state.SetBytesProcessed(state.iterations() * originalBytes);
}

void InflateZlib(benchmark::State& state, const std::vector<uint8_t>& original) {
    uLongf packedSize = compressBound(original.size());
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, original.data(), original.size(), 6);
    std::vector<uint8_t> out(original.size() + 1);
    for (auto _ : state) {
        uLongf outSize = out.size();
        if (uncompress(out.data(), &outSize, packed.data(), packedSize) != Z_OK) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(original.size()));
}

// The same as a test run does around its decoding: the compressed bytes are
// read from a file, inflated and checked with a CRC-32, so small files pay
// for opening a file too.
void InflateZlibFromFile(benchmark::State& state, const std::vector<uint8_t>& original, const std::string& name) {
    uLongf packedSize = compressBound(original.size());
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, original.data(), original.size(), 6);
    std::string flat = name;
    std::replace(flat.begin(), flat.end(), '/', '-');
    const std::string path = "/tmp/arj-decode-bench-" + std::to_string(getpid()) + "-" + flat + ".z";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(packed.data(), 1, packedSize, file);
    std::fclose(file);
    std::vector<uint8_t> in(packedSize), out(original.size() + 1);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        const size_t got = std::fread(in.data(), 1, in.size(), f);
        std::fclose(f);
        uLongf outSize = out.size();
        if (uncompress(out.data(), &outSize, in.data(), got) != Z_OK) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(crc32(0, out.data(), static_cast<uInt>(outSize)));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(original.size()));
    std::remove(path.c_str());
}

void RegisterAll() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(CorpusDir(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().filename() != "README.md") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::vector<uint8_t> bytes = ReadFile(file.string());
        const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
        for (int method : {1, 3}) {
            const std::string archive = ArchiveOf(file, method);
            benchmark::RegisterBenchmark(("TestArc/m" + std::to_string(method) + "/" + name).c_str(),
                                         [archive, size = static_cast<int64_t>(bytes.size())](benchmark::State& s) {
                                             TestArchive(s, archive, size);
                                         })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("zlib-inflate-6/" + name).c_str(),
                                     [bytes](benchmark::State& s) { InflateZlib(s, bytes); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zlib-file-inflate-crc-6/" + name).c_str(),
                                     [bytes, name](benchmark::State& s) { InflateZlibFromFile(s, bytes, name); })
            ->Unit(benchmark::kMillisecond);
    }
    // The reference archives: methods 1 to 4 as another archiver wrote them.
    const int64_t referenceBytes = 152089 + 38240 + 26624 + 26625 + 0 + 1 + 300 + 40000 + 11150 + 4227;
    for (int method = 1; method <= 4; ++method) {
        const std::string archive = (RepoDir / "tests" / "data" / "fixtures" / "archives" /
                                     ("method" + std::to_string(method) + ".arj")).string();
        benchmark::RegisterBenchmark(("TestArc/reference/method" + std::to_string(method)).c_str(),
                                     [archive, referenceBytes](benchmark::State& s) {
                                         TestArchive(s, archive, referenceBytes);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
