#include "format/archive_scan.h"

#include <cstring>

#include "core/engine_state.h"
#include "format/arj_format.h"
#include "format/directory_rule.h"
#include "format/header_length.h"
#include "format/header_reader.h"
#include "format/volume_set.h"
#include "platform/allocator.h"
#include "platform/crc32.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/unicode_text.h"
#include "select/mask_index.h"

namespace arj {

namespace {

// Names of 256 characters or more are listed with their first 254.
constexpr int32_t LongNameKept = 254;
constexpr int32_t MaxWholeName = 255;

// The walk's position that makes the next ReadNextHeader end it.
constexpr int32_t ScanEnded = -1;

int32_t HostMethodOf(uint8_t method) {
    switch (method) {
        case 0: return 0;
        case 1: return 24;
        case 2: return 23;
        case 3: return 22;
        case 4: return 21;
        default: return 19;
    }
}

// UNIX hosts store a POSIX time and permission bits where DOS hosts store a
// DOS stamp and attributes; everything after the scan works with the DOS
// forms, so the scan converts them (the attributes through the directory
// rule's HeaderAttributes).  Nothing on disk changes.
void ConvertUnixStamp(ArcFileItem* item) {
    item->DosStamp = DosStampFromUnixTime(static_cast<int64_t>(item->DosStamp));
}

// Copies the stored name into the item in the ANSI code page: cut when
// long, slashes made backslashes, a final backslash for directories.  Names
// from DOS and Windows hosts are in the OEM code page.  UNIX hosts store
// the bytes their file system gave, mostly UTF-8: those are decoded whole
// before the cut, so that the cut never splits a character.
void TakeName(const HeaderView& view, bool directory, bool unixText, ArcFileItem* item) {
    char decoded[2 * MaxBasicSize + 1];
    const char* text = view.Name;
    int32_t textLength = view.NameLength;
    if (unixText) {
        text = decoded;
        textLength = static_cast<int32_t>(
            ToAnsiFromUnixText(view.Name, static_cast<size_t>(view.NameLength), decoded, sizeof decoded));
    }
    int32_t length = textLength <= MaxWholeName ? textLength : LongNameKept;
    std::memcpy(item->Name, text, static_cast<size_t>(length));
    item->Name[length] = '\0';
    SlashesToBackslashes(item->Name);
    if (directory && (length == 0 || item->Name[length - 1] != '\\')) {
        item->Name[length++] = '\\';
        item->Name[length] = '\0';
    }
    item->NameLength = length;
    if (!unixText) ToAnsiCodePage(item->Name, item->Name);
}

// Loads a comment of 1..2048 characters in the ANSI code page, from the
// OEM code page or as UNIX-host text (see TakeName).  False when out of
// memory.
bool TakeComment(const HeaderView& view, bool unixText, ArcFileItem* item) {
    const int32_t length = view.CommentLength;
    if (Engine.ReadComments != 1 || length < 1 || length > MaxCommentLength) return true;
    char* text = static_cast<char*>(EngineAllocZeroed(static_cast<size_t>(length) + CommentSlack));
    if (text == nullptr) {
        SetStatus(StatusNoMemory);
        return false;
    }
    item->Comment = text;
    if (unixText) {
        item->CommentLength = static_cast<int32_t>(ToAnsiFromUnixText(
            view.Comment, static_cast<size_t>(length), text, static_cast<size_t>(length) + CommentSlack));
        return true;
    }
    std::memcpy(text, view.Comment, static_cast<size_t>(length));
    ToAnsiCodePageBuffer(text, text, static_cast<unsigned>(length));
    item->CommentLength = length;
    return true;
}

uint8_t HeaderBuffer[HeaderBufferSize];

// Headers are small and lie close together, so the scan reads the archive
// in large chunks and serves each header from the chunk that holds it: one
// system read per chunk instead of a seek and a read per header.
struct ReadAhead {
    static constexpr int32_t Size = 64 * 1024;
    uint8_t Bytes[Size];
    FileHandle Handle;  // the file the chunk was read from
    int32_t Start;   // file offset of Bytes[0]
    int32_t Length;  // bytes held; -1 when empty
    bool AtEnd;      // the chunk reached the end of the file
};
ReadAhead Chunk = {{}, InvalidHandle, 0, -1, false};

// The checks a local header passes before it is used, on the bytes read
// from its id (h, HeaderBufferSize bytes: got of them read, the rest zeros).
// Sets *end when the header ends the walk.
bool IsSoundHeader(const uint8_t* h, int32_t got, HeaderView* view, ScanEnd* end) {
    switch (CheckEntryHeader(h, got, view)) {
        case HeaderCheck::Sound: return true;
        case HeaderCheck::End: *end = ScanEnd::MarkerMet; return false;
        case HeaderCheck::Damaged: *end = ScanEnd::DamagedHeader; return false;
        case HeaderCheck::Cut: break;  // the end of the file
    }
    return false;
}

// True when the chunk holds the bytes at pos of the archive open on handle.
bool ChunkHolds(FileHandle handle, int32_t pos) {
    return Chunk.Length >= 0 && Chunk.Handle == handle && pos >= Chunk.Start &&
           static_cast<int64_t>(pos) <= static_cast<int64_t>(Chunk.Start) + Chunk.Length;
}

// True when the chunk holds [pos, pos + count), or everything from pos to
// the end of the file.
bool ChunkServes(FileHandle handle, int32_t pos, int32_t count) {
    return ChunkHolds(handle, pos) &&
           (static_cast<int64_t>(pos) + count <= static_cast<int64_t>(Chunk.Start) + Chunk.Length || Chunk.AtEnd);
}

// Reads the chunk afresh from pos in one system read, which may bring in
// less than the file holds there: whether the file ends behind it is known
// only when nothing came.  False when the read fails.
bool FillChunk(FileHandle handle, int32_t pos) {
    Chunk.Length = -1;
    const int32_t got = ReadSomeBytesAt(handle, pos, Chunk.Bytes, ReadAhead::Size);
    if (got < 0) return false;
    Chunk.Handle = handle;
    Chunk.Start = pos;
    Chunk.Length = got;
    Chunk.AtEnd = got == 0;
    return true;
}

// Reads on behind a chunk that came in short, until it is full or the file
// is known to end where it does.  False when the read fails.
bool CompleteChunk() {
    if (Chunk.AtEnd || Chunk.Length >= ReadAhead::Size) return true;
    const int32_t got = ReadBytesAt(Chunk.Handle, Chunk.Start + Chunk.Length, Chunk.Bytes + Chunk.Length,
                                    ReadAhead::Size - Chunk.Length);
    if (got < 0) {
        Chunk.Length = -1;
        return false;
    }
    Chunk.Length += got;
    Chunk.AtEnd = Chunk.Length < ReadAhead::Size;
    return true;
}

// Copies up to count bytes from pos into dst; returns the count copied (less
// only at the end of the file) or -1 when a seek or read fails.
int32_t ReadArchiveAt(FileHandle handle, int32_t pos, uint8_t* dst, int32_t count) {
    if (!ChunkServes(handle, pos, count)) {
        if (ChunkHolds(handle, pos) && !CompleteChunk()) return -1;
        if (!ChunkServes(handle, pos, count) &&
            (!FillChunk(handle, pos) || (!ChunkServes(handle, pos, count) && !CompleteChunk())))
            return -1;
    }
    const int32_t offset = pos - Chunk.Start;
    const int32_t available = Chunk.Length - offset;
    const int32_t copied = available < count ? available : count;
    std::memcpy(dst, Chunk.Bytes + offset, static_cast<size_t>(copied));
    return copied;
}

// True when the checks and the fields of the header at h, held bytes of it
// at hand, come out the same whatever follows those bytes: an end marker, a
// wrong id or size, or a basic header whole with its CRC and every fixed
// field.  So a header near the end of a chunk that came in short needs no
// read to learn where the file ends.
bool JudgedWithin(const uint8_t* h, int64_t held) {
    if (held < 4) return false;
    const int32_t basicSize = GetU16(h + hdr::BasicSize);
    if (h[0] != HeaderIdLow || h[1] != HeaderIdHigh || basicSize == 0 || basicSize > MaxBasicSize) return true;
    return held >= 4 + basicSize + 4 && held >= hdr::Name;
}

// The HeaderBufferSize bytes at pos (got of them in the file, the rest read
// as zeros): right in the chunk when it holds them all, or holds a header
// there that needs nothing behind it (got is then what it holds), else
// copied into HeaderBuffer.  Null when a read fails.
const uint8_t* HeaderBytesAt(FileHandle handle, int32_t pos, int32_t* got) {
    if (!ChunkHolds(handle, pos) && !FillChunk(handle, pos)) return nullptr;
    const int64_t held = static_cast<int64_t>(Chunk.Start) + Chunk.Length - pos;
    const uint8_t* const at = Chunk.Bytes + (pos - Chunk.Start);
    if (held >= HeaderBufferSize) {
        *got = HeaderBufferSize;
        return at;
    }
    if (JudgedWithin(at, held)) {
        *got = static_cast<int32_t>(held);
        return at;
    }
    *got = ReadArchiveAt(handle, pos, HeaderBuffer, HeaderBufferSize);
    if (*got < 0) return nullptr;
    std::memset(HeaderBuffer + *got, 0, sizeof HeaderBuffer - static_cast<size_t>(*got));
    return HeaderBuffer;
}

// One extended header's bytes with its size and CRC-32.
uint8_t ExtendedBuffer[2 + 65535 + 4];

// True when every extended header of the header at pos (basicSize, length
// bytes with its chain) carries the CRC-32 of its bytes.  False on a read
// failure too.
bool ExtendedHeadersSound(FileHandle handle, int32_t pos, int32_t basicSize, int32_t length) {
    int64_t offset = 4 + static_cast<int64_t>(basicSize) + 4;
    // The chain ends with a size of 0 in the last two bytes of length.
    while (offset + 2 < length) {
        const int32_t at = static_cast<int32_t>(pos + offset);
        if (ReadArchiveAt(handle, at, ExtendedBuffer, 2) != 2) return false;
        const int32_t size = GetU16(ExtendedBuffer);
        const int32_t whole = 2 + size + 4;
        if (ReadArchiveAt(handle, at, ExtendedBuffer, whole) != whole) return false;
        if (Crc32Of(ExtendedBuffer + 2, static_cast<size_t>(size)) != GetU32(ExtendedBuffer + 2 + size)) return false;
        offset += whole;
    }
    return true;
}

// The ranges the last recovering scan skipped.
SkippedRange Skipped[MaxSkippedRanges];
int32_t SkippedCount = 0;

void RecordSkipped(uint16_t volume, int64_t offset, int64_t length) {
    if (length <= 0) return;
    const SkippedRange range = {volume, static_cast<uint32_t>(offset), static_cast<uint32_t>(length)};
    if (SkippedCount < MaxSkippedRanges) {
        Skipped[SkippedCount++] = range;
        return;
    }
    SkippedRange& last = Skipped[MaxSkippedRanges - 1];
    if (last.Volume == volume && offset + length > static_cast<int64_t>(last.Offset) + last.Length)
        last.Length = static_cast<uint32_t>(offset + length - last.Offset);
}

// True when the local header at pos of a file of fileLength bytes holds
// together (see FindSoundHeaderFrom).  Reads through the scan's chunk.
bool HoldsTogether(FileHandle handle, int32_t pos, int32_t fileLength) {
    int32_t got = 0;
    const uint8_t* h = HeaderBytesAt(handle, pos, &got);
    HeaderView view;
    if (h == nullptr || CheckEntryHeader(h, got, &view) != HeaderCheck::Sound || h[hdr::FileType] == FileTypeMain)
        return false;
    const int32_t basicSize = view.BasicSize;
    const uint32_t compressed = GetU32(h + hdr::CompressedSize);
    const int32_t length = MeasureHeaderLength(handle, pos, basicSize, h, got);
    if (length < 0) return false;
    const int64_t next = static_cast<int64_t>(pos) + length + compressed;
    if (next > fileLength) return false;
    if (!ExtendedHeadersSound(handle, pos, basicSize, length)) return false;
    if (next == fileLength) return true;  // the last entry, its end marker lost
    uint8_t follow[HeaderBufferSize];
    const int32_t count = ReadArchiveAt(handle, static_cast<int32_t>(next), follow, HeaderBufferSize);
    if (count < 4 || follow[0] != HeaderIdLow || follow[1] != HeaderIdHigh) return false;
    return GetU16(follow + hdr::BasicSize) == 0 || IsHeaderCandidate(follow, count);
}

// The search's own window, apart from the chunk its checks read through.
uint8_t SearchBytes[64 * 1024];

}  // namespace

bool FindSoundHeaderFrom(const ArchiveFile& archive, int32_t from, int32_t* found) {
    const FileHandle handle = archive.Handle;
    const int32_t fileLength = ArchiveLength(archive);
    if (fileLength < 0) {
        SetStatus(StatusFileError);
        return false;
    }
    constexpr int32_t Window = static_cast<int32_t>(sizeof SearchBytes);
    for (int32_t start = from; start >= 0 && start < fileLength - 1;) {
        const int32_t left = fileLength - start;
        const int32_t count = ReadBytesAt(handle, start, SearchBytes, left < Window ? left : Window);
        if (count < 0) {
            SetStatus(StatusFileError);
            return false;
        }
        if (count < 2) break;
        for (int32_t i = 0; i + 1 < count; ++i) {
            if (SearchBytes[i] != HeaderIdLow || SearchBytes[i + 1] != HeaderIdHigh) continue;
            if (HoldsTogether(handle, start + i, fileLength)) {
                *found = start + i;
                return true;
            }
        }
        // The last byte starts the next window, so that an id across the
        // boundary is seen.
        start += count - 1;
    }
    return false;
}

bool ExtendedHeadersHold(const ArchiveFile& archive, int32_t pos, int32_t length) {
    uint8_t size[4];
    if (ReadBytesAt(archive.Handle, pos, size, 4) != 4) return false;
    return ExtendedHeadersSound(archive.Handle, pos, GetU16(size + 2), length);
}

int32_t SkippedRangeCount() { return SkippedCount; }

void ForgetSkippedRanges() { SkippedCount = 0; }

SkippedRange SkippedRangeAt(int32_t index) {
    const int32_t kept = SkippedCount < MaxSkippedRanges ? SkippedCount : MaxSkippedRanges;
    if (index < 0 || index >= kept) return {0, 0, 0};
    return Skipped[index];
}

namespace {

// Where the search after damage at pos starts: behind the basic header of
// the entry read before it, whose extended headers or size may be what the
// damage changed (bytes lost or put into them move the header behind
// them), else behind pos.
int32_t SearchStart(const HeaderWalk& walk, int32_t pos) {
    return walk.LastBasicEnd >= 0 && walk.LastBasicEnd < pos ? walk.LastBasicEnd : pos + 1;
}

// Moves a recovering walk from the damage at pos to the next header that
// holds together, recording the bytes from pos to it as skipped (none when
// it lies before pos, inside the data of the entry before); without one the
// rest of the file is skipped and the walk ends damaged.  False when the
// walk must end (also on a read failure, with the status set).
bool SkipDamage(HeaderWalk& walk, int32_t pos) {
    walk.MetDamage = true;
    walk.End = ScanEnd::DamagedHeader;
    int32_t found = -1;
    if (FindSoundHeaderFrom(*walk.Archive, SearchStart(walk, pos), &found)) {
        RecordSkipped(walk.Volume, pos, static_cast<int64_t>(found) - pos);
        walk.End = ScanEnd::FileEnd;
        walk.Pos = found;
        return true;
    }
    if (Status() == StatusOk) {
        const int32_t fileLength = ArchiveLength(*walk.Archive);
        if (fileLength > pos) RecordSkipped(walk.Volume, pos, static_cast<int64_t>(fileLength) - pos);
    }
    walk.Pos = ScanEnded;
    return false;
}

// True when bytes follow the end marker or the header cut by the end of
// the file at pos that hold a header which holds together: the marker or
// the cut was damage (a header's size hit), and the walk goes on at *found.
bool DamageHidesEntries(const HeaderWalk& walk, int32_t pos, int32_t* found) {
    // Nothing but the marker's own four bytes behind it: the common end.
    const int32_t from = walk.End == ScanEnd::MarkerMet ? pos + 4 : SearchStart(walk, pos);
    const int32_t fileLength = ArchiveLength(*walk.Archive);
    if (fileLength < 0 || from >= fileLength) return false;
    return FindSoundHeaderFrom(*walk.Archive, from, found);
}

}  // namespace

int ReadNextHeader(HeaderWalk& walk, ArcFileItem* item, char* name) {
    walk.EntryDamaged = false;
    int32_t pos;
    int32_t got = 0;
    const uint8_t* h = nullptr;
    HeaderView view;
    const FileHandle handle = walk.Archive->Handle;
    for (;;) {
        pos = walk.Pos;
        if (pos < 0) return 0;
        item->HeaderPos = static_cast<uint32_t>(pos);
        // Whatever a short header leaves unread reads as zeros.
        h = HeaderBytesAt(handle, pos, &got);
        if (h == nullptr) {
            SetStatus(StatusFileError);
            return 0;
        }
        if (IsSoundHeader(h, got, &view, &walk.End)) break;
        if (!walk.Recover) return 0;
        if (walk.End == ScanEnd::DamagedHeader) {
            if (!SkipDamage(walk, pos)) return 0;
            continue;
        }
        int32_t found = -1;
        if (DamageHidesEntries(walk, pos, &found)) {
            walk.MetDamage = true;
            RecordSkipped(walk.Volume, pos, static_cast<int64_t>(found) - pos);
            walk.LastBasicEnd = -1;
            walk.End = ScanEnd::FileEnd;
            walk.Pos = found;
            continue;
        }
        return 0;
    }

    const uint8_t hostSystem = h[hdr::HostSystem];
    const uint8_t fileType = h[hdr::FileType];
    const uint32_t compressed = GetU32(h + hdr::CompressedSize);
    item->CompressedSize = compressed;
    item->OriginalSize = GetU32(h + hdr::OriginalSize);
    item->DosStamp = GetU32(h + hdr::Stamp);
    item->Attributes = HeaderAttributes(hostSystem, fileType, GetU16(h + hdr::AccessMode));
    item->MinVersion = h[hdr::MinVersion];
    item->FileCrc = GetU32(h + hdr::FileCrc);
    item->HostOs = hostSystem;
    item->Method = h[hdr::Method];
    item->Flags = h[hdr::Flags];
    item->Garbled = (h[hdr::Flags] & FlagGarbled) ? 1 : 0;
    item->Valid = 1;
    walk.HasUnixTime = hostSystem == HostUnix;
    walk.UnixTime = walk.HasUnixTime ? item->DosStamp : 0;
    if (hostSystem == HostUnix) ConvertUnixStamp(item);
    if (walk.Archive->CurrentChapter != 0) {
        item->FirstChapter = h[hdr::FirstChapter];
        item->LastChapter = h[hdr::LastChapter];
    }
    item->ChapterLabel = fileType == FileTypeChapterLabel ? 1 : 0;
    walk.PiecePos = (h[hdr::Flags] & FlagGoesOnFrom) != 0 && h[hdr::FirstHeaderSize] >= hdr::PiecePosition
                        ? GetU32(h + hdr::PiecePosition)
                        : 0;

    TakeName(view, IsDirectoryHeader(fileType, item->Attributes), hostSystem == HostUnix, item);
    std::memcpy(name, item->Name, static_cast<size_t>(item->NameLength) + 1);
    if (!TakeComment(view, hostSystem == HostUnix, item)) return 0;

    const int32_t basicSize = view.BasicSize;
    const int32_t length = MeasureHeaderLength(handle, pos, basicSize, h, got);
    const int64_t next = length < 0 ? -1 : static_cast<int64_t>(pos) + length + compressed;
    item->HeaderLength = length;
    walk.LastBasicEnd = pos + 4 + basicSize + 4;
    // Last: the check reads through the chunk, which h may point into.
    if (length > 4 + basicSize + 4 + 2 && !ExtendedHeadersSound(handle, pos, basicSize, length)) {
        walk.EntryDamaged = true;
        walk.MetDamage = true;
    }
    // The walk only moves forward and stays below 2 GiB; otherwise this entry
    // is the last one.
    walk.Pos = next > pos && next <= INT32_MAX ? static_cast<int32_t>(next) : ScanEnded;
    return 1;
}

const uint8_t* ScannedBytesAt(const ArchiveFile& archive, int32_t pos, int32_t count) {
    const FileHandle handle = archive.Handle;
    if (Chunk.Length < 0 || Chunk.Handle != handle || handle == InvalidHandle || pos < Chunk.Start || count < 0 ||
        static_cast<int64_t>(pos) + count > static_cast<int64_t>(Chunk.Start) + Chunk.Length)
        return nullptr;
    return Chunk.Bytes + (pos - Chunk.Start);
}

void ForgetScannedBytes(const ArchiveFile& archive) {
    if (Chunk.Handle == archive.Handle) Chunk.Length = -1;
}

uint32_t DamageStatusOf(ScanEnd end) {
    switch (end) {
        case ScanEnd::MarkerMet: return StatusOk;
        case ScanEnd::DamagedHeader: return StatusArchiveDamaged;
        case ScanEnd::VolumeMissing: return StatusVolumeMissing;
        case ScanEnd::FileEnd: break;
    }
    return StatusArchiveTruncated;
}

void ReleaseArcFileList(ArcFileList* list) {
    ArcFileItem* item = list->Head;
    while (item != nullptr) {
        ArcFileItem* next = item->Next;
        if (item->CommentLength > 0) EngineFree(item->Comment);
        EngineFree(item);
        item = next;
    }
    list->Count = 0;
    list->Head = nullptr;
    list->Tail = nullptr;
}

namespace {

// Grows block (count of size bytes each, capacity of them) to hold one
// more; false when out of memory, the block left as it was.
bool MakeRoom(void** block, uint32_t count, uint32_t* capacity, size_t size, uint32_t more) {
    if (static_cast<uint64_t>(count) + more <= *capacity) return true;
    uint64_t grown = *capacity < 64 ? 64 : static_cast<uint64_t>(*capacity) * 2;
    while (grown < static_cast<uint64_t>(count) + more) grown *= 2;
    if (grown * size > INT32_MAX) return false;
    void* bigger = EngineAlloc(static_cast<size_t>(grown * size));
    if (bigger == nullptr) return false;
    if (count > 0) std::memcpy(bigger, *block, count * size);
    EngineFree(*block);
    *block = bigger;
    *capacity = static_cast<uint32_t>(grown);
    return true;
}

// Appends the entry the scan read in volume to a run list; false when out
// of memory.
bool AddRunEntry(RunList* list, const ArcFileItem& work, uint16_t volume, const HeaderWalk& walk) {
    uint32_t capacity = static_cast<uint32_t>(list->Capacity);
    void* entries = list->Entries;
    if (!MakeRoom(&entries, static_cast<uint32_t>(list->Count), &capacity, sizeof(RunEntry), 1)) return false;
    list->Entries = static_cast<RunEntry*>(entries);
    list->Capacity = static_cast<int32_t>(capacity);
    const uint32_t nameLength = static_cast<uint32_t>(work.NameLength);
    void* names = list->Names;
    if (!MakeRoom(&names, list->NamesLength, &list->NamesCapacity, 1, nameLength)) return false;
    list->Names = static_cast<char*>(names);
    RunEntry& entry = list->Entries[list->Count];
    entry.HeaderPos = static_cast<uint32_t>(work.HeaderPos);
    entry.HeaderLength = work.HeaderLength;
    entry.CompressedSize = static_cast<uint32_t>(work.CompressedSize);
    entry.OriginalSize = static_cast<uint32_t>(work.OriginalSize);
    entry.DosStamp = work.DosStamp;
    entry.Attributes = work.Attributes;
    entry.FileCrc = work.FileCrc;
    entry.NameStart = list->NamesLength;
    entry.NameLength = static_cast<uint16_t>(nameLength);
    entry.Method = static_cast<uint8_t>(work.Method);
    entry.Garbled = static_cast<uint8_t>(work.Garbled);
    entry.PieceFlags = static_cast<uint8_t>(work.Flags & (FlagVolume | FlagGoesOnFrom));
    entry.Partial = 0;
    entry.Volume = volume;
    entry.Damaged = walk.EntryDamaged ? 1 : 0;
    entry.PiecePos = walk.PiecePos;
    entry.HasUnixTime = walk.HasUnixTime ? 1 : 0;
    entry.UnixTime = walk.UnixTime;
    if (nameLength > 0) std::memcpy(list->Names + list->NamesLength, work.Name, nameLength);
    list->NamesLength += nameLength;
    ++list->Count;
    return true;
}

// Where the walk behind the scans puts the entries it selects: a host's
// list, a run list, or a visitor.
struct ScanSink {
    ArcFileList* List;
    RunList* Run;
    EntryVisitor Visit;
    void* Context;
};

// Hands the entries of host lists and visitors on, joining the pieces of a
// file split over volumes into one entry when the scope reads a set whole:
// a piece that goes on is held until the piece that goes on from it, in the
// next volume and of the same name, comes.  Each entry handed on is the
// sink's (its comment too).
class EntrySender {
public:
    EntrySender(const ScanSink& sink, bool join, ScanFacts* facts) : Sink(sink), Join(join), Facts(facts) {}
    ~EntrySender() { EngineFree(Held.Comment); }

    // Takes the entry read in volume; false when out of memory.
    bool Take(ArcFileItem& entry, uint16_t volume) {
        if (!Join) return Send(entry);
        entry.FirstVolume = volume;
        entry.LastVolume = volume;
        const bool goesOnFrom = (entry.Flags & FlagGoesOnFrom) != 0;
        const bool goesOn = (entry.Flags & FlagVolume) != 0;
        if (goesOnFrom && Holding && Held.LastVolume + 1 == volume && std::strcmp(Held.Name, entry.Name) == 0) {
            Held.CompressedSize += entry.CompressedSize;
            Held.OriginalSize += entry.OriginalSize;
            Held.LastVolume = volume;
            Held.Pieces |= ARJ_PIECES_SPLIT;
            EngineFree(entry.Comment);
            entry.Comment = nullptr;
            return goesOn || SendHeld(0);
        }
        if (Holding && !SendHeld(ARJ_PIECES_GOES_ON)) {
            EngineFree(entry.Comment);
            return false;
        }
        if (goesOnFrom) entry.Pieces |= ARJ_PIECES_BEGINS_BEFORE;
        if (!goesOn) return Send(entry);
        std::memcpy(&Held, &entry, sizeof Held);
        Holding = true;
        return true;
    }
    // Hands on the piece still held at the end of the walk: its file goes
    // on in a volume the walk did not reach.
    bool Finish() { return !Holding || SendHeld(ARJ_PIECES_GOES_ON); }

private:
    bool SendHeld(uint8_t pieces) {
        Holding = false;
        Held.Pieces |= pieces;
        const bool sent = Send(Held);
        Held.Comment = nullptr;
        return sent;
    }
    bool Send(ArcFileItem& entry) {
        if (Facts != nullptr && (entry.Pieces & (ARJ_PIECES_BEGINS_BEFORE | ARJ_PIECES_GOES_ON)) != 0)
            ++Facts->PartialFiles;
        if (Sink.Visit != nullptr) {
            Sink.Visit(&entry, Sink.Context);
            EngineFree(entry.Comment);
            return true;
        }
        ArcFileList* const list = Sink.List;
        ArcFileItem* item = static_cast<ArcFileItem*>(EngineAlloc(sizeof(ArcFileItem)));
        if (item == nullptr) {
            EngineFree(entry.Comment);
            return false;
        }
        std::memcpy(item, &entry, sizeof *item);
        item->Next = nullptr;
        if (list->Tail != nullptr)
            list->Tail->Next = item;
        else
            list->Head = item;
        list->Tail = item;
        ++list->Count;
        return true;
    }

    const ScanSink& Sink;
    const bool Join;
    ScanFacts* const Facts;
    ArcFileItem Held = {};
    bool Holding = false;
};

// True when the scope takes entry of an archive whose current chapter is
// current: every entry of an archive without chapters; else the entries of
// the chapter selected (those that keep no chapters in every one), and its
// labels only where they are asked for.
bool ScopeTakes(const ScanScope& scope, uint8_t current, const ArcFileItem& entry, bool hostList) {
    if (entry.ChapterLabel != 0 && !(hostList && scope.ChapterLabels)) return false;
    if (current == 0) return true;
    const int32_t chapter = scope.Chapter == ARJ_CHAPTER_CURRENT ? current : scope.Chapter;
    if (chapter == ARJ_CHAPTER_ALL) return true;
    if (entry.FirstChapter == 0 && entry.LastChapter == 0) return true;
    return entry.FirstChapter <= chapter && chapter <= entry.LastChapter;
}

// Marks the pieces of files that are not whole in a run list: a file is
// whole when its pieces follow one another from one that does not go on
// from a previous volume to one that does not go on, each in the volume
// after the one before and of the same name.  Returns the count of such
// files.
int32_t MarkPartialFiles(RunList* run) {
    int32_t partial = 0;
    const auto sameName = [run](const RunEntry& a, const RunEntry& b) {
        return a.NameLength == b.NameLength &&
               std::memcmp(run->Names + a.NameStart, run->Names + b.NameStart, a.NameLength) == 0;
    };
    for (int32_t i = 0; i < run->Count;) {
        RunEntry* const entries = run->Entries;
        if (entries[i].PieceFlags == 0) {
            ++i;
            continue;
        }
        int32_t last = i;
        while ((entries[last].PieceFlags & FlagVolume) != 0 && last + 1 < run->Count &&
               (entries[last + 1].PieceFlags & FlagGoesOnFrom) != 0 &&
               entries[last + 1].Volume == entries[last].Volume + 1 && sameName(entries[last], entries[last + 1]))
            ++last;
        const bool whole = (entries[i].PieceFlags & FlagGoesOnFrom) == 0 && (entries[last].PieceFlags & FlagVolume) == 0;
        if (!whole) {
            ++partial;
            for (int32_t k = i; k <= last; ++k) entries[k].Partial = 1;
        }
        i = last + 1;
    }
    return partial;
}

// Where a walk over volume starts.  The first entry stands right behind the
// main header; when attaching found it further on (the header there had no
// id), a recovering walk starts at the main header's end all the same, so
// the bytes up to the first header that holds together are damage like any
// other skipped range, never passed over in silence.  (A rewrite carries
// such bytes over with the main header, losing nothing.)
int32_t WalkStart(const ArchiveFile& volume, const ScanScope& scope) {
    if (!scope.Recover || volume.HeadLost || volume.MainHeaderPos < 0) return volume.FirstEntryPos;
    const int64_t mainEnd = static_cast<int64_t>(volume.MainHeaderPos) + volume.MainHeaderLength;
    return mainEnd < volume.FirstEntryPos ? static_cast<int32_t>(mainEnd) : volume.FirstEntryPos;
}

// The walk behind ScanArchive (list), ScanArchiveForRun (run) and
// ScanArchiveVisiting (visit), over archive from its first entry and, when
// the scope reads a set whole, over the volumes after it.
ScanEnd Scan(ArchiveFile& archive, const ScanSink& sink, const FileMaskList* masks, const ScanScope& scope,
             ScanFacts* facts, bool keepOpen) {
    ArcFileList* const list = sink.List;
    RunList* const run = sink.Run;
    if (list != nullptr) {
        list->Count = 0;
        list->Head = nullptr;
        list->Tail = nullptr;
    } else if (run != nullptr) {
        run->Count = 0;
        run->NamesLength = 0;
    }
    ScanFacts learnt;
    Chunk.Length = -1;  // a new scan reads the file afresh
    if (scope.Recover) {
        SkippedCount = 0;
        // The bytes before the first sound header of an archive whose start
        // is lost.
        if (archive.HeadLost) RecordSkipped(0, 0, archive.FirstEntryPos);
    }
    bool damaged = archive.HeadLost;
    if (!OpenArchiveFile(archive)) {
        SetStatus(StatusFileError);
        if (facts != nullptr) *facts = learnt;
        return ScanEnd::FileEnd;
    }
    const MaskIndex selected(masks);
    EntrySender sender(sink, scope.WholeSet, &learnt);
    // The volume walked: archive, then each next volume of a set in turn.
    SetVolume next;
    ArchiveFile* volume = &archive;
    uint16_t volumeIndex = 0;
    bool piecesMet = false;
    ScanEnd end = ScanEnd::FileEnd;
    for (;;) {
        HeaderWalk walk = WalkFrom(*volume, WalkStart(*volume, scope), scope.Recover, volumeIndex);
        ArcFileItem work;
        char name[PathBufferSize];
        bool stopped = false;  // out of memory
        for (;;) {
            std::memset(&work, 0, sizeof work);
            std::memset(name, 0, sizeof name);
            if (!ReadNextHeader(walk, &work, name)) break;
            if ((work.Flags & (FlagVolume | FlagGoesOnFrom)) != 0) piecesMet = true;
            if (!ScopeTakes(scope, archive.CurrentChapter, work, list != nullptr) || !selected.Selects(name)) {
                EngineFree(work.Comment);
                continue;
            }
            bool kept;
            if (run != nullptr) {
                // A run has no use for the comment.
                EngineFree(work.Comment);
                kept = AddRunEntry(run, work, volumeIndex, walk);
            } else {
                work.HostMethod = HostMethodOf(static_cast<uint8_t>(work.Method));
                kept = sender.Take(work, volumeIndex);
            }
            if (!kept) {
                SetStatus(StatusNoMemory);
                stopped = true;
                break;
            }
        }
        end = stopped ? ScanEnd::FileEnd : walk.End;  // a walk stopped short is no whole one
        if (walk.MetDamage) damaged = true;
        if (stopped || end != ScanEnd::MarkerMet || !scope.WholeSet || (volume->MainFlags & FlagVolume) == 0) break;
        // The set goes on in the next volume.
        if (volumeIndex == UINT16_MAX - 1) {
            end = ScanEnd::DamagedHeader;
            break;
        }
        CloseArchiveFile(*volume);
        const VolumeOpening opening = OpenSetVolume(archive.Path, volumeIndex + 1U, &next);
        if (opening != VolumeOpening::Opened) {
            end = opening == VolumeOpening::Missing ? ScanEnd::VolumeMissing : ScanEnd::DamagedHeader;
            break;
        }
        volume = &next.File;
        ++volumeIndex;
    }
    if (!sender.Finish() && Status() == StatusOk) {
        SetStatus(StatusNoMemory);
        end = ScanEnd::FileEnd;
    }
    // Damage met on the way makes no whole archive, even when the walk
    // reached the end marker or the end of the file behind it.
    if (damaged && end != ScanEnd::VolumeMissing) end = ScanEnd::DamagedHeader;
    const bool inSet = (archive.MainFlags & FlagVolume) != 0 || piecesMet;
    if (inSet && scope.WholeSet) {
        learnt.Volumes = volumeIndex + 1;
        if (run != nullptr) learnt.PartialFiles = MarkPartialFiles(run);
    }
    if (facts != nullptr) *facts = learnt;
    if (volume != &archive) CloseArchiveFile(*volume);
    if (!keepOpen || volume != &archive || Status() != StatusOk) CloseArchiveFile(archive);
    return end;
}

}  // namespace

ScanScope SessionScope() { return {Engine.ChapterSelection, Engine.ChapterLabels != 0, true, true}; }

ScanEnd ScanArchive(ArchiveFile& archive, ArcFileList* list, const FileMaskList* masks, const ScanScope& scope,
                    ScanFacts* facts) {
    return Scan(archive, {list, nullptr, nullptr, nullptr}, masks, scope, facts, false);
}

ScanEnd ScanArchiveForRun(ArchiveFile& archive, RunList* list, const FileMaskList* masks, const ScanScope& scope,
                          ScanFacts* facts) {
    return Scan(archive, {nullptr, list, nullptr, nullptr}, masks, scope, facts, true);
}

ScanEnd ScanArchiveVisiting(ArchiveFile& archive, const FileMaskList* masks, EntryVisitor visit, void* context,
                            const ScanScope& scope, ScanFacts* facts) {
    return Scan(archive, {nullptr, nullptr, visit, context}, masks, scope, facts, false);
}

void ReleaseRunList(RunList* list) {
    EngineFree(list->Entries);
    EngineFree(list->Names);
    *list = EmptyRunList;
}

void LoadRunEntry(const RunList& list, int32_t index, ArcFileItem* item) {
    const RunEntry& entry = list.Entries[index];
    std::memset(item, 0, sizeof *item);
    if (entry.NameLength > 0) std::memcpy(item->Name, list.Names + entry.NameStart, entry.NameLength);
    item->Name[entry.NameLength] = '\0';
    item->NameLength = entry.NameLength;
    item->CompressedSize = entry.CompressedSize;
    item->OriginalSize = entry.OriginalSize;
    item->DosStamp = entry.DosStamp;
    item->Attributes = entry.Attributes;
    item->FileCrc = entry.FileCrc;
    item->Method = entry.Method;
    item->Garbled = entry.Garbled;
    item->Valid = 1;
    item->HeaderPos = entry.HeaderPos;
    item->HeaderLength = entry.HeaderLength;
}

}  // namespace arj
