// arjx l: one line per entry, the totals of GetExtraInfoArc, the comments.
// Of a chapter archive it lists one chapter (the current one unless asked
// for another, or every chapter) with the chapter marks; of a volume set,
// every file once, marking those not whole in the volumes read.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "entry_format.h"
#include "entry_runs.h"
#include "format/directory_rule.h"
#include "format/volume_name.h"
#include "header_walk.h"
#include "host_callbacks.h"
#include "paths.h"
#include "session.h"
#include "wildcards.h"
#include "terminal.h"
#include "text_encoding.h"

namespace arjx {

namespace {

// What the archive's summary says of chapters and volumes, for the lines
// that show them.
struct SetView {
    bool chapters = false;  // a chapter archive: each entry's chapters are shown
    bool volumes = false;   // a volume set: each file's volumes are shown
    // The attached volume's number in its set (NAME.ARJ 1, NAME.A01 2), as
    // the engine takes it from the name and asks for missing volumes.
    unsigned firstVolume = 1;
};

std::string Range(const char* what, unsigned first, unsigned last) {
    return std::string(what) + " " + std::to_string(first) + (last > first ? "-" + std::to_string(last) : "");
}

bool IsPartial(const ArcFileItem& item) {
    return (item.Pieces & (ARJ_PIECES_BEGINS_BEFORE | ARJ_PIECES_GOES_ON)) != 0;
}

// "  [ch 1-2]", "  [vol 1-2]", "  [vol 2, not whole: ...]"; empty for a
// plain archive.  Volumes are numbered in the set.
std::string EntryNotes(const ArcFileItem& item, const SetView& view) {
    std::string notes;
    if (view.chapters) notes = Range("ch", item.FirstChapter, item.LastChapter);
    if (view.volumes) {
        if (!notes.empty()) notes += ", ";
        notes += Range("vol", view.firstVolume + item.FirstVolume, view.firstVolume + item.LastVolume);
        const bool before = (item.Pieces & ARJ_PIECES_BEGINS_BEFORE) != 0;
        const bool after = (item.Pieces & ARJ_PIECES_GOES_ON) != 0;
        if (before && after)
            notes += ", not whole: begins in an earlier volume and goes on in a missing one";
        else if (before)
            notes += ", not whole: begins in an earlier volume";
        else if (after)
            notes += ", not whole: goes on in a missing volume";
    }
    return notes.empty() ? notes : "  [" + notes + "]";
}

void PrintEntry(const ArcFileItem& item, const std::string& notes = std::string()) {
    const std::string name = NameOf(item);
    std::printf("%10" PRIu64 " %10" PRIu64 " %5s %s %s %4d %c%c %s%s\n", item.OriginalSize, item.CompressedSize,
                FormatRatio(item.CompressedSize, item.OriginalSize).c_str(), FormatStamp(item.DosStamp).c_str(),
                FormatAttributes(item).c_str(), item.Method, item.CommentLength > 0 ? 'C' : ' ',
                item.Garbled ? 'G' : ' ', name.c_str(), notes.c_str());
}

// A chapter label is no file: it shows where its chapter ends.  The
// label's name (<<<NNN>>>) holds the chapter's number.
void PrintChapterMark(const ArcFileItem& item) {
    const std::string name(item.Name, strnlen(item.Name, sizeof item.Name));
    unsigned chapter = item.LastChapter;
    if (name.size() == 9 && name.compare(0, 3, "<<<") == 0 && name.compare(6, 3, ">>>") == 0 &&
        name.find_first_not_of("0123456789", 3) == 6)
        chapter = static_cast<unsigned>(std::atoi(name.c_str() + 3));
    std::printf("--- end of chapter %u ---\n", chapter);
}

// The lines under the archive's name that say what of a chapter archive
// or a volume set is listed.
void PrintSetHeading(const CommandLine& line, const ArchiveInfo& info, const SetView& view) {
    if (view.chapters) {
        const std::string chapter = !line.chapterGiven         ? "chapter " + std::to_string(info.CurrentChapter)
                                    : line.chapter == ARJ_CHAPTER_ALL ? std::string("every chapter")
                                                                      : "chapter " + std::to_string(line.chapter);
        std::printf("Chapters: the current chapter is %d; listed: %s\n", static_cast<int>(info.CurrentChapter),
                    chapter.c_str());
    }
    if (view.volumes) {
        const int count = info.VolumeCount > 1 ? info.VolumeCount : 1;
        std::printf("Volume set: %d volume%s read, from volume %u (%s)\n", count, count == 1 ? "" : "s",
                    view.firstVolume, PathForDisplay(line.archive).c_str());
    }
}

void PrintComment(const std::string& heading, const char* text, int32_t length) {
    std::string comment = CommentForDisplay(std::string(text, static_cast<size_t>(length)));
    if (comment.empty() || comment.back() != '\n') comment += '\n';
    std::printf("%s\n%s", heading.c_str(), comment.c_str());
}

void PrintHeading(const std::string& archive) { std::printf("Archive %s\n", archive.c_str()); }

void PrintColumns() {
    std::printf("  Original     Packed Ratio Date       Time     Attr  Meth CG Name\n");
    std::printf("---------- ---------- ----- ------------------- ----- ---- -- ----\n");
}

// What the listing counts of the entries it shows.
struct Tally {
    int files = 0;
    int folders = 0;
    bool marks = false;  // a C or G mark was shown
    // Of the files only, as the engine's summary counts them.
    int64_t original = 0;
    int64_t compressed = 0;
    bool fileComment = false;
    bool fileGarbled = false;

    int partial = 0;  // files not whole in the volumes read

    void Count(const ArcFileItem& item) {
        marks = marks || item.CommentLength > 0 || item.Garbled;
        partial += IsPartial(item) ? 1 : 0;
        if (IsFolder(item)) {
            ++folders;
            return;
        }
        ++files;
        original += static_cast<int64_t>(item.OriginalSize);
        compressed += static_cast<int64_t>(item.CompressedSize);
        fileComment = fileComment || item.CommentLength > 0;
        fileGarbled = fileGarbled || item.Garbled == 1;
    }
    bool operator==(const Tally& other) const {
        return files == other.files && folders == other.folders && marks == other.marks &&
               original == other.original && compressed == other.compressed && fileComment == other.fileComment &&
               fileGarbled == other.fileGarbled;
    }
};

void PrintTotals(const ArchiveInfo& info, const Tally& tally) {
    std::printf("---------- ---------- -----\n");
    const std::string ratio = info.TotalOriginal > 0 ? std::to_string(info.Ratio) + "%" : "-";
    std::printf("%10" PRId64 " %10" PRId64 " %5s %d file%s", info.TotalOriginal, info.TotalCompressed, ratio.c_str(),
                tally.files, tally.files == 1 ? "" : "s");
    if (tally.folders > 0) std::printf(", %d folder%s", tally.folders, tally.folders == 1 ? "" : "s");
    std::printf("\n");
    if (tally.marks) std::printf("C: the entry has a comment   G: the entry is encrypted (garbled)\n");
    if (tally.partial > 0)
        std::printf("%d file%s not whole in the volumes read: listed, but neither tested nor extracted\n",
                    tally.partial, tally.partial == 1 ? " is" : "s are");
}

void PrintMainComment(const EngineApi& api) {
    ArcComment comment{};
    api.GetMainCommentArc(&comment);
    if (comment.Text != nullptr) {
        PrintComment("\nArchive comment:", comment.Text, comment.Length);
        // The engine hands over a copy from the C heap that the host owns.
        std::free(comment.Text);
    }
}

// arjx l of every entry from the archive's own headers, where the engine's
// list would cost a record of 488 bytes per entry.  A first walk makes sure
// that the headers tell what the engine would list (the walk reads them
// all as the engine's list gives them, and its totals and marks are the
// engine's summary's); only then is anything printed, in a second walk.
// False, with nothing printed and the status as it was, when the engine's
// list must serve; else the listing is done and code is its exit code.
bool ListFromHeaders(const EngineApi& api, const std::string& archive, int* code) {
    Tally walked;
    if (!WalkEntriesAsListed(archive, [&walked](const ArcFileItem& item) { walked.Count(item); })) return false;
    ArchiveInfo info{};
    api.GetExtraInfoArc(&info);
    if (api.GetArchiveStatus() != StatusOk) {
        api.SetArchiveStatus(StatusOk);
        return false;
    }
    if (info.EndMarkerMissing != 0 || info.FileCount != walked.files || info.TotalOriginal != walked.original ||
        info.TotalCompressed != walked.compressed || ((info.CommentFlags & 0x02) != 0) != walked.fileComment ||
        (info.AnyGarbled != 0) != walked.fileGarbled)
        return false;

    PrintHeading(archive);
    PrintColumns();
    Tally printed;
    // The comments follow the totals: kept, with the names they belong to.
    std::vector<std::pair<std::string, std::string>> comments;
    const bool whole = WalkEntriesAsListed(archive, [&](const ArcFileItem& item) {
        PrintEntry(item);
        printed.Count(item);
        if (item.CommentLength > 0)
            comments.emplace_back(NameOf(item), std::string(item.Comment, static_cast<size_t>(item.CommentLength)));
    });
    if (!whole || !(printed == walked)) {
        // The archive changed under the listing.
        std::fflush(stdout);
        *code = ReportStatus(nullptr, archive, StatusFileError);
        return true;
    }
    PrintTotals(info, printed);
    for (const auto& comment : comments)
        PrintComment("\nComment of " + comment.first + ":", comment.second.data(),
                     static_cast<int32_t>(comment.second.size()));
    PrintMainComment(api);
    std::fflush(stdout);
    *code = kExitSuccess;
    return true;
}

}  // namespace

int ListArchive(const EngineApi& api, const CommandLine& line) {
    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;
    MaskList masks(api);
    if (!SelectSomeByMasks(api, line.operands, line.archive, &masks)) return kExitArchiveError;

    // A volume the engine cannot open is asked for on the terminal.
    RunState state;
    state.askForVolumes = IsTerminal(stdin);
    RegisterVolumeReadCallback(api, &state);
    // The chapter asked for, with its labels, which show where chapters end.
    api.SetChapterArc(line.chapter, 1);

    // Entries carry their comments only once the engine has been told to read
    // them; passing the default compression settings does that without a scan.
    CompExtraFeatures defaults{};
    api.SetCompExtraFeatures(&defaults);

    // Every entry, of an archive at the start of its file: the headers serve
    // when they can.
    int code = kExitSuccess;
    if (line.operands.empty() && !line.chapterGiven && ListFromHeaders(api, line.archive, &code)) return code;

    ArcFileList entries;
    api.InitArcFileList(&entries);
    api.BuildArcFileList(&entries, masks.Get());
    uint32_t status = api.GetArchiveStatus();
    // A set that lacks a volume lists what the volumes read hold.
    bool volumeMissing = status == StatusVolumeMissing;
    ArchiveInfo info{};
    if (volumeMissing || status == StatusOk) {
        // After BuildArcFileList the totals describe the entries just listed.
        api.SetArchiveStatus(StatusOk);
        api.GetExtraInfoArc(&info);
        status = api.GetArchiveStatus();
        volumeMissing = volumeMissing || status == StatusVolumeMissing;
        if (status == StatusVolumeMissing) status = StatusOk;
    }
    SetView view;
    view.chapters = info.CurrentChapter > 0;
    view.volumes = info.VolumeCount > 0;
    for (const ArcFileItem* item = entries.Head; item != nullptr; item = item->Next)
        view.volumes = view.volumes || item->Pieces != 0;
    view.firstVolume = arj::VolumeNumberOf(ToEngineForm(line.archive).c_str());

    PrintHeading(line.archive);
    if (status == StatusOk) PrintSetHeading(line, info, view);
    PrintColumns();
    Tally tally;
    for (const ArcFileItem* item = entries.Head; item != nullptr; item = item->Next) {
        if (item->ChapterLabel != 0) {
            PrintChapterMark(*item);
            continue;
        }
        PrintEntry(*item, EntryNotes(*item, view));
        tally.Count(*item);
    }

    if (status == StatusOk) {
        PrintTotals(info, tally);
        for (const ArcFileItem* item = entries.Head; item != nullptr; item = item->Next) {
            if (item->ChapterLabel == 0 && item->CommentLength > 0 && item->Comment != nullptr)
                PrintComment("\nComment of " + NameOf(*item) + ":", item->Comment, item->CommentLength);
        }
        PrintMainComment(api);
    }
    api.DoneArcFileList(&entries);
    std::fflush(stdout);
    if (status != StatusOk) return ReportStatus(nullptr, line.archive, status);
    // The engine's list of a set's last volume alone stands without a
    // status; a file listed that is not whole says the same as one.
    if (volumeMissing || tally.partial > 0) code = ReportVolumeMissing(api, nullptr, line.archive, state, nullptr);
    // What is listed stands; the warning says that more may have been there.
    if (info.EndMarkerMissing != 0) code = ReportArchiveDamage(api, line.archive, StatusArchiveTruncated);
    if (line.chapterGiven && !view.chapters)
        PrintError(nullptr, line.archive, "the archive has no chapters: every entry is listed");
    if (tally.files + tally.folders == 0 && !line.operands.empty()) {
        PrintError(nullptr, line.archive, "no entries match the masks given");
        code = kExitArchiveError;
    } else if (tally.files + tally.folders == 0 && line.chapterGiven && view.chapters) {
        PrintError(nullptr, line.archive, "the chapter given holds no entries");
        code = kExitArchiveError;
    }
    return code;
}

}  // namespace arjx
