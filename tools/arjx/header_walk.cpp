#include "header_walk.h"

#include <cstring>
#include <ctime>

#include "host_callbacks.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace arjx {

namespace {

const size_t kPieceSize = 65536;
const uint32_t kMaxBasicSize = 2600;
const unsigned char kHostUnix = 2;
const unsigned char kFileTypeMain = 2;
const unsigned char kFileTypeFolder = 3;
// Longer stored names the engine cuts.
const size_t kMaxWholeName = 255;
// Longer comments the engine does not load.
const size_t kMaxCommentLength = 2048;

uint32_t Crc32(const unsigned char* bytes, size_t count) {
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t U16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const unsigned char* p) { return U16(p) | (U16(p + 2) << 16); }

const uint32_t kStampBefore1980 = 0x00410000u;  // 1 February 1980, 00:00:00
const uint32_t kLastStamp2107 = 0xFF9FBF7Du;    // 31 December 2107, 23:59:58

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
    if (!FileTimeToLocalFileTime(&utc, &local)) return kLastStamp2107;
    const uint64_t localTicks = (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    const uint64_t kDays1970To1980 = 3652, kDays1970To2108 = 50403;
    if (localTicks < (kDays1970To1980 * 86400 + kSecondsFrom1601) * kTicksPerSecond) return kStampBefore1980;
    if (localTicks >= (kDays1970To2108 * 86400 + kSecondsFrom1601) * kTicksPerSecond) return kLastStamp2107;
    WORD date = 0, time = 0;
    if (!FileTimeToDosDateTime(&local, &date, &time)) return kStampBefore1980;
    return (static_cast<uint32_t>(date) << 16) | time;
#else
    const time_t value = static_cast<time_t>(seconds);
    struct tm local;
    if (localtime_r(&value, &local) == nullptr) return kLastStamp2107;
    const int year = local.tm_year + 1900;
    if (year < 1980) return kStampBefore1980;
    if (year > 2107) return kLastStamp2107;
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    return (date << 16) | time;
#endif
}

struct WalkedHeader {
    bool end = false;  // the end marker
    unsigned char host = 0;
    unsigned char fileType = 0;
    unsigned char method = 0;
    unsigned char flags = 0;
    uint32_t stamp = 0;
    uint32_t accessMode = 0;
    uint32_t compressedSize = 0;
    uint32_t originalSize = 0;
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

// The header at pos, checked as the engine checks it (id, size, CRC-32), and
// its length with the extended headers behind it.  False when it is not a
// sound header.
bool ReadHeaderAt(HeaderReader& archive, uint64_t pos, WalkedHeader* header) {
    unsigned char basic[4 + kMaxBasicSize + 4];
    if (!archive.Read(pos, basic, 4) || basic[0] != 0x60 || basic[1] != 0xEA) return false;
    const uint32_t size = U16(basic + 2);
    if (size == 0) {
        header->end = true;
        return true;
    }
    if (size > kMaxBasicSize || size < 30 || !archive.Read(pos + 4, basic + 4, size + 4)) return false;
    const unsigned char* h = basic + 4;
    if (Crc32(h, size) != U32(h + size)) return false;
    header->end = false;
    header->host = h[3];
    header->method = h[5];
    header->fileType = h[6];
    header->flags = h[4];
    header->stamp = U32(h + 8);
    header->compressedSize = U32(h + 12);
    header->originalSize = U32(h + 16);
    header->accessMode = U16(h + 26);
    // What the engine takes for a folder (the access mode of a UNIX host
    // holds permission bits, not DOS attributes).
    header->folder =
        header->fileType == kFileTypeFolder || (header->host != kHostUnix && (header->accessMode & 0x10) != 0);
    header->name.clear();
    const unsigned char* name = h + h[0];
    const void* zero = h[0] < size ? std::memchr(name, 0, size - h[0]) : nullptr;
    if (zero == nullptr) return false;
    const size_t length = static_cast<size_t>(static_cast<const unsigned char*>(zero) - name);
    bool plain = length <= kMaxWholeName;
    for (size_t i = 0; plain && i < length; ++i) plain = name[i] < 0x80;
    header->plainName = plain;
    if (plain) {
        header->name.assign(reinterpret_cast<const char*>(name), length);
        for (char& c : header->name)
            if (c == '/') c = '\\';
        if (header->folder && (length == 0 || header->name.back() != '\\')) header->name += '\\';
    }
    // The comment runs from behind the name's zero to its own zero, or to
    // the end of the basic header when it lacks one.
    const unsigned char* comment = name + length + 1;
    const unsigned char* basicEnd = h + size;
    const void* commentZero = std::memchr(comment, 0, static_cast<size_t>(basicEnd - comment));
    const size_t commentLength = static_cast<size_t>(
        (commentZero != nullptr ? static_cast<const unsigned char*>(commentZero) : basicEnd) - comment);
    header->comment.clear();
    if (commentLength >= 1 && commentLength <= kMaxCommentLength)
        header->comment.assign(reinterpret_cast<const char*>(comment), commentLength);
    uint64_t offset = pos + 4 + size + 4;
    for (;;) {
        unsigned char chain[2];
        if (!archive.Read(offset, chain, 2)) return false;
        offset += 2;
        const uint32_t extended = U16(chain);
        if (extended == 0) break;
        offset += extended + 4;
    }
    header->dataPos = offset;
    header->next = offset + U32(h + 12);
    return true;
}

bool IsMainHeaderAt(HeaderReader& archive, uint64_t pos, WalkedHeader* header) {
    return ReadHeaderAt(archive, pos, header) && !header->end && header->fileType == kFileTypeMain;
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
            found = id[0] == 0x60 && id[1] == 0xEA && IsMainHeaderAt(reader, mainPos, &header);
        if (!found) return false;
    }
    uint64_t pos = header.dataPos;  // the main header has no data
    entries->Reserve(namedFolders.size());
    for (size_t k = 0;;) {
        if (!ReadHeaderAt(reader, pos, &header)) return false;
        if (header.end) return k == namedFolders.size();
        if (k < namedFolders.size() && (!byName || (!header.name.empty() && header.name == EveryName(state, k)))) {
            if (header.folder && !namedFolders[k]) return false;
            ListedEntry entry;
            entry.headerPos = pos;
            entry.folder = namedFolders[k];
            entry.unixHost = header.host == kHostUnix;
            // Only folders get their stamp from here (the engine stamps files).
            entry.dosStamp = entry.folder && entry.unixHost ? DosStampOfUnixTime(header.stamp) : header.stamp;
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
    item->CompressedSize = header.compressedSize;
    item->OriginalSize = header.originalSize;
    const bool unixHost = header.host == kHostUnix;
    item->DosStamp = unixHost ? DosStampOfUnixTime(header.stamp) : header.stamp;
    // A UNIX host's permission bits: owner write makes an archive file,
    // its absence a read-only one.
    item->Attributes = !unixHost                              ? header.accessMode
                       : header.fileType == kFileTypeFolder   ? 0x10u
                       : (header.accessMode & 0x80) != 0      ? 0x20u
                                                              : 0x01u;
    item->HostOs = header.host;
    item->Method = header.method;
    item->Flags = header.flags;
    item->Garbled = (header.flags & 0x01) != 0 ? 1 : 0;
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
    if (!IsMainHeaderAt(reader, 0, &header)) return false;
    uint64_t pos = header.dataPos;  // the main header has no data
    ArcFileItem item;
    for (bool first = true;; first = false) {
        if (!ReadHeaderAt(reader, pos, &header)) return false;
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
