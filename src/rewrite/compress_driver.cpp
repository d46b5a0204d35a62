#include "rewrite/compress_driver.h"

#include <cstring>
#include <initializer_list>

#include "encode/add_file.h"
#include "encode/huffman_encoder.h"
#include "core/engine_state.h"
#include "format/entry_find_data.h"
#include "format/archive_scan.h"
#include "format/arj_format.h"
#include "format/header_writer.h"
#include "format/stored_name.h"
#include "platform/file_system.h"
#include "platform/file_time.h"
#include "rewrite/rewrite_primitives.h"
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

// Adds every node of list that kept does not hold (none when kept is null).
// False when the operation must end.
bool AddListedPaths(const FileMaskList* list, const NameList* kept) {
    for (const MaskNode* node = list->Head; node != nullptr; node = node->Next) {
        char relative[PathBufferSize], source[PathBufferSize], listed[PathBufferSize];
        if (!RejoinedName(node, relative) || !SourcePathOf(relative, source)) {
            SetStatus(StatusFileError);  // a path the engine cannot hold
            return false;
        }
        if (kept != nullptr && ListedNameOf(relative, listed) && NameInList(listed, kept)) continue;
        CallFileNameProc(source, relative);
        if (!AddPath(source, relative)) return false;
        // Sizes and positions are 32-bit: an archive that would reach 2 GiB
        // is refused here.
        if (TellFile(Engine.OutputHandle) < 0) {
            SetStatus(StatusFileError);
            return false;
        }
    }
    return true;
}

bool WriteEndMarker() {
    if (WriteBytes(EndMarker, 4, Engine.OutputHandle) != 4) {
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
    const bool withBase = Engine.SourceBaseDir[0] != '\0' && arOptionsAreOn(ARJ_OPTION_REPLACE_BY_STORED_NAME) == 0;
    if (!(withBase ? Join(onDisk, {Engine.SourceBaseDir, name}) : Join(onDisk, {name}))) onDisk[0] = '\0';

    FindDataRecord incoming;
    if (!FindFileData(onDisk, &incoming) && !FindFileData(sourceGuess, &incoming)) return 0;
    const auto& slot = Engine.Callbacks.ReplaceProc;
    if (slot.Proc == nullptr) return 0;
    if (Engine.Decomp.OverwriteAll != 0 || (entry->Attributes & AttrDirectory) != 0) return 0;
    FindDataRecord existing;
    DescribeEntry(entry, &existing);
    return slot.Proc(slot.User, &existing, &incoming);
}

void CreateNewArchive(const FileMaskList* list) {
    if (Status() != StatusOk) return;
    if (list == nullptr || list->Head == nullptr) {
        SetStatus(StatusNothingToAdd);
        return;
    }
    Engine.OutputHandle = Engine.ArchivePath[0] ? OpenFile(Engine.ArchivePath, "wb") : InvalidHandle;
    if (Engine.OutputHandle == InvalidHandle) {
        SetStatus(StatusFileError);
        return;
    }
    bool ok = WriteMainHeader() && AllocateEncoderBuffers();
    if (ok) {
        ok = AddListedPaths(list, nullptr);
        FreeEncoderBuffers();
    }
    ok = ok && WriteEndMarker();
    if (!CloseFile(Engine.OutputHandle) && ok) {
        SetStatus(StatusFileError);
        ok = false;
    }
    Engine.OutputHandle = InvalidHandle;
    if (!ok) DeletePath(Engine.ArchivePath);
}

void UpdateArchive(const FileMaskList* list) {
    SetStatus(StatusOk);
    NameList kept;
    InitNameList(&kept);
    char tempPath[PathBufferSize] = "";
    ArcFileList entries = {0, nullptr, nullptr};
    const FileMaskList everything = {nullptr, nullptr};  // every entry, whatever its name

    bool ok = CreateTempArchive(tempPath) != 0;
    if (ok) {
        ScanArchive(&entries, &everything);
        ok = Status() == StatusOk;
    }
    if (ok) {
        Engine.ArchiveHandle = OpenFile(Engine.ArchivePath, "rb");
        if (Engine.ArchiveHandle == InvalidHandle) SetStatus(StatusFileError);
        ok = Engine.ArchiveHandle != InvalidHandle && CopyLeadingPart();
    }
    for (const ArcFileItem* item = entries.Head; ok && item != nullptr; item = item->Next) {
        char sourceGuess[PathBufferSize];
        if (list != nullptr && MatchesAddList(item->Name, list, sourceGuess)) {
            const int32_t decision = DecideReplace(item, sourceGuess);
            if (decision == ReplaceAnswerStop) {
                SetStatus(StatusCancelled);
                ok = false;
            } else if (decision == ReplaceAnswerKeep) {
                ok = CopyEntryStretch(*item) && AppendName(&kept, item->Name);
            }
            // Any other answer drops the entry: the listed file replaces it.
        } else {
            ok = CopyEntryStretch(*item) != 0;
        }
    }
    CloseArchiveHandle();
    if (ok) ok = AllocateEncoderBuffers() != 0;
    if (ok) {
        ok = list == nullptr || AddListedPaths(list, &kept);
        FreeEncoderBuffers();
    }
    ok = ok && WriteEndMarker();
    ReleaseArcFileList(&entries);
    ReleaseNameList(&kept);
    if (!ok) {
        AbandonRewrite(tempPath);
        return;
    }
    if (ReplaceArchive(tempPath) == ReplaceOutcome::Replaced) Engine.FirstEntryPos = LeadingPartEnd();
}

bool ValidateDirectoryName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    for (const char* c = name + 1; *c; ++c)
        if (std::strchr("\"*/:<>?|", *c) != nullptr) return false;
    PathParts parts;
    SplitPath(name, &parts);
    char base[PathBufferSize];
    UpperCaseCopy(parts.Name, base);
    return std::strcmp(base, "AUX") != 0 && std::strcmp(base, "CON") != 0 && std::strcmp(base, "PRN") != 0;
}

int WriteDirectoryHeader(const char* name, uint32_t attributes) {
    uint8_t header[HeaderBufferSize] = {};
    header[hdr::Method] = 0;
    header[hdr::FileType] = FileTypeDirectory;
    PutU32(header + hdr::Stamp, CurrentDosStamp());
    PutU16(header + hdr::AccessMode, attributes & 0xFFFFu);
    TransferState& t = Engine.Transfer;
    t.PackedLeft = 0;
    t.OriginalSize = 0;
    t.Crc = 0xFFFFFFFFu;
    return WriteLocalHeader(header, name);
}

}  // namespace arj

using arj::Engine;

extern "C" {

ARJEXPORT uint32_t ARJAPI CompressFileMaskListArc(const FileMaskList* list) {
    if (Engine.ArchiveStatus != StatusOk) return Engine.ArchiveStatus & 0xFFFFu;
    if (Engine.NewArchive == 1) {
        // Self-extracting archives need the sibling support library, which
        // this build does not load: nothing is written.
        if (Engine.Compression.MakeSelfExtracting != 0)
            Engine.ArchiveStatus = StatusNotFound;
        else
            arj::CreateNewArchive(list);
    } else {
        arj::UpdateArchive(list);
    }
    return Engine.ArchiveStatus & 0xFFFFu;
}

ARJEXPORT int32_t ARJAPI CreateDirectoryArc(const char* name) {
    Engine.ArchiveStatus = StatusOk;
    if (!arj::ValidateDirectoryName(name) || std::strlen(name) >= arj::PathBufferSize - 1) {
        Engine.ArchiveStatus = StatusBadDirectoryName;
        return 0;
    }
    char directory[arj::EnginePathSize];
    arj::CopyString(directory, name, sizeof directory);
    arj::AddTrailingBackslash(directory, directory);

    char tempPath[arj::PathBufferSize] = "";
    ArcFileList entries = {0, nullptr, nullptr};
    const FileMaskList everything = {nullptr, nullptr};
    bool ok = arj::CreateTempArchive(tempPath) != 0;
    if (ok) {
        arj::ScanArchive(&entries, &everything);
        ok = Engine.ArchiveStatus == StatusOk;
    }
    if (ok) {
        Engine.ArchiveHandle = arj::OpenFile(Engine.ArchivePath, "rb");
        if (Engine.ArchiveHandle == arj::InvalidHandle) Engine.ArchiveStatus = StatusFileError;
        ok = Engine.ArchiveHandle != arj::InvalidHandle && arj::CopyLeadingPart();
    }
    Engine.Compression.PathMode = 1;  // stays 1 until the host passes its options again
    if (ok) {
        // The name with its trailing backslash makes a one-node list whose
        // directory part is the whole name.
        FileMaskList one = {nullptr, nullptr};
        if (!AppendFileMask(directory, &one)) {
            if (Engine.ArchiveStatus == StatusOk) Engine.ArchiveStatus = StatusBadDirectoryName;
            ok = false;
        }
        char guess[arj::PathBufferSize];
        for (const ArcFileItem* item = entries.Head; ok && item != nullptr; item = item->Next) {
            if ((item->Attributes & arj::AttrDirectory) != 0 && arj::MatchesAddList(item->Name, &one, guess)) {
                Engine.ArchiveStatus = StatusDirectoryExists;
                ok = false;
            }
        }
        DoneFileMaskList(&one);
    }
    for (const ArcFileItem* item = entries.Head; ok && item != nullptr; item = item->Next)
        ok = arj::CopyEntryStretch(*item) != 0;
    arj::ReleaseArcFileList(&entries);
    arj::CloseArchiveHandle();
    if (ok) {
        arj::StripTrailingBackslash(directory, directory);
        ok = arj::WriteDirectoryHeader(directory, arj::AttrDirectory) && arj::WriteEndMarker();
    }
    if (!ok) {
        arj::AbandonRewrite(tempPath);
        return Engine.ArchiveStatus & 0xFFFFu;
    }
    if (arj::ReplaceArchive(tempPath) == arj::ReplaceOutcome::Replaced) Engine.FirstEntryPos = arj::LeadingPartEnd();
    return Engine.ArchiveStatus & 0xFFFFu;
}

}  // extern "C"
