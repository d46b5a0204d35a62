// arjx v: the listing with every detail: for each entry its sizes, stamp,
// attributes, method, CRC-32, host, where its header lies, its chapters and
// volumes, and its comment; then the totals and the archive comment.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "detailed_listing.h"
#include "entry_format.h"
#include "entry_runs.h"
#include "host_callbacks.h"
#include "paths.h"
#include "session.h"
#include "terminal.h"
#include "text_encoding.h"

namespace arjx {

namespace {

std::string MethodName(int32_t method) {
    switch (method) {
        case 0: return "0 (stored)";
        case 1: case 2: case 3: return std::to_string(method) + " (compressed)";
        case 4: return "4 (compressed, fastest)";
        default: return std::to_string(method) + " (unknown)";
    }
}

// A range collapses to one number unless last is greater than first: 2 and 5 give "2-5", while 3
// and 3 give "3".
std::string Span(unsigned first, unsigned last) {
    return std::to_string(first) + (last > first ? "-" + std::to_string(last) : "");
}

// A comment under its heading, each line indented.
void PrintIndented(const char* heading, const std::string& ansi) {
    // Trailing newlines are dropped below so that the comment doesn't end in blank indented lines.
    // Text that ends up empty still goes once through the loop, which finishes the heading's line.
    std::string text = CommentForDisplay(ansi);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::printf("%s", heading);
    size_t start = 0;
    // For "A\nB" the first pass finds end 1, prints "A" and sets start to 2. The second finds no
    // newline, so end is npos; substr then clamps the huge length to the rest of the text, and the
    // loop stops after printing "B".
    for (;;) {
        const size_t end = text.find('\n', start);
        // Only the first line has start 0, since later ones begin at end + 1. It follows the
        // heading directly, and the others get 14 spaces, the width of the "Comment:" heading
        // passed for an entry.
        std::printf("%s%s\n", start == 0 ? "" : "              ", text.substr(start, end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// The volume fields of an item count from the first volume read, so firstVolume is added before
// they are shown: with firstVolume 3, an item's 0 to 2 prints as "3-5".
void PrintDetails(const ArcFileItem& item, bool chapters, bool volumes, unsigned firstVolume) {
    std::printf("%s\n", NameOf(item).c_str());
    std::printf("    Original: %" PRIu64 " bytes   Packed: %" PRIu64 " bytes   Ratio: %s   Method: %s\n",
                item.OriginalSize, item.CompressedSize, FormatRatio(item.CompressedSize, item.OriginalSize).c_str(),
                MethodName(item.Method).c_str());
    std::printf("    Modified: %s   Attributes: %s (0x%02X)\n", FormatStamp(item.DosStamp).c_str(),
                FormatAttributes(item).c_str(), static_cast<unsigned>(item.Attributes));
    const uint64_t headerPos = item.HeaderPos;  // a copy: the packed record leaves it unaligned
    // The CRC is padded to eight digits, so 0x1A2B shows as 00001A2B.
    std::printf("    CRC-32: %08X   Host: %s   Header at offset %" PRIu64, static_cast<unsigned>(item.FileCrc),
                HostName(item).c_str(), headerPos);
    if (volumes) std::printf(" of volume %u", firstVolume + item.FirstVolume);
    std::printf("\n");
    if (chapters) std::printf("    Chapters: %s\n", Span(item.FirstChapter, item.LastChapter).c_str());
    if (volumes) {
        std::string pieces = Span(firstVolume + item.FirstVolume, firstVolume + item.LastVolume);
        // Either flag alone is enough: the entry begins before the volumes read or goes on after
        // them.
        if ((item.Pieces & (ARJ_PIECES_BEGINS_BEFORE | ARJ_PIECES_GOES_ON)) != 0)
            pieces += ", not whole in the volumes read";
        std::printf("    Volumes: %s\n", pieces.c_str());
    }
    if (item.Garbled) std::printf("    Encrypted (garbled): cannot be extracted or tested\n");
    // The text is taken by its stored length, not up to a terminator. Testing the length first
    // also keeps a negative one from becoming a huge size_t.
    if (item.CommentLength > 0 && item.Comment != nullptr)
        PrintIndented("    Comment:  ", std::string(item.Comment, static_cast<size_t>(item.CommentLength)));
}

}  // namespace

// Returns kExitArchiveError if the listing can't be built. Otherwise the whole listing is printed
// first, and a missing volume or end marker only affects the exit code and the reports at the end.
int ListArchiveInDetail(const EngineApi& api, const CommandLine& line) {
    DetailedListing listing(api);
    if (!listing.Build(line)) return kExitArchiveError;

    const ArchiveInfo& info = listing.Info();
    const bool chapters = listing.HasChapters(), volumes = listing.HasVolumes();
    const unsigned firstVolume = listing.FirstVolume();

    std::printf("Archive %s\n", line.archive.c_str());
    if (chapters) std::printf("Chapters: the current chapter is %d\n", static_cast<int>(info.CurrentChapter));
    if (volumes) std::printf("Volume set: %d volume%s read\n", info.VolumeCount, info.VolumeCount == 1 ? "" : "s");
    int files = 0, folders = 0;
    for (const ArcFileItem* item = listing.Entries().Head; item != nullptr; item = item->Next) {
        // A chapter label is a marker in the entry list, not a stored file: it prints as a
        // dividing line and stays out of both counts.
        if (item->ChapterLabel != 0) {
            std::printf("\n--- end of chapter %u ---\n", static_cast<unsigned>(item->LastChapter));
            continue;
        }
        std::printf("\n");
        PrintDetails(*item, chapters, volumes, firstVolume);
        // The conditional yields the counter itself, so exactly one of the two is incremented.
        ++(IsFolder(*item) ? folders : files);
    }
    std::printf("\n%d file%s", files, files == 1 ? "" : "s");
    if (folders > 0) std::printf(", %d folder%s", folders, folders == 1 ? "" : "s");
    // The byte totals come from the archive information, not from the loop above. FormatRatio
    // takes the packed size first, as in PrintDetails.
    std::printf(": %" PRId64 " bytes, packed %" PRId64 " bytes (%s)\n", info.TotalOriginal, info.TotalCompressed,
                FormatRatio(static_cast<uint64_t>(info.TotalCompressed), static_cast<uint64_t>(info.TotalOriginal)).c_str());
    if (listing.HasComment()) PrintIndented("Archive comment: ", listing.Comment());
    // Flushed before the reports below, so that buffered listing text can't appear after a message
    // written to another stream.
    std::fflush(stdout);
    int code = kExitSuccess;
    if (listing.VolumeMissing()) code = ReportVolumeMissing(api, nullptr, line.archive, listing.State(), nullptr);
    // Checked last, so when a volume is missing too, both are reported and this code is the one
    // returned.
    if (info.EndMarkerMissing != 0) code = ReportArchiveDamage(api, line.archive, StatusArchiveTruncated);
    return code;
}

}  // namespace arjx
