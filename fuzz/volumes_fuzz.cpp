// Reads an arbitrary volume set: the input is cut at each "SPLT" into up to
// three volumes, written as set.arj, set.a01 and set.a02 beside each other
// (the rest of the set missing), and the first is attached, listed with its
// summary, tested and extracted, with every chapter selected or the current
// one as the first byte says.  Whatever the volumes hold (pieces that do not
// join, positions that do not fit, flags that promise volumes that are not
// there), the outcome must be a status, never an access outside a buffer, a
// loop, a leak or a file written outside the output folder.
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

namespace {

constexpr char kSeparator[] = "SPLT";
constexpr size_t kSeparatorLength = 4;
constexpr int kMostVolumes = 3;

// The folder of this process that holds the set and, inside it, the output.
// It is never destroyed, so that the removal at exit still has its path.
const std::filesystem::path& SetFolder() {
    static const std::filesystem::path* const folder = [] {
        const auto* path = new std::filesystem::path(FuzzTempPath("volumes", "-set"));
        std::error_code ec;
        std::filesystem::create_directories(*path, ec);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(SetFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = SetFolder();
    const char* const names[kMostVolumes] = {"set.arj", "set.a01", "set.a02"};
    std::error_code ec;
    for (const char* name : names) std::filesystem::remove(folder / name, ec);
    std::filesystem::remove_all(folder / "out", ec);
    std::filesystem::create_directories(folder / "out", ec);

    const bool everyChapter = size > 0 && (data[0] & 1) != 0;
    size_t start = 0;
    for (int volume = 0; volume < kMostVolumes && start <= size; ++volume) {
        size_t end = size;
        for (size_t at = start; at + kSeparatorLength <= size; ++at)
            if (std::memcmp(data + at, kSeparator, kSeparatorLength) == 0) {
                end = at;
                break;
            }
        if (volume == kMostVolumes - 1) end = size;
        const std::vector<uint8_t> bytes(data + start, data + end);
        if (!FuzzWriteFile(folder / names[volume], bytes)) return 0;
        start = end + kSeparatorLength;
    }

    InitArcFile(FuzzEnginePath((folder / names[0]).string()).c_str());
    if (GetArchiveStatus() != StatusOk) {
        DoneArcFile();
        return 0;
    }
    if (everyChapter) SetChapterArc(ARJ_CHAPTER_ALL, 1);
    FileMaskList masks;
    InitFileMaskList(&masks);
    AppendFileMask("*.*", &masks);
    ArcFileList list;
    InitArcFileList(&list);
    BuildArcFileList(&list, &masks);
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    DoneArcFileList(&list);

    SetArchiveStatus(StatusOk);
    TestArc();

    SetArchiveStatus(StatusOk);
    DecompExtraFeatures settings;
    std::memset(&settings, 0, sizeof settings);
    settings.PathMode = 2;
    settings.OverwriteAll = 1;
    const std::string out = FuzzEnginePath((folder / "out").string());
    std::snprintf(settings.OutputDir, sizeof settings.OutputDir, "%s", out.c_str());
    SetDecompExtraFeatures(&settings);
    ExtractFileMaskListArc(&masks);
    DoneFileMaskList(&masks);
    DoneArcFile();
    return 0;
}
