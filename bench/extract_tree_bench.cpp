// Extracting a tree of many small files: the first 3,000 regular files under
// /usr/include (in name order, with their folders) archived once by the
// engine at method 1, then extracted into an empty folder per iteration.
// Beside it in the same run: unzip of the same files zipped by zip (when
// both are installed; the time includes starting the program, about a
// millisecond), and a plain copy of the files (read, create, write, set the
// time, close), which is the floor of the file-system work alone.
//
// Two engine rows: one without callbacks, and one with a name and a
// progress callback as arjx registers them (after the host's code has run
// the engine looks at every folder of the next path again, so that row pays
// a look per folder level per file).  The counter us/file is the time per
// extracted file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "arjengine.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t TreeFiles = 3000;

std::string EngineForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct Tree {
    fs::path Root;                      // the scratch folder
    fs::path Source;                    // the copied tree
    std::vector<std::string> Relative;  // the files, below Source
    int64_t Bytes = 0;
    std::string Archive, Zip;
};

const Tree& TheTree() {
    static const Tree tree = [] {
        Tree t;
        t.Root = fs::temp_directory_path() / ("arj-extract-tree-bench-" + std::to_string(getpid()));
        t.Source = t.Root / "source";
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it("/usr/include", fs::directory_options::none, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_symlink() || !it->is_regular_file()) continue;
            found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        if (found.size() > TreeFiles) found.resize(TreeFiles);
        for (const fs::path& file : found) {
            const std::string relative = fs::relative(file, "/usr/include").string();
            fs::create_directories((t.Source / relative).parent_path());
            fs::copy_file(file, t.Source / relative, fs::copy_options::overwrite_existing);
            t.Relative.push_back(relative);
            t.Bytes += static_cast<int64_t>(fs::file_size(file));
        }

        t.Archive = (t.Root / "tree.arj").string();
        CreateArcFile(EngineForm(t.Archive).c_str());
        CompExtraFeatures options;
        std::memset(&options, 0, sizeof options);
        options.CompressionMethod = 1;
        options.PathMode = 1;
        std::strncpy(options.SourceBaseDir, EngineForm(t.Source.string()).c_str(), sizeof options.SourceBaseDir - 1);
        SetCompExtraFeatures(&options);
        FileMaskList list;
        InitFileMaskList(&list);
        for (const std::string& file : t.Relative) AppendFileMask(EngineForm(file).c_str(), &list);
        CompressFileMaskListArc(&list);
        DoneFileMaskList(&list);
        DoneArcFile();

        if (std::system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") == 0) {
            t.Zip = (t.Root / "tree.zip").string();
            const std::string command = "cd '" + t.Source.string() + "' && zip -q -r '" + t.Zip + "' .";
            if (std::system(command.c_str()) != 0) t.Zip.clear();
        }
        return t;
    }();
    return tree;
}

fs::path FreshOutput(const Tree& tree) {
    const fs::path out = tree.Root / "out";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    return out;
}

void ARJCALLBACK NoteName(void* user, const char*, const char*) { ++*static_cast<int*>(user); }
int32_t ARJCALLBACK NoteProgress(void*, int32_t, int32_t) { return 1; }

void Finish(benchmark::State& state, const Tree& tree) {
    state.SetBytesProcessed(state.iterations() * tree.Bytes);
    state.counters["us/file"] = benchmark::Counter(
        static_cast<double>(state.iterations() * tree.Relative.size()) * 1e-6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ExtractWithEngine(benchmark::State& state, bool callbacks) {
    const Tree& tree = TheTree();
    int named = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = FreshOutput(tree);
        state.ResumeTiming();
        InitArcFile(EngineForm(tree.Archive).c_str());
        DecompExtraFeatures options;
        std::memset(&options, 0, sizeof options);
        options.PathMode = 2;
        options.OverwriteAll = 1;
        std::strncpy(options.OutputDir, (EngineForm(out.string()) + "\\").c_str(), sizeof options.OutputDir - 1);
        SetDecompExtraFeatures(&options);
        if (callbacks) {
            SetSetFileNameProc(&named, NoteName);
            SetSetProgressProc(nullptr, NoteProgress);
        }
        FileMaskList masks;
        InitFileMaskList(&masks);
        AppendFileMask("*.*", &masks);
        ExtractFileMaskListArc(&masks);
        if (GetArchiveStatus() != 0) state.SkipWithError("extraction failed");
        DoneFileMaskList(&masks);
        DoneArcFile();
    }
    Finish(state, tree);
}

void ExtractWithUnzip(benchmark::State& state) {
    const Tree& tree = TheTree();
    if (tree.Zip.empty()) {
        state.SkipWithError("zip or unzip is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = FreshOutput(tree);
        const std::string command = "unzip -q -o '" + tree.Zip + "' -d '" + out.string() + "'";
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    }
    Finish(state, tree);
}

// What extraction costs the file system at least: every file read whole,
// created with its folders, written, given its time and closed.
void CopyFiles(benchmark::State& state) {
    const Tree& tree = TheTree();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = FreshOutput(tree);
        state.ResumeTiming();
        std::string lastFolder;
        for (const std::string& relative : tree.Relative) {
            const fs::path target = out / relative;
            const std::string folder = target.parent_path().string();
            if (folder != lastFolder) {
                fs::create_directories(folder);
                lastFolder = folder;
            }
            const int in = open((tree.Source / relative).c_str(), O_RDONLY | O_CLOEXEC);
            const int to = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            for (ssize_t got; (got = read(in, buffer.data(), buffer.size())) > 0;)
                if (write(to, buffer.data(), static_cast<size_t>(got)) != got) state.SkipWithError("copy failed");
            struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
            futimens(to, times);
            close(to);
            close(in);
        }
    }
    Finish(state, tree);
}

BENCHMARK_CAPTURE(ExtractWithEngine, plain, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ExtractWithEngine, callbacks, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtractWithUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("arj-extract-tree-bench-" + std::to_string(getpid())), ec);
    return 0;
}
