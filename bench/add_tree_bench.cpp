// Adding a tree of many files through the exports: a new archive of about
// 3,000 files at methods 1 and 4 with 1, 2, 4 and 8 add threads
// (SetThreadCountArc before each run), beside zlib levels 1 and 6
// compressing the same files one by one in the same run.  MB/s of original
// data.
//
// The tree is a copy of the first files of a source folder (ARJ_BENCH_TREE,
// default /usr/include) in name order, made below /tmp by the program and
// removed at its end, so that every build measures the same files and no
// run reads from a folder another process may change.  ARJ_BENCH_TREE_FILES
// sets the count (default 3000).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "arjengine.h"

namespace {

namespace fs = std::filesystem;

std::string EngineForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct Tree {
    fs::path Root;
    std::vector<std::string> Relative;
    int64_t Bytes = 0;
    ~Tree() {
        std::error_code ec;
        if (!Root.empty()) fs::remove_all(Root, ec);
    }
};

const Tree& Files() {
    static const Tree tree = [] {
        Tree t;
        const char* fromEnv = std::getenv("ARJ_BENCH_TREE");
        const fs::path from = fromEnv != nullptr ? fromEnv : "/usr/include";
        const char* countEnv = std::getenv("ARJ_BENCH_TREE_FILES");
        const size_t wanted = countEnv != nullptr ? std::strtoul(countEnv, nullptr, 10) : 3000;
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
            // Names the engine takes as they are: plain ASCII, no symbolic links.
            const std::string name = fs::relative(it->path(), from).string();
            if (it->is_symlink() || !it->is_regular_file() ||
                std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                continue;
            found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        if (found.size() > wanted) found.resize(wanted);
        t.Root = fs::path("/tmp") / ("arj-add-tree-" + std::to_string(getpid()));
        for (const fs::path& file : found) {
            const fs::path relative = fs::relative(file, from);
            fs::create_directories((t.Root / relative).parent_path());
            fs::copy_file(file, t.Root / relative, fs::copy_options::overwrite_existing);
            t.Relative.push_back(relative.string());
            t.Bytes += static_cast<int64_t>(fs::file_size(file));
        }
        return t;
    }();
    return tree;
}

const std::string Archive = "/tmp/arj-add-tree-bench-" + std::to_string(getpid()) + ".arj";

void AddTree(benchmark::State& state) {
    const Tree& tree = Files();
    SetThreadCountArc(static_cast<int32_t>(state.range(1)));
    CompExtraFeatures options;
    std::memset(&options, 0, sizeof options);
    options.CompressionMethod = static_cast<int32_t>(state.range(0));
    options.PathMode = 1;
    std::strncpy(options.SourceBaseDir, (EngineForm(tree.Root.string()) + "\\").c_str(), sizeof options.SourceBaseDir - 1);
    int64_t archiveBytes = 0;
    for (auto _ : state) {
        std::remove(Archive.c_str());
        CreateArcFile(EngineForm(Archive).c_str());
        SetCompExtraFeatures(&options);
        FileMaskList list;
        InitFileMaskList(&list);
        for (const std::string& file : tree.Relative) AppendFileMask(EngineForm(file).c_str(), &list);
        if (CompressFileMaskListArc(&list) != 0 || GetArchiveStatus() != 0) state.SkipWithError("adding failed");
        DoneFileMaskList(&list);
        DoneArcFile();
        archiveBytes = static_cast<int64_t>(fs::file_size(Archive));
    }
    SetThreadCountArc(0);
    state.SetBytesProcessed(state.iterations() * tree.Bytes);
    state.counters["ratio"] = static_cast<double>(archiveBytes) / static_cast<double>(tree.Bytes);
    state.counters["files"] = static_cast<double>(tree.Relative.size());
    std::remove(Archive.c_str());
}

// zlib over the same files, each read from disk and compressed on its own
// into one output file, on one thread.
void ZlibTree(benchmark::State& state) {
    const Tree& tree = Files();
    const int level = static_cast<int>(state.range(0));
    std::vector<unsigned char> out;
    int64_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        FILE* archive = std::fopen(Archive.c_str(), "wb");
        for (const std::string& file : tree.Relative) {
            std::ifstream in(tree.Root / file, std::ios::binary);
            const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            uLongf size = compressBound(static_cast<uLong>(data.size()));
            out.resize(size);
            compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
            std::fwrite(out.data(), 1, size, archive);
            packed += static_cast<int64_t>(size);
        }
        std::fclose(archive);
    }
    state.SetBytesProcessed(state.iterations() * tree.Bytes);
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(tree.Bytes);
    std::remove(Archive.c_str());
}

BENCHMARK(AddTree)
    ->ArgNames({"method", "threads"})
    ->ArgsProduct({{1, 4}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ZlibTree)->ArgName("level")->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
