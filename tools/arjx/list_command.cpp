// arjx l: one line per entry, the totals of GetExtraInfoArc, the comments.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "entry_runs.h"
#include "paths.h"
#include "session.h"
#include "text_encoding.h"

namespace arjx {

namespace {

std::string FormatStamp(uint32_t stamp) {
    const unsigned date = stamp >> 16, time = stamp & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                  date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

std::string NameOf(const ArcFileItem& item) {
    return NameForDisplay(ToNativeForm(std::string(item.Name, strnlen(item.Name, sizeof item.Name))));
}

// The engine lists folders with a final backslash, also those whose
// attributes lack the folder bit.
bool IsFolder(const ArcFileItem& item) {
    const size_t length = strnlen(item.Name, sizeof item.Name);
    return (item.Attributes & 0x10) != 0 || (length > 0 && item.Name[length - 1] == '\\');
}

// D folder, R read-only, H hidden, S system, A archive; '-' where unset.
std::string FormatAttributes(const ArcFileItem& item) {
    const uint32_t attributes = item.Attributes;
    std::string text = "-----";
    if (IsFolder(item)) text[0] = 'D';
    if (attributes & 0x01) text[1] = 'R';
    if (attributes & 0x02) text[2] = 'H';
    if (attributes & 0x04) text[3] = 'S';
    if (attributes & 0x20) text[4] = 'A';
    return text;
}

// Packed size as a percentage of the original, as the engine's totals give it.
std::string FormatRatio(uint64_t packed, uint64_t original) {
    if (original == 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIu64 "%%", packed * 100 / original);
    return text;
}

void PrintEntry(const ArcFileItem& item) {
    const std::string name = NameOf(item);
    std::printf("%10" PRIu64 " %10" PRIu64 " %5s %s %s %4d %c%c %s\n", item.OriginalSize, item.CompressedSize,
                FormatRatio(item.CompressedSize, item.OriginalSize).c_str(), FormatStamp(item.DosStamp).c_str(),
                FormatAttributes(item).c_str(), item.Method, item.CommentLength > 0 ? 'C' : ' ',
                item.Garbled ? 'G' : ' ', name.c_str());
}

void PrintComment(const std::string& heading, const char* text, int32_t length) {
    std::string comment = CommentForDisplay(std::string(text, static_cast<size_t>(length)));
    if (comment.empty() || comment.back() != '\n') comment += '\n';
    std::printf("%s\n%s", heading.c_str(), comment.c_str());
}

}  // namespace

int ListArchive(const EngineApi& api, const CommandLine& line) {
    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;
    MaskList masks(api);
    if (!BuildMaskList(line.operands, &masks)) return kExitUsage;

    // Entries carry their comments only once the engine has been told to read
    // them; passing the default compression settings does that without a scan.
    CompExtraFeatures defaults{};
    api.SetCompExtraFeatures(&defaults);

    ArcFileList entries;
    api.InitArcFileList(&entries);
    api.BuildArcFileList(&entries, masks.Get());
    uint32_t status = api.GetArchiveStatus();

    std::printf("Archive %s\n", line.archive.c_str());
    std::printf("  Original     Packed Ratio Date       Time     Attr  Meth CG Name\n");
    std::printf("---------- ---------- ----- ------------------- ----- ---- -- ----\n");
    bool marks = false;
    int files = 0, folders = 0;
    for (const ArcFileItem* item = entries.Head; item != nullptr; item = item->Next) {
        PrintEntry(*item);
        marks = marks || item->CommentLength > 0 || item->Garbled;
        ++(IsFolder(*item) ? folders : files);
    }

    ArchiveInfo info{};
    if (status == StatusOk) {
        // After BuildArcFileList the totals describe the entries just listed.
        api.GetExtraInfoArc(&info);
        status = api.GetArchiveStatus();
    }
    if (status == StatusOk) {
        std::printf("---------- ---------- -----\n");
        const std::string ratio = info.TotalOriginal > 0 ? std::to_string(info.Ratio) + "%" : "-";
        std::printf("%10" PRId64 " %10" PRId64 " %5s %d file%s", info.TotalOriginal, info.TotalCompressed,
                    ratio.c_str(), files, files == 1 ? "" : "s");
        if (folders > 0) std::printf(", %d folder%s", folders, folders == 1 ? "" : "s");
        std::printf("\n");
        if (marks) std::printf("C: the entry has a comment   G: the entry is encrypted (garbled)\n");

        for (const ArcFileItem* item = entries.Head; item != nullptr; item = item->Next) {
            if (item->CommentLength > 0 && item->Comment != nullptr)
                PrintComment("\nComment of " + NameOf(*item) + ":", item->Comment,
                             item->CommentLength);
        }
        ArcComment comment{};
        api.GetMainCommentArc(&comment);
        if (comment.Text != nullptr) {
            PrintComment("\nArchive comment:", comment.Text, comment.Length);
            // The engine hands over a copy from the C heap that the host owns.
            std::free(comment.Text);
        }
    }
    const bool none = entries.Count == 0;
    api.DoneArcFileList(&entries);
    std::fflush(stdout);
    if (status != StatusOk) return ReportStatus(nullptr, line.archive, status);
    // What is listed stands; the warning says that more may have been there.
    int code = kExitSuccess;
    if (info.EndMarkerMissing != 0) {
        PrintError(nullptr, line.archive, kEndsEarly);
        code = kExitArchiveError;
    }
    if (none && !line.operands.empty()) {
        PrintError(nullptr, line.archive, "no entries match the masks given");
        code = kExitArchiveError;
    }
    return code;
}

}  // namespace arjx
