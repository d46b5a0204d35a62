// Listing speed: attach to a generated archive of many small entries and
// build its full entry list, as a file manager does when it opens an archive.
// Beside it, the peak memory (resident set) of arjx listing, testing and
// extracting the archive of 100,000 entries, the program beside this one
// run with its output sent to a file and measured by peak_memory (also
// beside it): the counter peak_MB.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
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

// Listing by a mask list that names every entry, as a file manager with all
// its files selected passes it: one plain mask per entry.
void ListArchiveByNames(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const std::string path = MakeArchive(entries, 0);
    FileMaskList masks;
    InitFileMaskList(&masks);
    for (int i = 0; i < entries; ++i)
        AppendFileMask(("dir" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".txt").c_str(), &masks);
    for (auto _ : state) {
        InitArcFile(path.c_str());
        ArcFileList list;
        InitArcFileList(&list);
        BuildArcFileList(&list, &masks);
        if (list.Count != entries || GetArchiveStatus() != 0) state.SkipWithError("listing failed");
        DoneArcFileList(&list);
        DoneArcFile();
    }
    DoneFileMaskList(&masks);
    state.counters["entries/s"] =
        benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::string native = path;
    for (char& c : native)
        if (c == '\\') c = '/';
    std::remove(native.c_str());
}

// 20,000 entries by 20,000 names; 2,000 by 2,000 for a walk that is quick
// enough to compare with.
BENCHMARK(ListArchiveByNames)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The folder of this program, where arjx is built too.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string folder(path, static_cast<size_t>(length));
    return folder.substr(0, folder.rfind('/'));
}

// Runs arjx COMMAND on the archive (extracting into folder when given)
// through peak_memory, which forks it from a small process of its own (this
// one's pages would count as arjx's), and returns arjx's peak resident set in
// KB, or -1 when it could not run or failed.
long PeakOfArjx(const char* command, const std::string& archive, const std::string& output,
                const std::string& folder = std::string()) {
    const std::string measure = ProgramFolder() + "/peak_memory";
    const std::string tool = ProgramFolder() + "/arjx";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (folder.empty())
            execl(measure.c_str(), "peak_memory", output.c_str(), tool.c_str(), command, archive.c_str(),
                  static_cast<char*>(nullptr));
        else
            execl(measure.c_str(), "peak_memory", output.c_str(), tool.c_str(), command, archive.c_str(), "-o",
                  folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    char answer[32] = {};
    size_t length = 0;
    ssize_t got;
    while (length < sizeof answer - 1 && (got = read(pipeEnds[0], answer + length, sizeof answer - 1 - length)) > 0)
        length += static_cast<size_t>(got);
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        length == 0)
        return -1;
    return std::strtol(answer, nullptr, 10);
}

void ArjxPeakMemory(benchmark::State& state, const char* command) {
    const std::string path = MakeArchive(100000, 0);
    std::string native = path;
    for (char& c : native)
        if (c == '\\') c = '/';
    const std::string output = native + ".out";
    // x writes its 100,000 empty files into a fresh folder each time.
    const std::string folder = command[0] == 'x' ? native + ".x" : std::string();
    long peak = -1;
    for (auto _ : state) {
        if (!folder.empty()) {
            state.PauseTiming();
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            state.ResumeTiming();
        }
        peak = PeakOfArjx(command, native, output, folder);
        if (peak < 0) state.SkipWithError("arjx failed");
    }
    if (!folder.empty()) std::filesystem::remove_all(folder);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    std::remove(native.c_str());
    std::remove(output.c_str());
}

BENCHMARK_CAPTURE(ArjxPeakMemory, list, "l")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(ArjxPeakMemory, test, "t")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(ArjxPeakMemory, extract, "x")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
