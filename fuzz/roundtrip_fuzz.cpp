// Adds arbitrary files through the exports and checks that they come back:
// the archive tests clean, extraction gives the same bytes, and adding the
// same files again gives the same archive.  Unlike the reading targets this
// one reaches the match finder, the encoder and the stored fallback, and
// the decoders on streams the engine wrote itself.
//
// Input: the whole input is always one file (input.bin), repeated 1, 4, 16
// or 64 times by bits 5-6 of byte 0, so that small inputs also reach files
// of several windows.  Byte 0 steers the rest of the run too: bits 0-2 pick
// the compression method (0-4; 5-7 run every method 0 to 4 in turn), bits
// 3-4 the number of further files (0-3).  Each further file takes a 16-bit
// little-endian length from the bytes after byte 0 and is cut from the
// bytes after those lengths, one after the other (a length beyond the rest
// gets what is left).
//
// Whatever the bytes, for each method:
// - adding to a new archive (CreateArcFile, CompressFileMaskListArc) and
//   TestArc give StatusOk, and the listing holds every file with its size;
// - ExtractFileMaskListArc gives StatusOk and the files' exact bytes;
// - a second new archive of the same name from the same files is byte for
//   byte the first one, apart from the main header's two time stamps and
//   that header's CRC, which cover the current time.
// Any difference aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "arjengine.h"
#include "fuzz_archive_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

struct SourceFile {
    std::string Name;
    Bytes Data;
};

[[noreturn]] void Fail(const std::string& what, long value = 0) {
    std::fprintf(stderr, "roundtrip_fuzz: %s (%ld)\n", what.c_str(), value);
    std::abort();
}

void Expect(bool condition, const std::string& what, long value = 0) {
    if (!condition) Fail(what, value);
}

void ExpectStatus(const char* step, int method) {
    const uint32_t status = GetArchiveStatus();
    if (status != StatusOk)
        Fail(std::string(step) + " at method " + std::to_string(method) + ": status", static_cast<long>(status));
}

// The files an input stands for (see the note at the top).
std::vector<SourceFile> CutFiles(const uint8_t* data, size_t size) {
    static const char* const names[] = {"input.bin", "part1.dat", "part2.txt", "part3"};
    std::vector<SourceFile> files;
    const size_t repeat = size > 0 ? size_t(1) << (2 * ((data[0] >> 5) & 3)) : 1;
    files.push_back({names[0], {}});
    for (size_t k = 0; k < repeat; ++k) files[0].Data.insert(files[0].Data.end(), data, data + size);
    const size_t extra = size > 0 ? (data[0] >> 3) & 3 : 0;
    size_t at = 1 + 2 * extra;
    for (size_t k = 0; k < extra; ++k) {
        size_t length = 0;
        if (2 + 2 * k < size) length = data[1 + 2 * k] | data[2 + 2 * k] << 8;
        const size_t start = at < size ? at : size;
        const size_t end = length < size - start ? start + length : size;
        files.push_back({names[k + 1], Bytes(data + start, data + end)});
        at = end;
    }
    return files;
}

// Makes path an empty folder for the next input.
void Fresh(const fs::path& path) { Expect(FreshDirectory(path), "cannot create " + path.string()); }

// A new archive at archive holding the source files, added at method.
void AddFiles(const fs::path& archive, const fs::path& sources, const std::vector<SourceFile>& files, int method) {
    CreateArcFile(EnginePath(archive).c_str());
    ExpectStatus("CreateArcFile", method);
    CompExtraFeatures settings;
    std::memset(&settings, 0, sizeof settings);
    settings.CompressionMethod = method;
    settings.PathMode = 0;  // names only: the entries do not depend on where the sources are
    SetCompExtraFeatures(&settings);
    FileMaskList list;
    InitFileMaskList(&list);
    for (const SourceFile& file : files)
        Expect(AppendFileMask(EnginePath(sources / file.Name).c_str(), &list) == 1, "AppendFileMask");
    CompressFileMaskListArc(&list);
    DoneFileMaskList(&list);
    ExpectStatus("CompressFileMaskListArc", method);
    DoneArcFile();
}

void CheckListing(const fs::path& archive, const std::vector<SourceFile>& files, int method) {
    InitArcFile(EnginePath(archive).c_str());
    ExpectStatus("InitArcFile", method);
    FileMaskList all;
    InitFileMaskList(&all);
    ArcFileList list;
    InitArcFileList(&list);
    BuildArcFileList(&list, &all);
    ExpectStatus("BuildArcFileList", method);
    Expect(list.Count == static_cast<int32_t>(files.size()), "entry count", list.Count);
    size_t k = 0;
    for (const ArcFileItem* item = list.Head; item != nullptr && k < files.size(); item = item->Next, ++k) {
        Expect(files[k].Name == item->Name, "entry name " + std::string(item->Name));
        Expect(item->OriginalSize == files[k].Data.size(), "original size of " + files[k].Name,
               static_cast<long>(item->OriginalSize));
        // Compression never enlarges an entry beyond storing it.
        Expect(item->CompressedSize <= files[k].Data.size(), "compressed size of " + files[k].Name,
               static_cast<long>(item->CompressedSize));
        Expect(method == 0 ? item->Method == 0 : item->Method <= 1, "method of " + files[k].Name, item->Method);
    }
    DoneArcFileList(&list);
    DoneFileMaskList(&all);
    DoneArcFile();
}

void CheckTestAndExtract(const fs::path& archive, const fs::path& output, const std::vector<SourceFile>& files,
                         int method) {
    InitArcFile(EnginePath(archive).c_str());
    ExpectStatus("InitArcFile", method);
    TestArc();
    ExpectStatus("TestArc", method);
    DoneArcFile();

    InitArcFile(EnginePath(archive).c_str());
    DecompExtraFeatures settings;
    std::memset(&settings, 0, sizeof settings);
    settings.PathMode = 0;
    settings.OverwriteAll = 1;
    const std::string outputDir = EnginePath(output);
    std::snprintf(settings.OutputDir, sizeof settings.OutputDir, "%s", outputDir.c_str());
    SetDecompExtraFeatures(&settings);
    FileMaskList all;
    InitFileMaskList(&all);
    ExtractFileMaskListArc(&all);
    DoneFileMaskList(&all);
    ExpectStatus("ExtractFileMaskListArc", method);
    DoneArcFile();

    Bytes back;
    for (const SourceFile& file : files) {
        Expect(FuzzReadFile(output / file.Name, back), "extracted file missing: " + file.Name);
        Expect(back == file.Data, "extracted bytes differ: " + file.Name, static_cast<long>(back.size()));
    }
}

uint32_t Read16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

// Two archives written from the same files: equal but for the main header's
// stamps (offsets 12-19) and its CRC (after the basic header).
void CheckSameArchive(const fs::path& first, const fs::path& second, int method) {
    Bytes a, b;
    Expect(FuzzReadFile(first, a) && FuzzReadFile(second, b), "cannot read the archives");
    Expect(a.size() == b.size(), "archive sizes differ at method " + std::to_string(method),
           static_cast<long>(a.size()) - static_cast<long>(b.size()));
    Expect(a.size() >= 8 && a[0] == 0x60 && a[1] == 0xEA, "no main header at the start");
    const size_t crcAt = 4 + Read16(a, 2);
    Expect(crcAt + 4 <= a.size(), "main header beyond the end", static_cast<long>(crcAt));
    for (size_t i = 0; i < a.size(); ++i) {
        const bool variable = (i >= 12 && i < 20) || (i >= crcAt && i < crcAt + 4);
        if (!variable && a[i] != b[i])
            Fail("archives differ at method " + std::to_string(method) + ", offset", static_cast<long>(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<SourceFile> files = CutFiles(data, size);
    const int choice = size > 0 ? data[0] & 7 : 7;
    const int firstMethod = choice <= 4 ? choice : 0;
    const int lastMethod = choice <= 4 ? choice : 4;

    const fs::path& root = FuzzWorkRoot("roundtrip");
    const fs::path sources = root / "src", output = root / "out";
    // The two archives share their name: the main header records it.
    const fs::path first = root / "a" / "test.arj", second = root / "b" / "test.arj";
    for (int method = firstMethod; method <= lastMethod; ++method) {
        Fresh(root);
        Fresh(sources);
        Fresh(output);
        Fresh(first.parent_path());
        Fresh(second.parent_path());
        for (const SourceFile& file : files)
            Expect(FuzzWriteFile(sources / file.Name, file.Data), "cannot write " + file.Name);

        AddFiles(first, sources, files, method);
        CheckListing(first, files, method);
        CheckTestAndExtract(first, output, files, method);
        AddFiles(second, sources, files, method);
        CheckSameArchive(first, second, method);
    }
    return 0;
}
