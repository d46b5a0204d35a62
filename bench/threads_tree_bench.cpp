// Testing and extracting many small files on 1, 2, 4 and 8 threads: the
// first 3,000 regular files of 3 to 64 KB under /usr/include (in name order,
// with their folders), archived once by the engine at method 1, then tested
// (TestArc) and extracted into an empty folder per iteration, with a name
// and a progress callback registered as arjx registers them.  The thread
// count is the host's (SetThreadCountArc); 1 decodes every entry on the
// calling thread.  The counter us/file is the time per entry; the rows of
// one run give the speed-up over one thread.  bench/threads_programs times
// the same through arjx beside another build (today's main).
//
// Threaded rows need as many idle processors as threads: run it pinned to
// a set of idle processors (taskset), and repeat where the machine is busy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "arjengine.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t TreeFiles = 3000;
constexpr uintmax_t SmallestFile = 3 * 1024, LargestFile = 64 * 1024;

std::string EngineForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct Tree {
    fs::path Root;
    std::string Archive;
    int64_t Bytes = 0;
    size_t Files = 0;
};

const Tree& TheTree() {
    static const Tree tree = [] {
        Tree t;
        t.Root = fs::temp_directory_path() / ("arj-threads-tree-bench-" + std::to_string(getpid()));
        const fs::path source = t.Root / "source";
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it("/usr/include", fs::directory_options::none, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_symlink() || !it->is_regular_file()) continue;
            const uintmax_t size = it->file_size(ec);
            if (!ec && size >= SmallestFile && size <= LargestFile) found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        if (found.size() > TreeFiles) found.resize(TreeFiles);
        FileMaskList list;
        InitFileMaskList(&list);
        for (const fs::path& file : found) {
            const std::string relative = fs::relative(file, "/usr/include").string();
            fs::create_directories((source / relative).parent_path());
            fs::copy_file(file, source / relative, fs::copy_options::overwrite_existing);
            t.Bytes += static_cast<int64_t>(fs::file_size(file));
            AppendFileMask(EngineForm(relative).c_str(), &list);
        }
        t.Files = found.size();
        t.Archive = (t.Root / "tree.arj").string();
        CreateArcFile(EngineForm(t.Archive).c_str());
        CompExtraFeatures options;
        std::memset(&options, 0, sizeof options);
        options.CompressionMethod = 1;
        options.PathMode = 1;
        std::strncpy(options.SourceBaseDir, EngineForm(source.string()).c_str(), sizeof options.SourceBaseDir - 1);
        SetCompExtraFeatures(&options);
        CompressFileMaskListArc(&list);
        DoneFileMaskList(&list);
        DoneArcFile();
        return t;
    }();
    return tree;
}

void ARJCALLBACK NoteName(void*, const char*, const char*) {}
int32_t ARJCALLBACK NoteProgress(void*, int32_t, int32_t) { return 1; }

void Finish(benchmark::State& state, const Tree& tree) {
    state.SetBytesProcessed(state.iterations() * tree.Bytes);
    state.counters["us/file"] = benchmark::Counter(static_cast<double>(state.iterations() * tree.Files) * 1e-6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Attach(const Tree& tree) {
    InitArcFile(EngineForm(tree.Archive).c_str());
    SetSetFileNameProc(nullptr, NoteName);
    SetSetProgressProc(nullptr, NoteProgress);
}

void TestTree(benchmark::State& state) {
    const Tree& tree = TheTree();
    SetThreadCountArc(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        Attach(tree);
        TestArc();
        if (GetArchiveStatus() != 0) state.SkipWithError("testing failed");
        DoneArcFile();
    }
    Finish(state, tree);
}

void ExtractTree(benchmark::State& state) {
    const Tree& tree = TheTree();
    SetThreadCountArc(static_cast<int32_t>(state.range(0)));
    const fs::path out = tree.Root / "out";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(out, ec);
        fs::create_directories(out);
        state.ResumeTiming();
        Attach(tree);
        DecompExtraFeatures options;
        std::memset(&options, 0, sizeof options);
        options.PathMode = 2;
        options.OverwriteAll = 1;
        std::strncpy(options.OutputDir, (EngineForm(out.string()) + "\\").c_str(), sizeof options.OutputDir - 1);
        SetDecompExtraFeatures(&options);
        FileMaskList masks = {nullptr, nullptr};
        ExtractFileMaskListArc(&masks);
        if (GetArchiveStatus() != 0) state.SkipWithError("extraction failed");
        DoneArcFile();
    }
    Finish(state, tree);
}

BENCHMARK(TestTree)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtractTree)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("arj-threads-tree-bench-" + std::to_string(getpid())), ec);
    return 0;
}
