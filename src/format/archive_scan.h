// The archive scan: walks the local headers from the first entry to the end
// marker and lists the entries a mask list selects.
//
// A volume set is walked whole when the scan is asked to: at the end marker
// of a volume whose main header says the set goes on, the walk goes on in
// the next volume (format/volume_set.h).  Lists for hosts then hold a file
// split over volumes once, its pieces joined; run lists keep each piece,
// which is decoded on its own, and mark the pieces of files that are not
// whole in the volumes walked.  Chapter labels are never files: a scope
// takes the entries of one chapter, and the labels only into host lists
// that ask for them.
//
// Every header must prove itself before anything in it is used: the header
// id, a basic size of 1..2600, a name terminated inside the basic header and
// the basic header's CRC-32.  A header that fails any of these is damage, so
// that one flipped bit can never rename an entry.  A walk that recovers
// (the scope's Recover: lists, tests, extraction) then searches on from the
// next byte for the next header that holds together (see
// FindSoundHeaderFrom) and goes on from there, each range it passes over
// recorded as skipped; a walk that does not (the rewrites) ends there.
// Either way the scan ends damaged, never as a whole archive.  An end
// marker with bytes behind it that hold a header which holds together was
// no end marker: a recovering walk goes on there too.  A header cut off by
// the end of the file ends the walk as a cut archive, and so does a size
// that would bring the scan position back or past 2 GiB.  Every step moves
// forward, so no archive can make a scan loop.
//
// The extended headers behind a basic header carry CRC-32s of their own: an
// entry with a wrong one is damaged (its run entry says so and is never
// extracted), and so is the archive, but the walk goes on behind it.
#pragma once
#include <cstdint>

#include "arjengine.h"
#include "format/archive_file.h"

namespace arj {

// Where a walk over the headers ended: at the end marker (MarkerMet), at the
// end of the file (a cut archive, or a failure), at a header that failed
// its checks (also a volume of a set that holds no archive), or where the
// next volume of a set could not be opened.
enum class ScanEnd { MarkerMet, FileEnd, DamagedHeader, VolumeMissing };
// The status that reports an archive whose walk ended so: StatusArchiveDamaged
// when a header failed its checks, StatusArchiveTruncated when the file
// ended first, StatusVolumeMissing when a volume was missing; StatusOk for
// a whole one.
uint32_t DamageStatusOf(ScanEnd end);

// What a scan takes of a chapter archive and of a volume set.  The rewrites
// and the self-extracting build take every header as it stands
// (EveryHeader); lists, the summary, tests and extraction take the chapter
// the session selected and read a set whole (SessionScope).
struct ScanScope {
    int32_t Chapter;     // ARJ_CHAPTER_CURRENT, ARJ_CHAPTER_ALL or 1..250
    bool ChapterLabels;  // host lists hold the labels of the chapter too
    bool WholeSet;       // go on into the next volumes, joining split files
    bool Recover;        // search on past damage, recording what is skipped
};
constexpr ScanScope EveryHeader = {ARJ_CHAPTER_ALL, true, false, false};
// The scope of the session's lists and runs (SetChapterArc); labels are
// listed only in host lists.  It recovers past damage.
ScanScope SessionScope();

// What a scan learnt beside its entries.
struct ScanFacts {
    int32_t Volumes = 0;       // volumes walked when the archive is a volume of a set, else 0
    int32_t PartialFiles = 0;  // files of the selection not whole in the volumes walked
};

// Builds list (emptied first, without releasing) from the headers of
// archive, from its FirstEntryPos, within scope; the archive (and every
// volume walked) is opened for the walk and closed again; facts, when
// given, learn what the walk met.  The status is unchanged on success, StatusFileError or
// StatusNoMemory on failure; the list then holds the entries read before it.
// Returns where the walk ended: MarkerMet for a whole archive; FileEnd or
// DamagedHeader for a cut or damaged one (the status unchanged), and
// FileEnd on a failure.
ScanEnd ScanArchive(ArchiveFile& archive, ArcFileList* list, const FileMaskList* masks,
                    const ScanScope& scope = EveryHeader, ScanFacts* facts = nullptr);

// The count bytes of archive from offset pos, when the last chunk a scan
// read of it, on the handle it is open on, holds them all; null otherwise.
// They stay valid while the archive stays open and no other scan runs: the
// chunk is forgotten when the archive is closed (CloseArchiveFile).
const uint8_t* ScannedBytesAt(const ArchiveFile& archive, int32_t pos, int32_t count);
// Forgets the chunk when it was read of archive.
void ForgetScannedBytes(const ArchiveFile& archive);

// ScanArchive without a list: each entry masks selects is handed to visit
// (with context) as it is read, with its comment when comments are read, and
// released behind it.  So a walk over every entry, such as the archive's
// summary, costs no memory per entry.  The statuses and the walk's end are
// those of ScanArchive, less the failures of allocating list items.
using EntryVisitor = void (*)(ArcFileItem* entry, void* context);
ScanEnd ScanArchiveVisiting(ArchiveFile& archive, const FileMaskList* masks, EntryVisitor visit, void* context,
                            const ScanScope& scope, ScanFacts* facts);

// The entries a run of the engine's own (a test, an extraction) goes over:
// what it needs of each selected entry, with the names in one buffer, so
// that a run over many entries costs about 40 bytes and the name per entry
// instead of a host's record of 488 bytes.
struct RunEntry {
    uint32_t HeaderPos;  // in the volume Volume
    int32_t HeaderLength;
    uint32_t CompressedSize;
    uint32_t OriginalSize;
    uint32_t DosStamp;
    uint32_t Attributes;
    uint32_t FileCrc;
    uint32_t NameStart;  // in RunList::Names
    uint16_t NameLength;
    uint8_t Method;
    uint8_t Garbled;
    // A piece of a file split over volumes: FlagVolume when it goes on in the
    // next volume, FlagGoesOnFrom when it goes on from the previous one,
    // starting at PiecePos of the file.  Partial marks the pieces of a file
    // that is not whole in the volumes walked.
    uint8_t PieceFlags;
    uint8_t Partial;
    uint16_t Volume;  // 0 the archive the scan was given, 1 the next volume ...
    uint8_t Damaged;  // an extended header failed its CRC-32: never extracted
    uint32_t PiecePos;
    // An entry from a UNIX host stores a POSIX time, to the second, where
    // DOS stores its 2-second stamp: extraction gives the file that time
    // (DosStamp is the stamp converted from it, as lists show it).
    uint8_t HasUnixTime;
    uint32_t UnixTime;
};
struct RunList {
    RunEntry* Entries;
    int32_t Count;
    int32_t Capacity;
    char* Names;
    uint32_t NamesLength;
    uint32_t NamesCapacity;
};
constexpr RunList EmptyRunList = {nullptr, 0, 0, nullptr, 0, 0};

// ScanArchive into a run list (emptied first, without releasing), with the
// same statuses and walk's end; but when the status is StatusOk afterwards
// and the walk stayed in archive, the archive is left open (positioned
// anywhere) for the caller, which closes it, so that a run over the entries
// just listed does not open it again and can take small entries from the
// chunk the scan read.  Chapter labels never enter a run list.
ScanEnd ScanArchiveForRun(ArchiveFile& archive, RunList* list, const FileMaskList* masks, const ScanScope& scope,
                          ScanFacts* facts);
// Releases the run list's storage; the list becomes empty.
void ReleaseRunList(RunList* list);
// The record of entry index of list as the scan listed it for a host (its
// comment and host method aside), for the code that works on ArcFileItem.
void LoadRunEntry(const RunList& list, int32_t index, ArcFileItem* item);

// A walk over the local headers of an archive open for reading, from any
// offset: Pos is the next header's, End how the walk ended.  The walk only
// moves forward and stays below 2 GiB, so no archive can make it loop.
struct HeaderWalk {
    const ArchiveFile* Archive;
    int32_t Pos;  // negative once the walk can go no further
    ScanEnd End;  // FileEnd until it meets the end marker or a damaged header
    uint32_t PiecePos;  // of the last entry read: where its piece starts in its file
    // Of the last entry read: the POSIX time a UNIX-host header stores.
    bool HasUnixTime;
    uint32_t UnixTime;
    // Recovery: whether the walk searches on past damage, the volume its
    // skipped ranges are recorded for, whether it has met damage, whether
    // the last entry read has a bad extended header, and where the basic
    // header of the last entry read ends (-1 before the first): the search
    // after damage starts there, since the damage may lie in that entry's
    // extended headers or data and have moved the header behind them.
    bool Recover;
    uint16_t Volume;
    bool MetDamage;
    bool EntryDamaged;
    int32_t LastBasicEnd;
};
inline HeaderWalk WalkFrom(const ArchiveFile& archive, int32_t pos, bool recover = false, uint16_t volume = 0) {
    return {&archive, pos, ScanEnd::FileEnd, 0, false, 0, recover, volume, false, false, -1};
}

// Searches archive, open, from offset from for the first local header that
// holds together: it passes every check of the walk, its extended headers
// pass their CRC-32s, it is no main header, and where it leads (its header
// length and compressed size behind it) lies either the end of the file or
// an end marker or another header with a sound basic CRC-32.  So a chance
// header id inside compressed data is not taken.  Sets *found; false when
// there is none (or a read failed: then the status is StatusFileError).
bool FindSoundHeaderFrom(const ArchiveFile& archive, int32_t from, int32_t* found);
// True when every extended header of the header at pos of archive, open,
// length bytes long with its chain, carries the CRC-32 of its bytes.
bool ExtendedHeadersHold(const ArchiveFile& archive, int32_t pos, int32_t length);

// A byte range a recovering scan passed over: Length bytes at Offset of
// volume Volume (0 the attached archive).
struct SkippedRange {
    uint16_t Volume;
    uint32_t Offset;
    uint32_t Length;
};
// The ranges the last recovering scan skipped, in the order met.  At most
// MaxSkippedRanges are kept: past that the last one kept grows to the end of
// each further range, so that what was skipped stays inside the ranges.
constexpr int32_t MaxSkippedRanges = 1024;
int32_t SkippedRangeCount();
SkippedRange SkippedRangeAt(int32_t index);
// Forgets the ranges (a new archive is attached).
void ForgetSkippedRanges();

// Reads the header at the walk's position into item (cleared by the caller)
// and its normalised stored name, in the ANSI code page as the item's, into
// name (260 bytes); moves the walk on.  Names and comments come from the
// OEM code page, or for a UNIX host (host byte 2) from UTF-8 when they are
// valid UTF-8 and from ISO-8859-1 otherwise, a character ANSI lacks
// becoming '_'.
// 1 when an entry was read; 0 at the end marker, the end of the file, a
// damaged header (walk.End tells which) or on failure (StatusFileError or
// StatusNoMemory).  In a chapter archive the item gets its chapters; a
// chapter label is marked ChapterLabel.
int ReadNextHeader(HeaderWalk& walk, ArcFileItem* item, char* name);

// Releases every item of list and its comment; the list becomes empty.
void ReleaseArcFileList(ArcFileList* list);

}  // namespace arj
