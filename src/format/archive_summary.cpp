#include "format/archive_summary.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/archive_scan.h"
#include "format/directory_rule.h"

namespace arj {

int32_t ConvertHostOs(int32_t hostSystem) {
    // Indexed by the ARJ host byte: MS-DOS, PRIMOS, UNIX, Amiga, Mac OS, OS/2,
    // Apple GS, Atari ST, NeXT, VAX VMS, Windows 95.
    static const int32_t Codes[11] = {1, 0, 5, 10, 6, 2, 0, 8, 0, 9, 3};
    return hostSystem >= 0 && hostSystem < 11 ? Codes[hostSystem] : 0;
}

int32_t CompressionRatio(int64_t compressed, int64_t original) {
    while (compressed >= 20971520) {
        compressed >>= 1;
        original >>= 1;
    }
    // Tested after the loop because halving can bring a small original down to 0, as with 1 beside
    // 20971520.
    if (original == 0) return 0;
    return static_cast<int32_t>(compressed * 100 / original);
}

int32_t SummariseList(ArcFileList* list, bool endMarkerFound) {
    StartSummary();
    for (ArcFileItem* item = list->Head; item != nullptr; item = item->Next) AddToSummary(item, item == list->Head);
    return FinishSummary(endMarkerFound);
}

void StartSummary() {
    ArchiveInfo& info = Engine.Info;
    std::memset(&info, 0, sizeof info);
    info.InfoKind = 2;
    info.InfoConstant = 16;
}

void AddToSummary(ArcFileItem* entry, bool first) {
    ArchiveInfo& info = Engine.Info;
    if (first) info.InfoMinVersion = entry->MinVersion;
    if (entry->Valid != 1 || IsDirectoryEntry(entry)) return;
    entry->HostOs = ConvertHostOs(entry->HostOs);
    // A chapter label (listed when a host asks for them) is no file.
    if (entry->ChapterLabel != 0) return;
    info.LastHostOs = entry->HostOs;
    info.TotalCompressed += static_cast<int64_t>(entry->CompressedSize);
    info.TotalOriginal += static_cast<int64_t>(entry->OriginalSize);
    if (entry->Garbled == 1) info.AnyGarbled = 1;
    if (entry->CommentLength > 0) info.CommentFlags |= 0x02;
    ++info.FileCount;
}

int32_t FinishSummary(bool endMarkerFound) {
    ArchiveInfo& info = Engine.Info;
    info.EndMarkerMissing = endMarkerFound ? 0 : 1;
    if (Engine.MainCommentLength > 0) info.CommentFlags |= 0x01;
    info.Ratio = CompressionRatio(info.TotalCompressed, info.TotalOriginal);
    return info.Ratio;
}

void SummariseSetAndChapters(const ScanFacts& facts, uint8_t currentChapter) {
    ArchiveInfo& info = Engine.Info;
    info.VolumeCount = facts.Volumes;
    info.PartialFiles = facts.PartialFiles;
    info.CurrentChapter = currentChapter;
}

}  // namespace arj
