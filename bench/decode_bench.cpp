// Decoding throughput: TestArc (decode every entry and check its CRC-32,
// writing nothing) on archives of the corpus files, one entry per archive,
// at method 1 (m1: as `arjx a -m1` writes it, the engine's setting 4; m1f:
// the engine's fastest search, setting 1) and at method 4 (a method 4
// stream made by method4_archive.h, since the engine writes methods 1-3
// only), and on the reference archives at methods 1 to 4;
// beside two peers on the same data in the same run: libdeflate's inflate
// plus its CRC-32, and zlib's inflate, each of the data deflated at level 6.
// Throughput is MB/s of original data.  Quote ratios to the peers.
//
// Two more rows read the compressed bytes from a file, inflate them and
// check a CRC-32 as a test run does (libdeflate reading the file whole, and
// zlib), which is the like-for-like figure for small files.
//
// Beside the corpus, three large inputs are generated once per run: a
// tar-like stream of the C headers under /usr/include (512-byte headers,
// contents padded to 512 bytes, cut at 34 MB), one of the programs in
// /usr/bin (cut at 17 MB) and a few MB of mixed data (text, binaries,
// pseudo-random bytes and runs, in 64 KB pieces).
//
// The corpus directory comes from ARJ_BENCH_CORPUS, else ../shared/corpus
// beside the repository; the reference archives from tests/data.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "arjengine.h"
#include "method4_archive.h"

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

// The archives TestArc reads: method 1 as `arjx a -m1` writes it (the
// engine's most thorough search, its setting 4) and as the engine's fastest
// search writes it (setting 1, more and shorter matches), and method 4,
// stored by the engine and then given a method 4 stream in place of its
// data.
struct ArchiveKind {
    const char* Name;     // the row's name: TestArc/NAME/input
    int Setting;          // the engine's CompressionMethod
    bool Method4Stream;
};
constexpr ArchiveKind ArchiveKinds[] = {{"m1", 4, false}, {"m1f", 1, false}, {"m4", 0, true}};

std::string ScratchDir();
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

std::string ArchiveOf(const fs::path& file, const ArchiveKind& kind) {
    const std::string archive = ScratchDir() + "/" + file.parent_path().filename().string() + "-" +
                                file.filename().string() + "-" + kind.Name + ".arj";
    std::remove(archive.c_str());
    CreateArcFile(EngineForm(archive).c_str());
    CompExtraFeatures options;
    std::memset(&options, 0, sizeof options);
    options.CompressionMethod = kind.Setting;
    options.PathMode = 1;
    std::strncpy(options.SourceBaseDir, EngineForm(file.parent_path().string()).c_str(), sizeof options.SourceBaseDir - 1);
    SetCompExtraFeatures(&options);
    FileMaskList list;
    InitFileMaskList(&list);
    AppendFileMask(file.filename().string().c_str(), &list);
    CompressFileMaskListArc(&list);
    DoneFileMaskList(&list);
    DoneArcFile();
    if (kind.Method4Stream) WriteFile(archive, benchm4::StoredToMethod4(ReadFile(archive), ReadFile(file.string())));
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

// libdeflate's inflate of the data deflated by libdeflate at level 6, and its
// CRC-32 of the result: decoding plus the check a test run makes.
void InflateLibdeflate(benchmark::State& state, const std::vector<uint8_t>& original) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    std::vector<uint8_t> packed(libdeflate_deflate_compress_bound(compressor, original.size()));
    packed.resize(libdeflate_deflate_compress(compressor, original.data(), original.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(compressor);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::vector<uint8_t> out(original.size() + 1);
    for (auto _ : state) {
        size_t outSize = 0;
        if (libdeflate_deflate_decompress(decompressor, packed.data(), packed.size(), out.data(), out.size(), &outSize) !=
            LIBDEFLATE_SUCCESS)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(libdeflate_crc32(0, out.data(), outSize));
    }
    libdeflate_free_decompressor(decompressor);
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
    const std::string path = ScratchDir() + "/" + flat + ".z";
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

// libdeflate reading the deflated bytes from a file whole (one open, one
// read of its size), then inflate and CRC-32.
void InflateLibdeflateFromFile(benchmark::State& state, const std::vector<uint8_t>& original, const std::string& name) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    std::vector<uint8_t> packed(libdeflate_deflate_compress_bound(compressor, original.size()));
    packed.resize(libdeflate_deflate_compress(compressor, original.data(), original.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(compressor);
    std::string flat = name;
    std::replace(flat.begin(), flat.end(), '/', '-');
    const std::string path = ScratchDir() + "/" + flat + ".deflate";
    WriteFile(path, packed);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::vector<uint8_t> in(packed.size()), out(original.size() + 1);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        const size_t got = std::fread(in.data(), 1, in.size(), f);
        std::fclose(f);
        size_t outSize = 0;
        if (libdeflate_deflate_decompress(decompressor, in.data(), got, out.data(), out.size(), &outSize) !=
            LIBDEFLATE_SUCCESS)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(libdeflate_crc32(0, out.data(), outSize));
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(original.size()));
    std::remove(path.c_str());
}

std::string ScratchDir() {
    static const std::string dir = [] {
        const fs::path path = fs::temp_directory_path() / ("arj-decode-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path.string();
    }();
    return dir;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The C headers under /usr/include, in name order, as a tar stream would hold
// them, up to size bytes.
std::vector<uint8_t> HeaderTar(size_t size) {
    std::vector<fs::path> headers;
    std::error_code ec;
    for (fs::recursive_directory_iterator it("/usr/include", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".h") headers.push_back(it->path());
    std::sort(headers.begin(), headers.end());
    std::vector<uint8_t> tar;
    for (const fs::path& header : headers) {
        if (tar.size() >= size) break;
        const std::vector<uint8_t> body = ReadFile(header.string());
        uint8_t block[512] = {};
        std::snprintf(reinterpret_cast<char*>(block), 100, "%s", header.string().c_str() + 1);
        std::snprintf(reinterpret_cast<char*>(block) + 100, 24, "0000644%c0001750%c0001750", 0, 0);
        std::snprintf(reinterpret_cast<char*>(block) + 124, 12, "%011o", static_cast<unsigned>(body.size()));
        std::memcpy(block + 257, "ustar", 5);
        tar.insert(tar.end(), block, block + sizeof block);
        tar.insert(tar.end(), body.begin(), body.end());
        tar.resize((tar.size() + 511) & ~size_t(511));
    }
    tar.resize(std::min(tar.size(), size));
    return tar;
}

// The programs in /usr/bin (regular files, in name order) as a tar stream
// of their contents, up to size bytes.
std::vector<uint8_t> ProgramTar(size_t size) {
    std::vector<fs::path> programs;
    std::error_code ec;
    for (fs::directory_iterator it("/usr/bin", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && !it->is_symlink()) programs.push_back(it->path());
    std::sort(programs.begin(), programs.end());
    std::vector<uint8_t> tar;
    for (const fs::path& program : programs) {
        if (tar.size() >= size) break;
        const std::vector<uint8_t> body = ReadFile(program.string());
        uint8_t block[512] = {};
        std::snprintf(reinterpret_cast<char*>(block), 100, "%s", program.string().c_str() + 1);
        std::snprintf(reinterpret_cast<char*>(block) + 124, 12, "%011o", static_cast<unsigned>(body.size()));
        std::memcpy(block + 257, "ustar", 5);
        tar.insert(tar.end(), block, block + sizeof block);
        tar.insert(tar.end(), body.begin(), body.end());
        tar.resize((tar.size() + 511) & ~size_t(511));
    }
    tar.resize(std::min(tar.size(), size));
    return tar;
}

// 64 KB pieces taken in turn from the given files, from pseudo-random bytes,
// and from short runs, up to size bytes.
std::vector<uint8_t> MixedData(const std::vector<std::vector<uint8_t>>& sources, size_t size) {
    constexpr size_t Piece = 65536;
    std::mt19937 random(20240);
    std::vector<uint8_t> mixed;
    std::vector<size_t> offsets(sources.size());
    for (size_t turn = 0; mixed.size() < size; ++turn) {
        const size_t kind = turn % (sources.size() + 2);
        if (kind < sources.size()) {
            const std::vector<uint8_t>& from = sources[kind];
            for (size_t i = 0; i < Piece && !from.empty(); ++i) mixed.push_back(from[offsets[kind]++ % from.size()]);
        } else if (kind == sources.size()) {
            for (size_t i = 0; i < Piece; ++i) mixed.push_back(static_cast<uint8_t>(random()));
        } else {
            const size_t end = mixed.size() + Piece;
            while (mixed.size() < end) {
                const uint8_t byte = static_cast<uint8_t>(random() & 3);
                mixed.insert(mixed.end(), std::min<size_t>(1 + random() % 300, end - mixed.size()), byte);
            }
        }
    }
    mixed.resize(size);
    return mixed;
}

void RegisterFile(const fs::path& file, const std::string& name, const std::vector<uint8_t>& bytes, bool fromFileRow) {
    for (const ArchiveKind& kind : ArchiveKinds) {
        const std::string archive = ArchiveOf(file, kind);
        benchmark::RegisterBenchmark(("TestArc/" + std::string(kind.Name) + "/" + name).c_str(),
                                     [archive, size = static_cast<int64_t>(bytes.size())](benchmark::State& s) {
                                         TestArchive(s, archive, size);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("libdeflate-inflate-crc-6/" + name).c_str(),
                                 [bytes](benchmark::State& s) { InflateLibdeflate(s, bytes); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("zlib-inflate-6/" + name).c_str(),
                                 [bytes](benchmark::State& s) { InflateZlib(s, bytes); })
        ->Unit(benchmark::kMillisecond);
    if (fromFileRow)
        benchmark::RegisterBenchmark(("libdeflate-file-inflate-crc-6/" + name).c_str(),
                                     [bytes, name](benchmark::State& s) { InflateLibdeflateFromFile(s, bytes, name); })
            ->Unit(benchmark::kMillisecond);
    if (fromFileRow)
        benchmark::RegisterBenchmark(("zlib-file-inflate-crc-6/" + name).c_str(),
                                     [bytes, name](benchmark::State& s) { InflateZlibFromFile(s, bytes, name); })
            ->Unit(benchmark::kMillisecond);
}

void RegisterAll() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(CorpusDir(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().filename() != "README.md") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    std::vector<std::vector<uint8_t>> binaries;
    for (const fs::path& file : files) {
        const std::vector<uint8_t> bytes = ReadFile(file.string());
        const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
        RegisterFile(file, name, bytes, true);
        const std::string base = file.filename().string();
        if (base == "book1" || base == "kennedy.xls" || base == "obj2" || base == "pic" || base == "geo")
            binaries.push_back(bytes);
    }

    const fs::path tar = fs::path(ScratchDir()) / "headers.tar";
    WriteFile(tar.string(), HeaderTar(34u << 20));
    RegisterFile(tar, "large/headers.tar", ReadFile(tar.string()), true);
    const fs::path programs = fs::path(ScratchDir()) / "programs.tar";
    WriteFile(programs.string(), ProgramTar(17u << 20));
    RegisterFile(programs, "large/programs.tar", ReadFile(programs.string()), true);
    const fs::path mixed = fs::path(ScratchDir()) / "mixed.bin";
    WriteFile(mixed.string(), MixedData(binaries, 6u << 20));
    RegisterFile(mixed, "large/mixed.bin", ReadFile(mixed.string()), true);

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
    std::error_code ec;
    fs::remove_all(ScratchDir(), ec);
    return 0;
}
