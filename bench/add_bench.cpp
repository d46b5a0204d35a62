// Adding through the exports: a new archive of the whole corpus at methods 0
// (store) to 4, beside a plain copy of the same files in the same run, so the
// store path can be compared with what copying costs.  MB/s of original data.
//
// The corpus directory comes from ARJ_BENCH_CORPUS, else ../shared/corpus
// beside the repository.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "arjengine.h"

namespace {

namespace fs = std::filesystem;

std::string CorpusDir() {
    if (const char* env = std::getenv("ARJ_BENCH_CORPUS")) return env;
    return (fs::path(__FILE__).parent_path().parent_path() / ".." / "shared" / "corpus").lexically_normal().string();
}

std::string EngineForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct Corpus {
    std::vector<std::string> Relative;  // below CorpusDir
    int64_t Bytes = 0;
};

const Corpus& Files() {
    static const Corpus corpus = [] {
        Corpus c;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(CorpusDir(), ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file() || it->path().filename() == "README.md") continue;
            c.Relative.push_back(fs::relative(it->path(), CorpusDir()).string());
            c.Bytes += static_cast<int64_t>(it->file_size());
        }
        std::sort(c.Relative.begin(), c.Relative.end());
        return c;
    }();
    return corpus;
}

const std::string Archive = "/tmp/arj-add-bench-" + std::to_string(getpid()) + ".arj";

void CreateArchive(benchmark::State& state) {
    const Corpus& corpus = Files();
    CompExtraFeatures options;
    std::memset(&options, 0, sizeof options);
    options.CompressionMethod = static_cast<int32_t>(state.range(0));
    options.PathMode = 1;
    std::strncpy(options.SourceBaseDir, EngineForm(CorpusDir()).c_str(), sizeof options.SourceBaseDir - 1);
    int64_t archiveBytes = 0;
    for (auto _ : state) {
        std::remove(Archive.c_str());
        CreateArcFile(EngineForm(Archive).c_str());
        SetCompExtraFeatures(&options);
        FileMaskList list;
        InitFileMaskList(&list);
        for (const std::string& file : corpus.Relative) AppendFileMask(EngineForm(file).c_str(), &list);
        if (CompressFileMaskListArc(&list) != 0) state.SkipWithError("adding failed");
        DoneFileMaskList(&list);
        DoneArcFile();
        archiveBytes = static_cast<int64_t>(fs::file_size(Archive));
    }
    state.SetBytesProcessed(state.iterations() * corpus.Bytes);
    state.counters["ratio"] = static_cast<double>(archiveBytes) / static_cast<double>(corpus.Bytes);
    std::remove(Archive.c_str());
}

// The same files copied into one file with plain reads and writes.
void PlainCopy(benchmark::State& state) {
    const Corpus& corpus = Files();
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        FILE* out = std::fopen(Archive.c_str(), "wb");
        for (const std::string& file : corpus.Relative) {
            FILE* in = std::fopen((fs::path(CorpusDir()) / file).string().c_str(), "rb");
            size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, n, out);
            std::fclose(in);
        }
        std::fclose(out);
    }
    state.SetBytesProcessed(state.iterations() * corpus.Bytes);
    std::remove(Archive.c_str());
}

BENCHMARK(CreateArchive)->ArgName("method")->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
