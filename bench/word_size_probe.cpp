// The same decode and encode timings from a 64-bit and a 32-bit build (-m32),
// so that the two word sizes can be compared in one run on the same input.
// It needs nothing but the engine, so it builds where Google Benchmark and
// the peers have no 32-bit libraries; bench_tables.py word-size runs both
// builds in turn and prints their ratios.
//
//   word_size_probe archive FILE METHOD ARCHIVE   archives FILE at the engine's
//                                                METHOD (1-4: its search
//                                                depth; the archive is at
//                                                method 1), or as a method 4
//                                                stream with METHOD m4
//   word_size_probe test ARCHIVE REPS            TestArc, REPS times
//   word_size_probe add FILE METHOD REPS         archives FILE anew, REPS times
//
// test and add print the median and the fastest pass in milliseconds; the
// archive is attached once before the passes, as a host does.  Paths are
// absolute Linux paths.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "arjengine.h"
#include "method4_archive.h"

namespace {

std::string EngineForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string Name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool Archive(const std::string& file, int method, const std::string& archive) {
    std::remove(archive.c_str());
    CreateArcFile(EngineForm(archive).c_str());
    CompExtraFeatures options;
    std::memset(&options, 0, sizeof options);
    options.CompressionMethod = method;
    options.PathMode = 1;
    std::strncpy(options.SourceBaseDir, EngineForm(Folder(file)).c_str(), sizeof options.SourceBaseDir - 1);
    SetCompExtraFeatures(&options);
    FileMaskList list;
    InitFileMaskList(&list);
    AppendFileMask(Name(file).c_str(), &list);
    CompressFileMaskListArc(&list);
    DoneFileMaskList(&list);
    const bool ok = GetArchiveStatus() == 0;
    DoneArcFile();
    return ok;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(f);
    }
    return bytes;
}

// The file as one method 4 entry: stored by the engine, then its data
// replaced by a method 4 stream (method4_archive.h).
bool ArchiveMethod4(const std::string& file, const std::string& archive) {
    if (!Archive(file, 0, archive)) return false;
    const std::vector<uint8_t> m4 = benchm4::StoredToMethod4(ReadAll(archive), ReadAll(file));
    FILE* f = std::fopen(archive.c_str(), "wb");
    const bool ok = !m4.empty() && f != nullptr && std::fwrite(m4.data(), 1, m4.size(), f) == m4.size();
    if (f != nullptr) std::fclose(f);
    return ok;
}

int Report(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%.4f\t%.4f\n", times[times.size() / 2], times.front());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "archive" && argc == 5) {
        const std::string method = argv[3];
        return (method == "m4" ? ArchiveMethod4(argv[2], argv[4]) : Archive(argv[2], std::atoi(argv[3]), argv[4])) ? 0 : 1;
    }
    if (what == "test" && argc == 4) {
        InitArcFile(EngineForm(argv[2]).c_str());
        std::vector<double> times;
        for (int i = std::max(1, std::atoi(argv[3])); i > 0; --i) {
            const auto start = std::chrono::steady_clock::now();
            TestArc();
            times.push_back(Milliseconds(start));
            if (GetArchiveStatus() != 0) {
                std::fprintf(stderr, "%s does not test clean\n", argv[2]);
                return 1;
            }
        }
        DoneArcFile();
        return Report(times);
    }
    if (what == "add" && argc == 5) {
        const std::string archive = "/tmp/word-size-probe-" + std::to_string(getpid()) + ".arj";
        std::vector<double> times;
        for (int i = std::max(1, std::atoi(argv[4])); i > 0; --i) {
            const auto start = std::chrono::steady_clock::now();
            const bool ok = Archive(argv[2], std::atoi(argv[3]), archive);
            times.push_back(Milliseconds(start));
            if (!ok) {
                std::fprintf(stderr, "archiving %s failed\n", argv[2]);
                return 1;
            }
        }
        std::remove(archive.c_str());
        return Report(times);
    }
    std::fprintf(stderr, "usage: word_size_probe archive FILE METHOD|m4 ARCHIVE | test ARCHIVE REPS | add FILE METHOD REPS\n");
    return 2;
}
