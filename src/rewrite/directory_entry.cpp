// Appending a directory entry: the archive is rewritten with every entry
// carried over byte for byte and one entry of file type 3 behind them, with
// the current time and no data.  A directory entry of the same name (compared
// as the add list compares) stops it; a file entry of that name does not.
#include "rewrite/directory_entry.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/directory_rule.h"
#include "format/header_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "rewrite/compress_driver.h"
#include "rewrite/archive_copy.h"
#include "rewrite/replace_archive.h"
#include "rewrite/rewrite_session.h"
#include "select/mask_list.h"
#include "select/wildcard.h"

namespace arj {

namespace {

// Writes a directory entry (current time, file type 3) at output's position.
int WriteDirectoryHeader(FileHandle output, const char* name, uint32_t attributes) {
    uint8_t header[HeaderBufferSize] = {};
    header[hdr::Method] = 0;
    header[hdr::FileType] = FileTypeDirectory;
    PutU32(header + hdr::Stamp, CurrentDosStamp());
    PutU16(header + hdr::AccessMode, attributes & 0xFFFFu);
    TransferState& t = Engine.Transfer;
    t.PackedLeft = 0;
    t.OriginalSize = 0;
    t.Crc = 0xFFFFFFFFu;
    return WriteLocalHeader(output, header, name);
}

// False, with StatusDirectoryExists, when entries hold a directory entry
// that directory (with its trailing backslash) names.
bool DirectoryIsNew(const ArcFileList& entries, const char* directory) {
    // The name with its trailing backslash makes a one-node list whose
    // directory part is the whole name.
    FileMaskList one = {nullptr, nullptr};
    bool fresh = AppendMask(directory, &one) != 0;
    if (!fresh && Status() == StatusOk) SetStatus(StatusBadDirectoryName);
    char guess[PathBufferSize];
    for (const ArcFileItem* item = entries.Head; fresh && item != nullptr; item = item->Next) {
        if (IsDirectoryEntry(item) && MatchesAddList(item->Name, &one, guess)) {
            SetStatus(StatusDirectoryExists);
            fresh = false;
        }
    }
    ReleaseMaskList(&one);
    return fresh;
}

}  // namespace

bool ValidateDirectoryName(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strlen(name) >= PathBufferSize - 1) return false;
    for (const char* c = name + 1; *c; ++c)
        if (std::strchr("\"*/:<>?|", *c) != nullptr) return false;
    PathParts parts;
    SplitPath(name, &parts);
    char base[PathBufferSize];
    UpperCaseCopy(parts.Name, base);
    return std::strcmp(base, "AUX") != 0 && std::strcmp(base, "CON") != 0 && std::strcmp(base, "PRN") != 0;
}

void AppendDirectoryEntry(ArchiveFile& archive, const char* name) {
    char directory[EnginePathSize];
    CopyString(directory, name, sizeof directory);
    AddTrailingBackslash(directory, directory);

    RewriteSession rewrite(archive);
    bool ok = rewrite.BeginTempFirst();
    // Once the archive is read and its leading part copied, the path mode
    // becomes 1 (relative), for the duplicate test and the new entry's name;
    // it stays 1 until the host passes its options again.
    if (ok) Engine.Compression.PathMode = 1;
    ok = ok && DirectoryIsNew(rewrite.Entries, directory);
    for (const ArcFileItem* item = rewrite.Entries.Head; ok && item != nullptr; item = item->Next)
        ok = CopyEntryStretch(archive, rewrite.Output(), *item) != 0;
    CloseArchiveFile(archive);
    if (!ok) return;
    StripTrailingBackslash(directory, directory);
    if (WriteDirectoryHeader(rewrite.Output(), directory, AttrDirectory)) rewrite.Commit();
}

}  // namespace arj
