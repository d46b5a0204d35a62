#include "rewrite/compress_driver.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "rewrite/add_file.h"
#include "encode/huffman_encoder.h"
#include "core/engine_state.h"
#include "format/entry_find_data.h"
#include "format/archive_scan.h"
#include "format/arj_format.h"
#include "format/directory_rule.h"
#include "format/header_writer.h"
#include "format/stored_name.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "rewrite/add_pipeline.h"
#include "rewrite/add_threads.h"
#include "rewrite/archive_copy.h"
#include "rewrite/file_job.h"
#include "rewrite/name_list.h"
#include "rewrite/replace_archive.h"
#include "rewrite/rewrite_session.h"
#include "rewrite/temp_files.h"
#include "select/wildcard.h"

namespace arj {

namespace {

constexpr int32_t ReplaceAnswerKeep = 1;
constexpr int32_t ReplaceAnswerStop = 2;

// Joins parts into dst (PathBufferSize bytes); false when they do not fit.
bool Join(char* dst, std::initializer_list<const char*> parts) {
    size_t length = 0;
    for (const char* part : parts) {
        const size_t n = std::strlen(part);
        if (length + n >= PathBufferSize) return false;
        std::memcpy(dst + length, part, n);
        length += n;
    }
    dst[length] = '\0';
    return true;
}

// The relative name R of an add-list node: its directory, name and extension.
bool RejoinedName(const MaskNode* node, char* dst) {
    if (node->MaskExt[0] != '\0') return Join(dst, {node->MaskDir, node->MaskName, ".", node->MaskExt});
    return Join(dst, {node->MaskDir, node->MaskName});
}

// Where a node's file is read from, and the name it is handed on under.
bool SourcePathOf(const char* relative, char* dst) {
    if (Engine.SourceBaseDir[0] != '\0' && Engine.Compression.PathMode == 1)
        return Join(dst, {Engine.SourceBaseDir, relative});
    return Join(dst, {relative});
}

// The name an entry of relative would be listed under (base path in front).
bool ListedNameOf(const char* relative, char* dst) {
    if (Engine.BasePath[0] != '\0') return Join(dst, {Engine.BasePath, "\\", relative});
    return Join(dst, {relative});
}

void CallFileNameProc(const char* sourcePath, const char* archiveName) {
    const auto& slot = Engine.Callbacks.FileNameProc;
    if (slot.Proc == nullptr) return;
    char label[PathBufferSize + 1];
    label[0] = '\\';
    CopyString(label + 1, archiveName, sizeof label - 1);
    slot.Proc(slot.User, sourcePath, label);
}

enum class NodePlan { Unnamed, Kept, Add };

// What becomes of a node: relative and source (PathBufferSize bytes each)
// receive its names.  Unnamed for a path the engine cannot hold, Kept for
// one the host chose to keep the archived entry of.
NodePlan PlanNode(const MaskNode* node, const NameList* kept, char* relative, char* source) {
    if (!RejoinedName(node, relative) || !SourcePathOf(relative, source)) return NodePlan::Unnamed;
    char listed[PathBufferSize];
    if (kept != nullptr && ListedNameOf(relative, listed) && NameInList(listed, kept)) return NodePlan::Kept;
    return NodePlan::Add;
}

// The nodes walked ahead of their turn for the pipeline: the source path of
// each node to be added, up to the first one that cannot be named (where
// the operation ends).
struct NodeFeed {
    const MaskNode* Next;
    const NameList* Kept;
};

bool FeedNextSource(void* context, char* sourcePath) {
    NodeFeed& feed = *static_cast<NodeFeed*>(context);
    while (feed.Next != nullptr) {
        const MaskNode* node = feed.Next;
        feed.Next = node->Next;
        char relative[PathBufferSize];
        const NodePlan plan = PlanNode(node, feed.Kept, relative, sourcePath);
        if (plan == NodePlan::Unnamed) feed.Next = nullptr;
        if (plan != NodePlan::Kept) return plan == NodePlan::Add;
    }
    return false;
}

// Whether source is the archive the operation writes or updates, which is
// never added to itself: the files are compared, not their spellings
// ("DIR\\.\\a.arj", "DIR/a.arj", a link).  On Windows, where each look costs
// opening a handle, only a source whose last component is the archive's
// name in any case is looked at.
bool IsTheArchive(const char* source, const char* archivePath) {
    if (archivePath == nullptr || archivePath[0] == '\0') return false;
#ifdef _WIN32
    const auto lastOf = [](const char* path) {
        const char* slash = std::strrchr(path, '\\');
        const char* other = std::strrchr(path, '/');
        if (other != nullptr && (slash == nullptr || other > slash)) slash = other;
        return slash != nullptr ? slash + 1 : path;
    };
    char sourceName[PathBufferSize], archiveName[PathBufferSize];
    UpperCaseCopy(lastOf(source), sourceName);
    UpperCaseCopy(lastOf(archivePath), archiveName);
    if (std::strcmp(sourceName, archiveName) != 0) return false;
#endif
    if (IsSameFile(source, archivePath) != 0) return true;
    // A new archive has no file under its name until it is complete: a
    // source is that archive when it names the same folder and name.
    PathParts sourceParts, archiveParts;
    SplitPath(source, &sourceParts);
    SplitPath(archivePath, &archiveParts);
    char sourceFile[PathBufferSize * 2], archiveFile[PathBufferSize * 2];
    if (!Join(sourceFile, {sourceParts.Name, sourceParts.Ext}) || !Join(archiveFile, {archiveParts.Name, archiveParts.Ext}))
        return false;
#ifdef _WIN32
    UpperCaseCopy(sourceFile, sourceFile);
    UpperCaseCopy(archiveFile, archiveFile);
#endif
    if (std::strcmp(sourceFile, archiveFile) != 0 || GetAttributes(archivePath) != InvalidAttributes) return false;
    char sourceFolder[PathBufferSize], archiveFolder[PathBufferSize];
    const auto folderOf = [](const PathParts& parts, char* out) {
        if (!Join(out, {parts.Drive, parts.Dir})) return false;
        if (out[0] == '\0') CopyString(out, ".", PathBufferSize);
        return true;
    };
    return folderOf(sourceParts, sourceFolder) && folderOf(archiveParts, archiveFolder) &&
           IsSameFile(sourceFolder, archiveFolder) != 0;
}

// AddPath at the node's turn, with the file's job from the pipeline: the
// path is looked at now, and a file the pipeline could not prepare is added
// the direct way.  *mostWritten receives how many bytes the entry can have
// taken at most, or -1 when that is not known.
int AddNodePath(AddPipeline& pipeline, FileHandle output, const char* source, const char* relative,
                const char* archivePath, int64_t* mostWritten) {
    if (IsTheArchive(source, archivePath)) {
        pipeline.Pass();
        *mostWritten = 0;
        return 1;
    }
    const uint32_t attributes = SourceAttributes(source);
    if (attributes == InvalidAttributes || (attributes & AttrDirectory) != 0) {
        pipeline.Pass();
        if (attributes == InvalidAttributes) {
            *mostWritten = 0;
            return SkipMissingPath(source);
        }
        *mostWritten = HeaderBufferSize;
        return AddDirectoryEntry(output, source, relative, attributes) ? 1 : 0;
    }
    // A FIFO, a device: skipped as a missing path is (the read-ahead never
    // opens one either).
    if (!IsAddableFile(source)) {
        pipeline.Pass();
        *mostWritten = 0;
        return SkipMissingPath(source);
    }
    FileJob* job = pipeline.Take(source);
    int added;
    if (job->Outcome == JobOutcome::AtTurn) {
        *mostWritten = -1;
        added = AddFileEntry(output, source, relative, attributes);
    } else {
        *mostWritten = HeaderBufferSize + static_cast<int64_t>(job->DataSize);
        added = WriteFileJob(output, *job, relative, attributes);
        if (added && job->SourceChanged) ReportChangedSource();
    }
    pipeline.Release(job);
    return added;
}

// Adds every node of list that kept does not hold (none when kept is null)
// at output's position, the files compressed ahead on the add threads; a
// node naming the archive at archivePath is passed over.  False when the
// operation must end; the work ahead is dropped then.
bool AddListedPaths(FileHandle output, const FileMaskList* list, const NameList* kept, const char* archivePath) {
    uint32_t paths = 0;
    for (const MaskNode* node = list->Head; node != nullptr; node = node->Next) ++paths;
    NodeFeed feed{list->Head, kept};
    // The host's code runs during the operation only through the callbacks
    // of adding (OkToReplaceProc is asked before any file is read ahead).
    const HostCallbacks& callbacks = Engine.Callbacks;
    const bool hostCodeRuns = callbacks.FileNameProc.Proc != nullptr || callbacks.ProgressProc.Proc != nullptr ||
                              callbacks.SkipFileProc.Proc != nullptr;
    AddPipeline pipeline;
    if (!pipeline.Start(AddThreadCount(), Engine.Compression.CompressionMethod, JobFeed{FeedNextSource, &feed},
                        paths, hostCodeRuns))
        return false;
    // How far the output can have come at most; unknown (-1) until first
    // told.
    int64_t reach = -1;
    for (const MaskNode* node = list->Head; node != nullptr; node = node->Next) {
        char relative[PathBufferSize], source[PathBufferSize];
        const NodePlan plan = PlanNode(node, kept, relative, source);
        if (plan == NodePlan::Unnamed) {
            SetStatus(StatusFileError);  // a path the engine cannot hold
            return false;
        }
        if (plan == NodePlan::Kept) continue;
        CallFileNameProc(source, relative);
        int64_t written = 0;
        if (!AddNodePath(pipeline, output, source, relative, archivePath, &written)) return false;
        // Sizes and positions are 32-bit: an archive that would reach 2 GiB
        // is refused here.  The position is asked only when the entries
        // since it was last told may have taken it that far.
        reach = reach >= 0 && written >= 0 ? reach + written : -1;
        if (reach < 0 || reach > INT32_MAX) {
            reach = TellFile(output);
            if (reach < 0) {
                SetStatus(StatusFileError);
                return false;
            }
        }
    }
    return true;
}

// The output's position into *pos; false with StatusFileError when it cannot
// be told.
bool TellOutput(FileHandle output, int32_t* pos) {
    *pos = TellFile(output);
    if (*pos >= 0) return true;
    SetStatus(StatusFileError);
    return false;
}

bool WriteEndMarker(FileHandle output) {
    if (WriteBytes(EndMarker, 4, output) != 4) {
        SetStatus(StatusFileError);
        return false;
    }
    return true;
}

}  // namespace

bool MatchesAddList(const char* entryName, const FileMaskList* list, char* sourceGuess) {
    char upperEntry[PathBufferSize + 16];
    CopyString(upperEntry, entryName, sizeof upperEntry);
    UpperCaseCopy(upperEntry, upperEntry);
    for (const MaskNode* node = list->Head; node != nullptr; node = node->Next) {
        char relative[PathBufferSize], listed[PathBufferSize];
        if (!RejoinedName(node, relative) || !ListedNameOf(relative, listed)) continue;
        if (!Join(sourceGuess, {Engine.SourceBaseDir, relative})) sourceGuess[0] = '\0';
        UpperCaseCopy(listed, listed);
        NormaliseName(listed);
        if (Engine.Compression.PathMode == 1) {
            if (std::strcmp(listed, upperEntry) == 0) return true;
        } else {
            // Only entries stored without a directory match: by name alone.
            char bare[PathBufferSize];
            if (node->MaskExt[0] != '\0' ? !Join(bare, {node->MaskName, ".", node->MaskExt})
                                         : !Join(bare, {node->MaskName}))
                continue;
            UpperCaseCopy(bare, bare);
            if (std::strcmp(bare, upperEntry) == 0) return true;
        }
    }
    return false;
}

int32_t DecideReplace(const ArcFileItem* entry, const char* sourceGuess) {
    const char* name = entry->Name;
    const size_t baseLength = std::strlen(Engine.BasePath);
    if (baseLength != 0 && baseLength < std::strlen(name)) name += baseLength + 1;
    char onDisk[PathBufferSize];
    const bool withBase = Engine.SourceBaseDir[0] != '\0' && (Engine.Options & ARJ_OPTION_REPLACE_BY_STORED_NAME) == 0;
    if (!(withBase ? Join(onDisk, {Engine.SourceBaseDir, name}) : Join(onDisk, {name}))) onDisk[0] = '\0';

    FindDataRecord incoming;
    if (!FindFileData(onDisk, &incoming) && !FindFileData(sourceGuess, &incoming)) return 0;
    const auto& slot = Engine.Callbacks.ReplaceProc;
    if (slot.Proc == nullptr) return 0;
    if (Engine.Decomp.OverwriteAll != 0 || IsDirectoryEntry(entry)) return 0;
    FindDataRecord existing;
    DescribeEntry(entry, &existing);
    return slot.Proc(slot.User, &existing, &incoming);
}

namespace {

// The number of nodes of list.
uint32_t CountNodes(const FileMaskList* list) {
    uint32_t count = 0;
    for (const MaskNode* node = list->Head; node != nullptr; node = node->Next) ++count;
    return count;
}

}  // namespace

bool CreateNewArchive(ArchiveFile& archive, const FileMaskList* list, const NewArchiveHooks* hooks) {
    if (Status() != StatusOk) return false;
    if (list == nullptr || list->Head == nullptr) {
        SetStatus(StatusNothingToAdd);
        return false;
    }
    // Written under a temporary name beside its own and renamed into place
    // once complete, so that the archive's name never holds a part of it.
    char tempPath[PathBufferSize] = "";
    const FileHandle output = archive.Path[0] ? CreateTempArchive(archive.Path, tempPath) : InvalidHandle;
    if (output == InvalidHandle) {
        SetStatus(StatusFileError);
        return false;
    }
    // Where the main header starts and ends, so that the session can read
    // the archive once it is written.
    int32_t mainHeaderPos = 0, mainHeaderEnd = 0;
    // A program built in a work file beside its own is named for the file
    // it becomes, in its main header as in what is left out of the adding.
    const char* named = hooks != nullptr && hooks->FinalPath != nullptr ? hooks->FinalPath : archive.Path;
    bool ok = (hooks == nullptr || hooks->WriteFront(hooks->Context, output)) && TellOutput(output, &mainHeaderPos) &&
              WriteMainHeader(output, named) && TellOutput(output, &mainHeaderEnd) && AllocateEncoderBuffers();
    if (ok) {
        ok = AddListedPaths(output, list, nullptr, named);
        FreeEncoderBuffers();
    }
    ok = ok && WriteEndMarker(output);
    // On disk before it takes the name, as a rewrite's new archive is.
    if (ok && FlushFile(output) != 1) {
        SetStatus(StatusFileError);
        ok = false;
    }
    if (!CloseFile(output) && ok) {
        SetStatus(StatusFileError);
        ok = false;
    }
    // Every node was processed once the adding loop came through.
    if (ok && hooks != nullptr) ok = hooks->Finish(hooks->Context, tempPath, CountNodes(list));
    // The name is taken only when free: never over a file put there since.
    if (ok && !RenamePath(tempPath, archive.Path)) {
        SetStatus(StatusFileError);
        ok = false;
    }
    if (!ok) {
        DeletePath(tempPath);
        return false;
    }
    archive.MainHeaderPos = mainHeaderPos;
    archive.MainHeaderLength = mainHeaderEnd - mainHeaderPos;
    archive.FirstEntryPos = mainHeaderEnd;
    return true;
}

namespace {

// The entries of the old archive into the new one: kept byte for byte, or
// dropped when a listed path replaces them.  The names of those the host
// chose to keep go into kept, so their paths are not added again.  False
// with the status set.
bool CarryEntries(const RewriteSession& rewrite, const FileMaskList* list, NameList* kept) {
    const ArchiveFile& archive = rewrite.Archive;
    const FileHandle output = rewrite.Output();
    for (const ArcFileItem* item = rewrite.Entries.Head; item != nullptr; item = item->Next) {
        char sourceGuess[PathBufferSize];
        if (list == nullptr || !MatchesAddList(item->Name, list, sourceGuess)) {
            if (!CopyEntryStretch(archive, output, *item)) return false;
            continue;
        }
        const int32_t decision = DecideReplace(item, sourceGuess);
        if (decision == ReplaceAnswerStop) {
            SetStatus(StatusCancelled);
            return false;
        }
        if (decision == ReplaceAnswerKeep &&
            !(CopyEntryStretch(archive, output, *item) && AppendName(kept, item->Name)))
            return false;
        // Any other answer drops the entry: the listed file replaces it.
    }
    return true;
}

void WriteUpdated(ArchiveFile& archive, const FileMaskList* list, NameList* kept) {
    RewriteSession rewrite(archive);
    if (!rewrite.BeginTempFirst() || !CarryEntries(rewrite, list, kept)) return;
    // The old archive is read no further: the new entries follow.
    CloseArchiveFile(archive);
    if (!AllocateEncoderBuffers()) return;
    const bool added = list == nullptr || AddListedPaths(rewrite.Output(), list, kept, archive.Path);
    FreeEncoderBuffers();
    if (added) rewrite.Commit();
}

}  // namespace

void UpdateArchive(ArchiveFile& archive, const FileMaskList* list) {
    SetStatus(StatusOk);
    NameList kept;
    InitNameList(&kept);
    WriteUpdated(archive, list, &kept);
    ReleaseNameList(&kept);
}

}  // namespace arj
