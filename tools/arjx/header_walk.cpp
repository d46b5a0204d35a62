#include "header_walk.h"

#include <cstring>
#include <ctime>

#include "format/directory_rule.h"
#include "format/header_reader.h"
#include "host_callbacks.h"
#include "platform/dos_time.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace arjx {

namespace {

const size_t kPieceSize = 65536;
// Longer stored names the engine cuts.
const size_t kMaxWholeName = 255;
// Longer comments the engine does not load.
const size_t kMaxCommentLength = 2048;

// Volume sets and chapter archives are the engine's to read: a walk that
// meets one of their marks leaves the archive to the engine.  A main header
// keeps the archive's current ("last") chapter at this offset from its id.
const int kMainLastChapter = 33;
// The file type of a chapter label.
const uint8_t kFileTypeChapterLabel = 5;

using arj::LastStamp2107;
using arj::StampBefore1980;

// The stamp a UNIX host's header holds (seconds since 1970) as the engine
// of this system lists it: in local time, times before 1980 as 1 February
// 1980 and from 2108 on as the last stamp of 2107.
uint32_t DosStampOfUnixTime(uint32_t seconds) {
#ifdef _WIN32
    const uint64_t kTicksPerSecond = 10000000, kSecondsFrom1601 = 11644473600;
    const uint64_t ticks = (seconds + kSecondsFrom1601) * kTicksPerSecond;
    FILETIME utc, local;
    utc.dwLowDateTime = static_cast<DWORD>(ticks);
    utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // With the zone's offset on that date, as the engine converts.
    SYSTEMTIME utcParts, localParts;
    if (!FileTimeToSystemTime(&utc, &utcParts) || !SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &localParts) ||
        !SystemTimeToFileTime(&localParts, &local))
        return LastStamp2107;
    const uint64_t localTicks = (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    const uint64_t kDays1970To1980 = 3652, kDays1970To2108 = 50403;
    if (localTicks < (kDays1970To1980 * 86400 + kSecondsFrom1601) * kTicksPerSecond) return StampBefore1980;
    if (localTicks >= (kDays1970To2108 * 86400 + kSecondsFrom1601) * kTicksPerSecond) return LastStamp2107;
    WORD date = 0, time = 0;
    if (!FileTimeToDosDateTime(&local, &date, &time)) return StampBefore1980;
    return (static_cast<uint32_t>(date) << 16) | time;
#else
    const time_t value = static_cast<time_t>(seconds);
    struct tm local;
    if (localtime_r(&value, &local) == nullptr) return LastStamp2107;
    const int year = local.tm_year + 1900;
    if (year < 1980) return StampBefore1980;
    if (year > 2107) return LastStamp2107;
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    return (date << 16) | time;
#endif
}

struct WalkedHeader {
    bool end = false;  // the end marker
    arj::HeaderFields fields{};
    // A main header of a volume (flags 0x04), or of an archive with
    // chapters; a local header of a piece of a split file (flags 0x04 or
    // 0x08) or a chapter label.
    bool volumeOrChapter = false;
    bool folder = false;
    // The stored name as the engine names it, when that is plain ASCII
    // (which no code page changes) and not cut (plainName); else empty.
    std::string name;
    bool plainName = false;
    // The comment's bytes as stored, when the engine loads it (1 to 2048
    // of them); else empty.
    std::string comment;
    uint64_t dataPos = 0;  // behind the extended headers
    uint64_t next = 0;     // where the next header lies
};

// Reads the header at pos into bytes (arj::HeaderBufferSize of them): its
// id and size and, when the size is one a header can have, its basic header
// and CRC-32.  Returns the bytes read; the rest up to every fixed field
// reads as zeros.
int32_t LoadHeader(HeaderReader& archive, uint64_t pos, unsigned char* bytes) {
    int32_t got = 0;
    if (archive.Read(pos, bytes, 4)) {
        got = 4;
        const uint32_t size = arj::GetU16(bytes + arj::hdr::BasicSize);
        if (size >= 1 && size <= static_cast<uint32_t>(arj::MaxBasicSize) && archive.Read(pos + 4, bytes + 4, size + 4))
            got += static_cast<int32_t>(size) + 4;
    }
    for (int32_t i = got; i < arj::HeaderFieldsEnd; ++i) bytes[i] = 0;
    return got;
}

struct ChainSource {
    HeaderReader* archive;
    uint64_t headerPos;
};

bool ReadChainSize(void* context, uint32_t offset, uint8_t* size) {
    const ChainSource& chain = *static_cast<const ChainSource*>(context);
    return chain.archive->Read(chain.headerPos + offset, size, 2);
}

// Where the data of the header at pos (its basic header sound) begin, and
// where the next header lies; false past the engine's 2 GiB.
bool TakeLength(HeaderReader& archive, uint64_t pos, const unsigned char* bytes, WalkedHeader* header) {
    if (pos > INT32_MAX) return false;
    ChainSource chain = {&archive, pos};
    const int32_t length = arj::WalkHeaderLength(arj::GetU16(bytes + arj::hdr::BasicSize),
                                                 INT32_MAX - static_cast<int32_t>(pos), ReadChainSize, &chain);
    if (length < 0) return false;
    header->dataPos = pos + static_cast<uint64_t>(length);
    header->next = header->dataPos + header->fields.CompressedSize;
    return true;
}

// The header at pos, checked by the engine's header reader as the engine's
// walk checks it, and its length with the extended headers behind it.
// False when it is not a sound header, or its fixed fields reach past its
// basic header (the engine takes them from the bytes behind it: the walk
// leaves such a header to the engine).
bool ReadHeaderAt(HeaderReader& archive, uint64_t pos, WalkedHeader* header) {
    unsigned char bytes[arj::HeaderBufferSize];
    const int32_t got = LoadHeader(archive, pos, bytes);
    arj::HeaderView view;
    switch (arj::CheckEntryHeader(bytes, got, &view)) {
        case arj::HeaderCheck::Sound: break;
        case arj::HeaderCheck::End: header->end = true; return true;
        case arj::HeaderCheck::Damaged:
        case arj::HeaderCheck::Cut: return false;
    }
    if (view.BasicSize < arj::HeaderFieldsEnd - 4) return false;
    header->end = false;
    header->fields = arj::ReadHeaderFields(bytes);
    const arj::HeaderFields& f = header->fields;
    header->volumeOrChapter =
        (f.Flags & (ARJ_FLAG_VOLUME | ARJ_FLAG_EXTFILE)) != 0 || f.FileType == kFileTypeChapterLabel;
    header->folder = arj::IsDirectoryHeader(f.FileType, arj::HeaderAttributes(f.HostSystem, f.FileType, f.AccessMode));
    header->name.clear();
    const unsigned char* name = reinterpret_cast<const unsigned char*>(view.Name);
    const size_t length = static_cast<size_t>(view.NameLength);
    bool plain = length <= kMaxWholeName;
    for (size_t i = 0; plain && i < length; ++i) plain = name[i] < 0x80;
    header->plainName = plain;
    if (plain) {
        header->name.assign(view.Name, length);
        for (char& c : header->name)
            if (c == '/') c = '\\';
        if (header->folder && (length == 0 || header->name.back() != '\\')) header->name += '\\';
    }
    header->comment.clear();
    const size_t commentLength = static_cast<size_t>(view.CommentLength);
    if (commentLength >= 1 && commentLength <= kMaxCommentLength) header->comment.assign(view.Comment, commentLength);
    return TakeLength(archive, pos, bytes, header);
}

// The main header at pos as the engine's search takes it: a header
// candidate whose file type says so.
bool IsMainHeaderAt(HeaderReader& archive, uint64_t pos, WalkedHeader* header) {
    unsigned char bytes[arj::HeaderBufferSize];
    const int32_t got = LoadHeader(archive, pos, bytes);
    if (!arj::IsHeaderCandidate(bytes, got) || !arj::IsMainHeader(bytes)) return false;
    header->end = false;
    header->fields = arj::ReadHeaderFields(bytes);
    // A header too short to hold the chapter byte counts as one that may
    // have chapters.
    header->volumeOrChapter = (header->fields.Flags & ARJ_FLAG_VOLUME) != 0 || got <= kMainLastChapter ||
                              bytes[kMainLastChapter] != 0;
    return TakeLength(archive, pos, bytes, header);
}

// Walks the headers from the archive's first byte and lists the entries
// the run named, in order: every entry, or (when the run kept the names)
// those whose stored name is the next one named.  An entry takes the
// engine's folder rule from the name it was named by.
bool WalkHeaders(const std::string& archive, const RunState& state, EntryList* entries) {
    const std::vector<bool>& namedFolders = state.namedFolders;
    const bool byName = state.keepEveryName;
    if (byName && state.everyNameEnds.size() != namedFolders.size()) return false;
    HeaderReader reader(archive);
    if (!reader.IsOpen()) return false;
    WalkedHeader header;
    if (!IsMainHeaderAt(reader, 0, &header)) {
        // Behind a program: the first sound main header, which only names
        // that match show to be the engine's.
        if (!byName) return false;
        unsigned char id[2];
        bool found = false;
        for (uint64_t mainPos = 1; !found && reader.Read(mainPos, id, 2); ++mainPos)
            found = id[0] == arj::HeaderIdLow && id[1] == arj::HeaderIdHigh && IsMainHeaderAt(reader, mainPos, &header);
        if (!found) return false;
    }
    if (header.volumeOrChapter) return false;
    uint64_t pos = header.dataPos;  // the main header has no data
    entries->Reserve(namedFolders.size());
    for (size_t k = 0;;) {
        if (!ReadHeaderAt(reader, pos, &header) || header.volumeOrChapter) return false;
        if (header.end) return k == namedFolders.size();
        if (k < namedFolders.size() && (!byName || (!header.name.empty() && header.name == EveryName(state, k)))) {
            if (header.folder && !namedFolders[k]) return false;
            ListedEntry entry;
            entry.headerPos = pos;
            entry.folder = namedFolders[k];
            entry.unixHost = header.fields.HostSystem == arj::HostUnix;
            // Only folders get their stamp from here (the engine stamps files).
            entry.dosStamp =
                entry.folder && entry.unixHost ? DosStampOfUnixTime(header.fields.Stamp) : header.fields.Stamp;
            entries->Add(entry, "", 0);
            ++k;
        } else if (!byName) {
            return false;  // more entries than were named
        }
        pos = header.next;
    }
}

bool IsPrintable(char c) { return c >= 0x20 && c < 0x7F; }

// The entry of header at pos as the engine lists it; false when the walk
// cannot tell (see WalkEntriesAsListed).
bool TakeListedEntry(const WalkedHeader& header, uint64_t pos, ArcFileItem* item) {
    // "*.*" selects names of up to 255 characters, as listed.
    if (!header.plainName || header.name.size() > kMaxWholeName) return false;
    for (const char c : header.name)
        if (!IsPrintable(c)) return false;
    for (const char c : header.comment)
        if (!IsPrintable(c) && c != '\t' && c != '\r' && c != '\n') return false;
    std::memset(item, 0, sizeof *item);
    std::memcpy(item->Name, header.name.data(), header.name.size());
    item->NameLength = static_cast<int32_t>(header.name.size());
    const arj::HeaderFields& f = header.fields;
    item->CompressedSize = f.CompressedSize;
    item->OriginalSize = f.OriginalSize;
    item->DosStamp = f.HostSystem == arj::HostUnix ? DosStampOfUnixTime(f.Stamp) : f.Stamp;
    item->Attributes = arj::HeaderAttributes(f.HostSystem, f.FileType, f.AccessMode);
    item->HostOs = f.HostSystem;
    item->Method = f.Method;
    item->Flags = f.Flags;
    item->Garbled = (f.Flags & arj::FlagGarbled) != 0 ? 1 : 0;
    item->Valid = 1;
    item->HeaderPos = pos;
    if (!header.comment.empty()) {
        item->CommentLength = static_cast<int32_t>(header.comment.size());
        item->Comment = const_cast<char*>(header.comment.c_str());
    }
    return true;
}

}  // namespace

bool WalkEntriesAsListed(const std::string& archive, const std::function<void(const ArcFileItem&)>& visit) {
    HeaderReader reader(archive);
    if (!reader.IsOpen()) return false;
    WalkedHeader header;
    if (!IsMainHeaderAt(reader, 0, &header) || header.volumeOrChapter) return false;
    uint64_t pos = header.dataPos;  // the main header has no data
    ArcFileItem item;
    for (bool first = true;; first = false) {
        if (!ReadHeaderAt(reader, pos, &header) || header.volumeOrChapter) return false;
        if (header.end) return !first;
        // The engine's walk stays below 2 GiB.
        if (header.next > INT32_MAX || !TakeListedEntry(header, pos, &item)) return false;
        visit(item);
        pos = header.next;
    }
}

HeaderReader::HeaderReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")), piece_(kPieceSize) {
    // The pieces are the buffer: no second one behind them.
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
}

HeaderReader::~HeaderReader() {
    if (file_ != nullptr) std::fclose(file_);
}

bool HeaderReader::Read(uint64_t pos, unsigned char* out, size_t count) {
    if (pos < start_ || pos + count > start_ + length_) {
        // Going back (the folders, deepest last first), the piece ends
        // with what is asked for.
        const bool back = pos < start_ && length_ > 0;
        length_ = 0;
        start_ = back && pos + count > kPieceSize ? pos + count - kPieceSize : back ? 0 : pos;
#ifdef _WIN32
        const bool placed = _fseeki64(file_, static_cast<__int64>(start_), SEEK_SET) == 0;
#else
        const bool placed = fseeko(file_, static_cast<off_t>(start_), SEEK_SET) == 0;
#endif
        if (placed) length_ = std::fread(piece_.data(), 1, kPieceSize, file_);
        if (pos - start_ + count > length_) return false;
    }
    std::memcpy(out, piece_.data() + (pos - start_), count);
    return true;
}

bool StartsWithMainHeader(const std::string& archive) {
    HeaderReader reader(archive);
    WalkedHeader header;
    return reader.IsOpen() && IsMainHeaderAt(reader, 0, &header);
}

bool EntriesFromHeaders(const std::string& archive, const RunState& state, EntryList* entries) {
    const std::vector<bool>& folders = state.namedFolders;
#ifdef _WIN32
    // Windows restores only the stamps of folders.
    bool anyFolder = false;
    for (const bool folder : folders) anyFolder = anyFolder || folder;
    if (!anyFolder) {
        entries->Reserve(folders.size());
        for (size_t k = 0; k < folders.size(); ++k) entries->Add(ListedEntry(), "", 0);
        return true;
    }
#endif
    if (folders.empty()) return true;
    return WalkHeaders(archive, state, entries);
}

}  // namespace arjx
