// arjx l --json: the listing as one JSON document (UTF-8), for scripts and
// catalogues: an object with the archive's path, one object per entry
// (name, sizes, stamp in ISO form, attributes, method, CRC-32, host,
// comment, and where they apply chapters and volumes), the chapter marks,
// and the summary with the archive comment.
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

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped.
std::string Quoted(const std::string& utf8) {
    std::string out = "\"";
    // Bytes from 0x80 up reach the last branch and are copied unchanged, so multi-byte UTF-8
    // characters stay intact.
    for (const char c : utf8) {
        // The range test needs the unsigned value: where char is signed, a UTF-8 byte such as 0xC3
        // would be negative and pass as a control character.
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Conversion comes before quoting, because Quoted expects UTF-8.
std::string EngineText(const char* text, size_t length) { return Quoted(EngineTextToUtf8(std::string(text, length))); }

// Stored names with '/' between folders, folders with a final '/'.
std::string EntryName(const ArcFileItem& item) {
    // strnlen stops at the end of the array, so a name that fills the whole field needs no
    // terminator.
    std::string name(item.Name, strnlen(item.Name, sizeof item.Name));
    for (char& c : name)
        if (c == '\\') c = '/';
    return Quoted(EngineTextToUtf8(name));
}

std::string Number(uint64_t value) { return std::to_string(value); }

// The comma goes before each object except the first, so the caller need not know which entry is
// the last. No newline follows the object; the next entry or the end of the array supplies it.
void PrintEntry(const ArcFileItem& item, bool chapters, bool volumes, unsigned firstVolume, bool first) {
    char crc[16];
    // Padding keeps leading zeros: 0x1A2B is written as "00001a2b", always eight digits for a
    // 32-bit value.
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(item.FileCrc));
    const uint64_t headerPos = item.HeaderPos;  // a copy: the packed record leaves it unaligned
    std::string text = std::string(first ? "" : ",\n") + "    {\"name\": " + EntryName(item) +
                       ", \"folder\": " + (IsFolder(item) ? "true" : "false") +
                       ", \"original_size\": " + Number(item.OriginalSize) +
                       ", \"packed_size\": " + Number(item.CompressedSize) +
                       ", \"modified\": \"" + FormatStamp(item.DosStamp, true) + "\"" +
                       ", \"attributes\": \"" + FormatAttributes(item) + "\"" +
                       ", \"attribute_bits\": " + Number(item.Attributes) +
                       ", \"method\": " + std::to_string(item.Method) + ", \"crc32\": \"" + crc + "\"" +
                       ", \"host\": " + Quoted(HostName(item)) +
                       ", \"encrypted\": " + (item.Garbled ? "true" : "false") +
                       ", \"header_offset\": " + Number(headerPos);
    if (chapters)
        text += ", \"chapters\": [" + std::to_string(item.FirstChapter) + ", " + std::to_string(item.LastChapter) + "]";
    if (volumes) {
        // The entry's volume numbers count from the attached volume as 0. With firstVolume 2, an
        // entry that spans 0 to 1 is shown as [2, 3].
        text += ", \"volumes\": [" + std::to_string(firstVolume + item.FirstVolume) + ", " +
                std::to_string(firstVolume + item.LastVolume) + "]";
        text += std::string(", \"whole\": ") +
                ((item.Pieces & (ARJ_PIECES_BEGINS_BEFORE | ARJ_PIECES_GOES_ON)) == 0 ? "true" : "false");
    }
    // An entry without a comment gives null, not an empty string; the pointer is checked as well
    // as the length before the text is read.
    text += ", \"comment\": " + (item.CommentLength > 0 && item.Comment != nullptr
                                     ? EngineText(item.Comment, static_cast<size_t>(item.CommentLength))
                                     : std::string("null"));
    text += "}";
    // The text is not used as a format string, so a percent sign in a name or comment comes out as
    // it is.
    std::fputs(text.c_str(), stdout);
}

}  // namespace

// Nothing is printed until the listing has been built, so a failed build leaves no half-written
// document. A missing volume or a missing end marker still gives a complete document; the exit
// code then carries the problem.
int ListArchiveAsJson(const EngineApi& api, const CommandLine& line) {
    DetailedListing listing(api);
    if (!listing.Build(line)) return kExitArchiveError;

    const ArchiveInfo& info = listing.Info();
    const bool chapters = listing.HasChapters(), volumes = listing.HasVolumes();
    const unsigned firstVolume = listing.FirstVolume();

#ifdef _WIN32
    const std::string archive = EngineTextToUtf8(PathToAnsi(line.archive));
#else
    const std::string archive = PathForDisplay(line.archive);  // UTF-8 already
#endif
    std::printf("{\n  \"archive\": %s,\n  \"entries\": [\n", Quoted(archive).c_str());
    int files = 0, folders = 0;
    std::string marks;
    bool first = true;
    for (const ArcFileItem* item = listing.Entries().Head; item != nullptr; item = item->Next) {
        // A label is not an entry: it leaves the counts and the comma state alone. A label met
        // after three files and one folder gets "after_entries" 4.
        if (item->ChapterLabel != 0) {
            // Where a chapter ends: after the entries listed so far.
            marks += (marks.empty() ? "" : ", ") + std::string("{\"chapter\": ") +
                     std::to_string(item->LastChapter) + ", \"after_entries\": " + std::to_string(files + folders) + "}";
            continue;
        }
        PrintEntry(*item, chapters, volumes, firstVolume, first);
        first = false;
        // The conditional yields the counter itself, not a copy, so the increment reaches the
        // right one.
        ++(IsFolder(*item) ? folders : files);
    }
    // The last entry still lacks its newline; an empty array already has the one printed with its
    // opening bracket.
    std::printf("%s  ],\n", first ? "" : "\n");
    if (chapters) std::printf("  \"chapter_ends\": [%s],\n", marks.c_str());
    // The ratio is null when the originals total 0 bytes, since there is nothing to compare with.
    std::printf("  \"summary\": {\"files\": %d, \"folders\": %d, \"original_size\": %" PRId64
                ", \"packed_size\": %" PRId64 ", \"ratio\": %s, \"ends_early\": %s",
                files, folders, info.TotalOriginal, info.TotalCompressed,
                info.TotalOriginal > 0 ? std::to_string(info.Ratio).c_str() : "null",
                info.EndMarkerMissing != 0 ? "true" : "false");
    if (chapters) std::printf(", \"current_chapter\": %d", static_cast<int>(info.CurrentChapter));
    if (volumes) std::printf(", \"volumes_read\": %d, \"volume_missing\": %s", info.VolumeCount,
                             listing.VolumeMissing() ? "true" : "false");
    std::printf(", \"comment\": %s}\n}\n",
                listing.HasComment() ? EngineText(listing.Comment().data(), listing.Comment().size()).c_str() : "null");
    // The document is flushed before the problems are reported, so it does not wait in the buffer
    // behind those messages.
    std::fflush(stdout);
    int code = kExitSuccess;
    if (listing.VolumeMissing()) code = ReportVolumeMissing(api, nullptr, line.archive, listing.State(), nullptr);
    // When both problems apply, both are reported and the code for the damaged archive replaces
    // the one for the missing volume.
    if (info.EndMarkerMissing != 0) code = ReportArchiveDamage(api, line.archive, StatusArchiveTruncated);
    return code;
}

}  // namespace arjx
