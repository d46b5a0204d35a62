/*
 * arjengine.h - the host interface of the ArjEngine archive library
 * (VkRov40.dll on Windows, libVkRov40.so on Linux).
 *
 * A host attaches the engine to one archive at a time (InitArcFile or
 * CreateArcFile), registers its callbacks and settings, runs operations and
 * ends the session with DoneArcFile.  Every export uses the cdecl calling
 * convention.  Failures are never returned directly: after each call the host
 * reads GetArchiveStatus(), 0 meaning success.
 *
 * Records that cross the boundary are packed and little-endian; their sizes
 * and offsets are fixed on 32-bit targets (checked below).  On 64-bit Linux
 * they keep the same field order with pointer-sized pointers.
 *
 * Paths are ANSI strings (see "Paths" in docs/HOST-GUIDE.md: on Linux
 * Windows-1252 or the page SetCodePagesArc chose, never UTF-8) of at
 * most 259 characters.  The engine's separator is the backslash; every path
 * an export takes (archive names, the output folder, the source folder,
 * lists to add, programs to build) may use the slash instead, so a Linux host
 * passes "/tmp/out" as it is, and "\\tmp\\out" names the same folder.  The
 * paths the engine hands back in callbacks use backslashes.
 */
#ifndef ARJENGINE_H
#define ARJENGINE_H

/* The release of this header and of the library built with it; the build
 * checks that these agree with the version it stamps into the libraries and
 * the tool. */
#define ARJENGINE_VERSION_MAJOR 0
#define ARJENGINE_VERSION_MINOR 1
#define ARJENGINE_VERSION_PATCH 0
#define ARJENGINE_VERSION_STRING "0.1.0"

#include <stdint.h>

#ifdef _WIN32
#define ARJAPI __cdecl
#define ARJCALLBACK __cdecl
#else
#define ARJAPI
#define ARJCALLBACK
#endif

#if defined(ARJENGINE_BUILDING) && !defined(_WIN32)
#define ARJEXPORT __attribute__((visibility("default")))
#else
#define ARJEXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Archive status codes ------------------------------------------------ */

enum ArchiveStatusCode {
    StatusOk = 0,
    StatusNotFound = 2,
    StatusFileError = 5,
    StatusSizeError = 6,
    StatusNoMemory = 8,
    StatusWriteShort = 101,
    StatusLibraryIncomplete = 106,
    StatusCancelled = 2926,
    StatusDirectoryExists = 8904,
    StatusBadDirectoryName = 8906,
    StatusCommentTooLong = 9956,
    StatusGarbled = 9961,
    StatusCrcError = 9962,
    StatusNoTempPath = 9963,
    /* An entry's data break the format: a Huffman table of it is invalid, a
     * match reaches back beyond the window, or the data end before the
     * entry's original size is reached (the compressed stream would need
     * bits beyond its compressed size, or a stored entry's data run past the
     * end of the archive).  The entry fails at once; its output file is
     * removed unless broken files are kept. */
    StatusBadTable = 9964,
    StatusNothingToAdd = 9967,
    StatusNotArchive = 9968,
    StatusNotSupported = 32770,
    StatusStubRefused = 32771,
    /* TestArc: every entry passed, but the walk through the headers reached
     * the end of the file without the end-of-archive marker: the archive was
     * cut (at a header boundary or behind its last entry) or a header's sizes
     * point past its end. */
    StatusArchiveTruncated = 32772,
    /* A header failed its own checks (its id, its size, its CRC-32): the walk
     * through the headers stops there, so nothing behind it is listed, tested
     * or extracted.  TestArc fails such an archive with this status, and
     * deletion, both comment rewrites, adding and CreateDirectoryArc refuse
     * it (and a truncated one, with StatusArchiveTruncated) before writing
     * anything, so that a rewrite never makes damage a silent loss. */
    StatusArchiveDamaged = 32773,
    /* Extraction: the output path of an entry passes through a symbolic link
     * or (on Windows) another reparse point such as a junction below the
     * output directory, the entry's own name included.  Nothing is written
     * through it; the run ends at that entry as at any failed one, and the
     * entries before it stay extracted. */
    StatusLinkInPath = 32774,
    /* Self-extracting programs in volumes, the answer of the volume writer
     * (ResizeFile) of VkVod40.vkl, which the engine passes on as every
     * answer of it: the program would be split so that its first volume
     * could not hold the whole stub file the library wrote plus 1,024 bytes
     * of the archive (a cut program cannot start or find its archive).  The
     * library refuses before it writes any volume, and the engine removes
     * the file it built: no file is left behind. */
    StatusVolumeTooSmall = 32775,
    /* Extension (volume sets): a volume of the set the attached archive
     * begins is needed and cannot be opened, and GetNextDiskProc is not
     * registered or answered 0.  Lists and the summary then hold every entry
     * of the volumes read and end with this status.  Testing and extraction
     * end with it too, after every file that is whole in the volumes read,
     * also when a file begins in a volume before the attached one (which a
     * list only marks in Pieces and counts in PartialFiles).  See "Volume
     * sets" below. */
    StatusVolumeMissing = 32776,
    /* Extension (volume sets): deleting, both comment rewrites, adding,
     * CreateDirectoryArc and CreateExeArc refuse an archive that is a volume
     * of a set, before any file is made: the engine reads volume sets and
     * never rewrites them. */
    StatusVolumeSet = 32777,
    /* Extension (one writer at a time): another writer holds the archive's
     * writer lock, and still held it after the engine waited about five
     * seconds for it; or a new archive was to be written, and meanwhile a
     * file of that name appeared (another writer made it).  Nothing was
     * written or changed.  See "One writer at a time" below. */
    StatusArchiveInUse = 32778,
    /* Extension (adding): a file changed while it was being read for adding
     * (its length or its last-write time differ from what they were when it
     * was opened, or fewer or more bytes could be read than it had).  The
     * entry holds exactly the bytes read, with their own length and CRC-32,
     * so it tests clean, but it may not be any state the file was ever in.
     * The operation goes on and its archive is written; this status is set
     * at its end, when nothing else failed.  SkipFileProc (when registered)
     * is not asked; the host learns the path from SetFileNameProc, the file
     * in progress when the change was seen being the last one named. */
    StatusSourceChanged = 32779,
    /* Extension (output limit): the entry would take the bytes one
     * extraction writes past the limit SetOutputLimitArc set.  The entry's
     * file is not left behind (nothing of it is written when its size shows
     * it at once, a file in progress is removed whatever KeepBrokenFiles
     * says); the entries before it stay extracted and the run ends there. */
    StatusOutputLimit = 32780
};

/* The one option bit the engine interprets itself: when an archived entry may
 * be replaced while adding, look for the file under the stored name alone,
 * without the source base directory in front. */
#define ARJ_OPTION_REPLACE_BY_STORED_NAME 0x10

/* ---- Records --------------------------------------------------------------- */

#pragma pack(push, 1)

/* Self-extracting options; the engine reads three fields and hands the whole
 * record to the sibling library, which defines the rest.  The stub carries a
 * configuration block that the engine completes when StubKind is 2 or more
 * and StubVariant is neither 0 nor 1. */
typedef struct SfxOptions {
    int32_t StubVariant;          /*    0 */
    int32_t StubKind;             /*    4 */
    uint32_t VolumeSize;          /*    8: 0 = one file, else bytes per volume */
    uint8_t SiblingDefined[2320]; /*   12 */
} SfxOptions;                     /* 2332 bytes */

/* Compression settings, passed with SetCompExtraFeatures.  Fields named
 * Switch* are taken only when 0 or 1, Stored* are copied; the engine acts on
 * neither.  Hosts set every field they do not use to zero. */
typedef struct CompExtraFeatures {
    int32_t Reserved0;            /*    0 */
    int32_t Reserved4;            /*    4 */
    int32_t Switch8;              /*    8 */
    int32_t Reserved12;           /*   12 */
    int32_t Switch16;             /*   16 */
    int32_t Switch20;             /*   20 */
    int32_t CompressionMethod;    /*   24: 0 store, 1..4 compress; others: 1 */
    int32_t Switch28;             /*   28 */
    int32_t Reserved32;           /*   32 */
    int32_t Reserved36;           /*   36 */
    int32_t Switch40;             /*   40 */
    int32_t Switch44;             /*   44 */
    int32_t Reserved48;           /*   48 */
    int32_t GarbleFiles;          /*   52: > 0 with a Password records it */
    int32_t Reserved56;           /*   56 */
    int32_t PathMode;             /*   60: 0 names only, 1 relative, else as listed */
    uint8_t Reserved64[16];       /*   64 */
    char Password[544];           /*   80 */
    char StoredText624[272];      /*  624 */
    char BasePath[272];           /*  896: prefix for stored names */
    char SourceBaseDir[272];      /* 1168: where relative sources are read */
    int32_t MakeSelfExtracting;   /* 1440 */
    int32_t Stored1444;           /* 1444 */
    SfxOptions Sfx;               /* 1448 */
    int32_t Stored3780;           /* 3780 */
    int32_t Stored3784;           /* 3784 */
} CompExtraFeatures;              /* 3788 bytes */

/* Extraction settings, passed with SetDecompExtraFeatures. */
typedef struct DecompExtraFeatures {
    int32_t KeepBrokenFiles;      /*    0: keep files whose decoding failed */
    int32_t PathMode;             /*    4: 0 no paths, 1 strip BasePath, else full */
    uint8_t Reserved8[824];       /*    8 */
    char BasePath[272];           /*  832 */
    char OutputDir[272];          /* 1104: as SetOutputPath; "" keeps the folder set */
    int32_t ClearArchiveBit;      /* 1376: clear 0x20 from restored attributes */
    int32_t OverwriteAll;         /* 1380: replace without asking; 0 asks
                                   * OkToReplaceProc, and without one replaces
                                   * too (a read-only file then fails) */
    uint8_t Reserved1384[36];     /* 1384 */
} DecompExtraFeatures;            /* 1420 bytes */

/* A list of file masks or paths (host-owned; nodes allocated by the engine,
 * released by DoneFileMaskList). */
typedef struct MaskNode {
    char *MaskDir;                /*   0: drive and directory with final backslash, or "" */
    char MaskName[256];           /*   4: name part, without extension */
    char MaskExt[256];            /* 260: extension without its dot */
    struct MaskNode *Next;        /* 516 */
} MaskNode;                       /* 520 bytes */

typedef struct FileMaskList {
    MaskNode *Head;
    MaskNode *Tail;
} FileMaskList;                   /* 8 bytes */

/* One archive entry as listed for the host (allocated by the engine,
 * released by DoneArcFileList). */
typedef struct ArcFileItem {
    struct ArcFileItem *Next;     /*   0 */
    char Name[272];               /*   4: ANSI, backslashes, final one for directories */
    int32_t NameLength;           /* 276 */
    uint64_t CompressedSize;      /* 280 */
    uint64_t OriginalSize;        /* 288 */
    uint32_t DosStamp;            /* 296: MS-DOS stamp, local time */
    uint32_t Attributes;          /* 300: Win32 attribute bits, 0x10 directory */
    int32_t MinVersion;           /* 304 */
    uint32_t FileCrc;             /* 308 */
    int32_t HostOs;               /* 312 */
    int32_t Method;               /* 316: ARJ method 0..4 */
    int32_t CommentLength;        /* 320 */
    char *Comment;                /* 324: ANSI, zero-terminated, or null */
    int32_t Garbled;              /* 328 */
    int32_t Valid;                /* 332 */
    uint8_t Reserved336[4];       /* 336 */
    uint64_t HeaderPos;           /* 340: offset of the local header */
    uint32_t Flags;               /* 348: the header's flags byte */
    /* 352..359: extension (chapters and volume sets, see below); all zero
     * for an archive that is neither. */
    uint8_t FirstChapter;         /* 352: the chapters the entry belongs to */
    uint8_t LastChapter;          /* 353 */
    uint8_t ChapterLabel;         /* 354: 1 for a chapter label (listed only
                                     after SetChapterArc asked for labels) */
    uint8_t Pieces;               /* 355: ARJ_PIECES_* bits */
    uint16_t FirstVolume;         /* 356: volume of the first piece (0 = the attached one) */
    uint16_t LastVolume;          /* 358: volume of the last piece */
    uint8_t Reserved360[8];       /* 360 */
    int32_t HeaderLength;         /* 368: data start at HeaderPos + HeaderLength */
    uint8_t Reserved372[68];      /* 372 */
    int32_t HostMethod;           /* 440 */
    uint8_t Reserved444[44];      /* 444 */
} ArcFileItem;                    /* 488 bytes */

typedef struct ArcFileList {
    int32_t Count;
    ArcFileItem *Head;
    ArcFileItem *Tail;
} ArcFileList;                    /* 12 bytes */

/* The archive summary of GetExtraInfoArc.  EndMarkerMissing is 1 when the
 * walk through the headers ended at the end of the file or at a header that
 * failed its checks, without the end-of-archive marker: the archive was cut
 * or is damaged, though the listing shows every entry before that point, and
 * a host may warn.  TestArc fails such an archive with StatusArchiveTruncated
 * or StatusArchiveDamaged. */
typedef struct ArchiveInfo {
    int32_t InfoKind;             /*   0: always 2 */
    int32_t InfoMinVersion;       /*   4 */
    int32_t Reserved8;            /*   8 */
    int32_t InfoConstant;         /*  12: always 16 */
    int32_t CommentFlags;         /*  16: 0x01 archive comment, 0x02 a file comment */
    int32_t Reserved20;           /*  20 */
    int32_t AnyGarbled;           /*  24 */
    int32_t Reserved28;           /*  28 */
    int32_t LastHostOs;           /*  32 */
    int32_t FileCount;            /*  36 */
    int64_t TotalCompressed;      /*  40 */
    int64_t TotalOriginal;        /*  48 */
    int32_t Ratio;                /*  56: compressed as a percentage of original */
    int32_t EndMarkerMissing;     /*  60: 1 when the archive lacks its end marker */
    /* 64..75: extension (volume sets and chapters); all zero for an archive
     * that is neither. */
    int32_t VolumeCount;          /*  64: volumes read, 0 for an archive that is no volume */
    int32_t CurrentChapter;       /*  68: the archive's current chapter, 0 without chapters */
    int32_t PartialFiles;         /*  72: files listed that are not whole in the volumes read */
    uint8_t Reserved76[308];      /*  76 */
} ArchiveInfo;                    /* 384 bytes */

/* A comment handed across the boundary.  GetMainCommentArc fills it with a
 * copy (no terminating zero) that the host owns from then on. */
typedef struct ArcComment {
    char *Text;                   /*   0 */
    int32_t Length;               /*   4 */
    int32_t Reserved8;            /*   8 */
    uint8_t Reserved12[16];       /*  12 */
} ArcComment;                     /* 28 bytes */

#pragma pack(pop)

/* The find-data record handed to OkToReplaceProc: the Win32 find-data layout
 * (natural 4-byte alignment, 320 bytes).  Times are FILETIME values: 100 ns
 * units since 1601-01-01 UTC, low word first. */
typedef struct FindDataTime {
    uint32_t Low;
    uint32_t High;
} FindDataTime;

typedef struct FindDataRecord {
    uint32_t FileAttributes;      /*   0 */
    FindDataTime CreationTime;    /*   4 */
    FindDataTime LastAccessTime;  /*  12 */
    FindDataTime LastWriteTime;   /*  20 */
    uint32_t FileSizeHigh;        /*  28 */
    uint32_t FileSizeLow;         /*  32 */
    uint32_t Reserved0;           /*  36 */
    uint32_t Reserved1;           /*  40 */
    char FileName[260];           /*  44 */
    char AlternateFileName[14];   /* 304 */
} FindDataRecord;                 /* 320 bytes */

/* ---- Host callbacks ---------------------------------------------------------
 * Each is called with the user pointer registered with it first. */

/* total: sum of the original sizes (or entry count for deletion);
 * code: 2 extraction, 11 testing, 3 deletion.  On 32-bit Windows the 64-bit
 * total is passed as two 32-bit halves, low half first. */
typedef void (ARJCALLBACK *SetSignalProcFn)(void *user, int64_t total, int32_t code);
/* Extension: called while adding, right after a file that changed while it
 * was read (see StatusSourceChanged); the file is the one SetFileNameProc
 * named last.  The engine calls it for nothing else. */
typedef void (ARJCALLBACK *SetWarningProcFn)(void *user);
/* Called by the sibling library while it writes volumes to a removable
 * drive, before each volume after the first: nextVolumePath is the file it is
 * about to write, volumeNumber counts from 1 for the first file.  1: the disk
 * is in place, go on; 0: cancel.  Extension: the engine calls it too, when a
 * volume of a set it reads cannot be opened (nextVolumePath the volume
 * wanted, volumeNumber its number in the set, the first being 1): 0 cancels, any
 * other answer makes the engine look again (see "Volume sets"). */
typedef int32_t (ARJCALLBACK *GetNextDiskProcFn)(void *user, const char *nextVolumePath,
                                                 int32_t volumeNumber);
/* Called by the sibling library while it writes the self-extracting result:
 * percent of the whole done so far and bytes written in this step.  0:
 * cancel; else go on.  The engine only hands it over. */
typedef int32_t (ARJCALLBACK *SetSfxProgressProcFn)(void *user, int32_t percent, int32_t bytes);
/* source and destination name of the file in progress. */
typedef void (ARJCALLBACK *SetFileNameProcFn)(void *user, const char *source, const char *destination);
/* A path to add is missing.  1: skip it; 2: cancel. */
typedef int32_t (ARJCALLBACK *SkipFileProcFn)(void *user, const char *path);
/* Stored only; never called by the engine. */
typedef void (ARJCALLBACK *SetCryptKeyProcFn)(void *user);
/* percentage and bytes handled in this step.  0: cancel; else go on. */
typedef int32_t (ARJCALLBACK *SetProgressProcFn)(void *user, int32_t percent, int32_t bytes);
/* 0: replace; 1: keep the existing item and skip; 2: cancel; else replace.
 * On extraction only 0 (and OverwriteAll, which asks nothing) clears a
 * read-only attribute first: without the callback, or on another replacing
 * answer, an existing read-only file stays and its entry fails at once with
 * StatusFileError, before anything of it is decoded. */
typedef int32_t (ARJCALLBACK *OkToReplaceProcFn)(void *user, const FindDataRecord *existing,
                                                 const FindDataRecord *replacement);
/* Extension: called during extraction right after SetFileNameProc for an
 * entry that is written under a new name because an earlier entry of the
 * same run took its output path (see "Names on extraction" below): source
 * is the entry's name as SetFileNameProc gets it, newPath the path it is
 * written to.  Registered with SetSetRenamedProc, cleared by InitArcFile as
 * the other callbacks are. */
typedef void (ARJCALLBACK *SetRenamedProcFn)(void *user, const char *source, const char *newPath);
/* Extension: called during ExtractFileMaskListArc and TestArc when an entry
 * fails, instead of ending the run there: name is the entry's stored name
 * as SetFileNameProc gets it (with the leading backslash; an encrypted
 * entry fails before SetFileNameProc hears of it), status the failure (as
 * GetArchiveStatus would give it).  Any answer but 0 makes the run go on
 * with the next entry as if the failed one had not been selected (the
 * further pieces of a file split over volumes are passed over too), and the
 * failure is then the host's to report: it does not show in the status the
 * run ends with.  0 ends the run with status, as without the callback.  A
 * cancelled run (StatusCancelled) and one that reached the output limit
 * (StatusOutputLimit) end without a call.  So a host that
 * wants every entry tried reads the archive once, however many entries
 * fail.  Registered with SetEntryFailedProc, cleared by InitArcFile as the
 * other callbacks are. */
typedef int32_t (ARJCALLBACK *EntryFailedProcFn)(void *user, const char *name, uint32_t status);

/* ---- Extension: volume sets and chapters -------------------------------------
 *
 * Volume sets.  An archive written to several volumes (NAME.ARJ, NAME.A01,
 * NAME.A02, ...) is one archive to the engine: attaching a volume attaches it
 * and the volumes after it.  A main header with flags bit 0x04 (ARJ_FLAG_VOLUME)
 * says the set goes on in the next volume, which is looked for beside it under
 * the name the volume writer of VkVod40.vkl gives: the extension's first
 * character and two digits (.A01 ... .A99), from the 100th on three or more
 * digits (.100, .101, ...).  On Linux a volume not found under that name is
 * looked for with the other case of the extension's letter.  When a volume is
 * missing, GetNextDiskProc is asked with its path and number (NAME.ARJ is 1,
 * so NAME.A01 is 2): 0 cancels (StatusVolumeMissing), any other
 * answer looks again.  Without the callback the run ends as on a cancel.
 * The number is the volume's in its set, taken from the attached volume's
 * name: a name whose extension is a character and two digits (or three or
 * more digits from 100 on) is a later volume, so attaching NAME.A01 reads
 * NAME.A01, NAME.A02, ...; any other name is the first volume.
 *
 * A file split over volumes is stored as one piece per volume, each an entry
 * of its own with the file's name and its own CRC-32; header flags bit 0x04
 * says a piece goes on in the next volume, bit 0x08 that it goes on from the
 * previous one, whose header holds the position in the file at which the
 * piece starts.  Lists give each file once: sizes summed over its pieces, the
 * first piece's header (HeaderPos, Flags, FileCrc are the first piece's), the
 * volumes in FirstVolume and LastVolume and ARJ_PIECES_SPLIT in Pieces, and
 * the archive summary counts files, not pieces.  Testing checks every piece;
 * extraction writes the first piece as any file and each later piece on at
 * its position (a piece whose position is not where the file has come to ends
 * the file: it is removed, StatusArchiveDamaged); the stamp and attributes
 * are set when the last piece is in, and a failing piece removes the file.  A
 * file whose pieces are not all in the volumes read (ARJ_PIECES_BEGINS_BEFORE
 * or ARJ_PIECES_GOES_ON in Pieces) is listed but never tested or extracted;
 * the run does every other file and ends with StatusVolumeMissing.
 *
 * Chapters.  A chapter archive keeps several backups: its main header names
 * the current chapter (ArchiveInfo.CurrentChapter, 1..250) and each entry the
 * chapters it belongs to (FirstChapter..LastChapter).  Each chapter ends with
 * a label entry (file type 5, named <<<NNN>>>), which is no file: it is never
 * extracted, tested or counted.  Lists, the summary, testing and extraction
 * take the entries of one chapter: by default the current one, as archivers
 * of the format do, or the one SetChapterArc selects.  In an archive without
 * chapters (current chapter 0) every entry is taken, as always.  The rewrites
 * take every entry of every chapter, labels included, whatever the selection. */
#define ARJ_FLAG_VOLUME 0x04
#define ARJ_FLAG_EXTFILE 0x08
#define ARJ_PIECES_SPLIT 0x01          /* the file's pieces lie in several volumes */
#define ARJ_PIECES_BEGINS_BEFORE 0x02  /* its first piece lies in a volume before the attached one */
#define ARJ_PIECES_GOES_ON 0x04        /* its last piece lies in a volume that is missing */
#define ARJ_CHAPTER_CURRENT (-1)       /* the archive's current chapter (the default) */
#define ARJ_CHAPTER_ALL 0              /* every entry of every chapter */

/* Selects the chapter of a chapter archive that lists, the summary, testing
 * and extraction take: ARJ_CHAPTER_CURRENT, ARJ_CHAPTER_ALL or 1..250 (the
 * entries whose FirstChapter..LastChapter holds it).  With listLabels 1,
 * lists also hold the chapter labels of the selection (ChapterLabel 1), for
 * a host that shows where chapters end.  Kept until it is called again or
 * the session ends (DoneArcFile); the status is left alone. */
ARJEXPORT void ARJAPI SetChapterArc(int32_t chapter, int32_t listLabels);

/* Extension: the number of threads the engine may use, for adding (see
 * CompressFileMaskListArc), testing and extracting (TestArc,
 * ExtractFileMaskListArc) and for anything else it does on threads.  0: the
 * default, as many as the processors, at most 8; 1: no thread besides the
 * calling one; 2 to 64: as many (a larger value counts as 64, a negative one
 * as 0).  Kept for the life of the loaded library, whatever sessions begin
 * and end; a host may call it at any time between operations.  The status is
 * left alone.  Returns the setting stored (0 to 64). */
ARJEXPORT int32_t ARJAPI SetThreadCountArc(int32_t threads);

/* Extension: segmented compression for adding.  With on non-zero, the
 * compressor starts its record of long hash chains afresh at every 1 MB of a
 * file; that makes the compressed stream a function of the file and the
 * method alone, the same on any number of threads, so that a file larger
 * than 1 MB is compressed on as many threads as SetThreadCountArc allows
 * (its 1 MB pieces searched and its blocks coded side by side).  The
 * archive is valid for every reader; it differs from the default's (and is
 * up to a few tenths of a percent larger).  Reads of the source, progress
 * reports (64 KB, then 32 KB at a time, each reported before the next read,
 * on the calling thread), the CRC, the store-instead decision and every
 * status are those of one thread, except that reads run up to about
 * (threads + 6) MB ahead of the archive's writes, which a worker makes (the
 * same writes as one thread, in order): a failed or short write is met
 * later, after more reports, than one thread meets it, with the same
 * status and the same bytes written before it.  A refused progress
 * report stops the workers and drops their work.  Memory in flight for one
 * large file: about (threads + 6) x (1 MB + 32 KB + 4 bytes per item coded)
 * plus 1 MB per thread and up to 64 + 4 x threads coded blocks (coded blocks
 * wait there for the writer: no other buffers); about 35 MB
 * on 8 threads for text, at most about 120 MB (docs/HOST-GUIDE.md).  0 (the default): the classic
 * single-thread stream, byte for byte.  Kept for the life of the loaded
 * library; called between operations.  The status is left alone.  Returns
 * the setting stored (0 or 1). */
ARJEXPORT int32_t ARJAPI SetSegmentedModeArc(int32_t on);

/* Extension: the pair of code pages the engine converts names and comments
 * between: oemPage, the DOS code page the archive's names are stored in, and
 * ansiPage, the page of every string the host hands in or gets back (names in
 * lists and callbacks, masks, paths, comments).  0/0: the default, the
 * system's pair on Windows and 437/1252 on Linux, where the Linux build also
 * takes ansiPage for the UTF-8 names on disk.  Both builds convert at least
 * 437/1252, 850/1252, 852/1250, 866/1251, 737/1253, 857/1254, 862/1255 and
 * 775/1257 (on Windows when the system has both pages).  A
 * character the OEM page lacks is stored as '_'; one the ANSI page lacks is
 * read as a look-alike that stays a file name, or '_'.  Names of UNIX hosts
 * (UTF-8, else ISO-8859-1) go to ansiPage.  Kept for the life of the loaded
 * library, whatever sessions begin and end; called between operations.  The
 * status is left alone.  Returns 1 when the pair is converted, else 0 with
 * the pair in force unchanged. */
ARJEXPORT int32_t ARJAPI SetCodePagesArc(int32_t oemPage, int32_t ansiPage);

/* ---- Extension: one writer at a time, files written whole -------------------
 *
 * One writer at a time.  Every export that writes an archive (adding,
 * CreateDirectoryArc, DeleteFileMaskListArc, SetMainCommentArc,
 * SetFileCommentsArc, and CreateExeArc for its source and its program) holds
 * the archive's writer lock from before it reads anything it carries over
 * until the new file is in place.  The lock is a lock file beside the
 * archive, its name with ".$LK" behind it (cut to fit 259 characters),
 * locked with flock on Linux and LockFileEx on Windows; it is removed when
 * the writer is done.  (The archive itself cannot carry the lock: a rewrite
 * renames a new file over it, which a writer waiting on the old file would
 * not see, and a new archive has no file yet.)  The system drops the lock
 * when the holder ends, however it ends.  A writer that finds the lock held
 * waits up to about five seconds, then fails with StatusArchiveInUse and
 * changes nothing.  A new archive (CreateArcFile) is also refused with
 * StatusArchiveInUse when a file of its name appeared since the session
 * began: another writer made it.  Readers (listing, testing, extraction)
 * take no lock and are never held up.  Every writer using this engine
 * honours the lock; other programs do not know it.  A Linux program and a
 * Windows program under Wine lock differently and do not see each other.
 *
 * Files written whole.  A new archive, a self-extracting program and each of
 * its volumes are written under a temporary name beside their own (up to
 * eight digits and ".$TQ", the form of a rewrite's temporary file) and
 * renamed into place once complete (a new archive never over a file that
 * appeared meanwhile; the volumes of a program on a fixed drive all at the
 * end, the program last; on a removable drive each volume once complete).
 * Whenever the process ends, the name holds nothing or the whole file.
 *
 * Temporary files of a writer that died.  The lock file records each
 * temporary file the engine makes while it holds the lock, with the file's
 * device, file index and (where the system keeps one) birth time; a writer
 * that finishes clears the record.  The next writer that takes the lock
 * deletes each recorded file that is provably what the dead writer made:
 * the lock was free (a living holder keeps it), the name still has the
 * temporary form, it is a plain file and not a link, and it is the very file
 * recorded (same device, index and birth time: a file that took the name,
 * and with it a reused index, since is left alone).  The volume writer of
 * VkVod40.vkl records nothing: a temporary volume of a program whose build
 * was killed stays. */

/* ---- Exports: callbacks, options, status ------------------------------------
 * Each setter stores the pair (a null proc unregisters) and returns user.
 * InitArcFile clears every callback, so hosts register them after it. */

ARJEXPORT void *ARJAPI SetSetSignalProc(void *user, SetSignalProcFn proc);
ARJEXPORT void *ARJAPI SetSetWarningProc(void *user, SetWarningProcFn proc);
/* Extension: the renamed-entry callback (see SetRenamedProcFn). */
ARJEXPORT void *ARJAPI SetSetRenamedProc(void *user, SetRenamedProcFn proc);
/* Extension: the failed-entry callback (see EntryFailedProcFn). */
ARJEXPORT void *ARJAPI SetEntryFailedProc(void *user, EntryFailedProcFn proc);
ARJEXPORT void *ARJAPI SetGetNextDiskProc(void *user, GetNextDiskProcFn proc);
ARJEXPORT void *ARJAPI SetSetSfxProgressProc(void *user, SetSfxProgressProcFn proc);
ARJEXPORT void *ARJAPI SetSetFileNameProc(void *user, SetFileNameProcFn proc);
ARJEXPORT void *ARJAPI SetSkipFileProc(void *user, SkipFileProcFn proc);
ARJEXPORT void *ARJAPI SetSetCryptKeyProc(void *user, SetCryptKeyProcFn proc);
ARJEXPORT void *ARJAPI SetSetProgressProc(void *user, SetProgressProcFn proc);
ARJEXPORT void *ARJAPI SetOkToReplaceProc(void *user, OkToReplaceProcFn proc);

/* Option bits (16 bits).  arOptionsAreOn: 1 when every bit of mask is set. */
ARJEXPORT int32_t ARJAPI arOptionsOn(uint32_t bits);
ARJEXPORT int32_t ARJAPI arOptionsOff(uint32_t bits);
ARJEXPORT int32_t ARJAPI arOptionsAreOn(uint32_t mask);

/* The archive status: the low 16 bits. */
ARJEXPORT uint32_t ARJAPI GetArchiveStatus(void);
ARJEXPORT uint32_t ARJAPI SetArchiveStatus(uint32_t value);

/* Stores a password (at most 263 characters are kept; longer keys are cut).
 * Returns 0 for an empty key, else the stored length plus one.  The engine
 * writes no garbled entries and refuses to extract them. */
ARJEXPORT int32_t ARJAPI SetCryptKey(const char *key);

/* Damage protection is not supported: all three set StatusNotSupported. */
ARJEXPORT void ARJAPI AddDamageProtXionArc(void);
ARJEXPORT void ARJAPI BuildUnDamagedArc(void);
ARJEXPORT void ARJAPI StripDamageProtXionArc(void);

/* ---- Exports: option records and output directory ------------------------- */

ARJEXPORT void ARJAPI SetCompExtraFeatures(const CompExtraFeatures *record);
ARJEXPORT void ARJAPI SetDecompExtraFeatures(const DecompExtraFeatures *record);
/* The folder entries are extracted below (created when missing), the same
 * setting as DecompExtraFeatures.OutputDir; the later call wins.  Kept until
 * DoneArcFile. */
ARJEXPORT void ARJAPI SetOutputPath(const char *path);

/* ---- Exports: the archive session ------------------------------------------ */

/* Attach to an existing archive (also behind a self-extracting program). */
ARJEXPORT void ARJAPI InitArcFile(const char *path);
/* Prepare a new archive at a path that must not exist yet. */
ARJEXPORT void ARJAPI CreateArcFile(const char *path);
/* End the session and reset the engine. */
ARJEXPORT void ARJAPI DoneArcFile(void);

/* ---- Exports: file mask lists ----------------------------------------------- */

ARJEXPORT FileMaskList *ARJAPI InitFileMaskList(FileMaskList *list);
/* 1 on success, 0 when out of memory. */
ARJEXPORT int32_t ARJAPI AppendFileMask(const char *mask, FileMaskList *list);
ARJEXPORT void ARJAPI DoneFileMaskList(FileMaskList *list);

/* ---- Exports: listing and information ---------------------------------------- */

ARJEXPORT ArcFileList *ARJAPI InitArcFileList(ArcFileList *list);
/* Lists the entries the masks select; returns the compression ratio. */
ARJEXPORT int32_t ARJAPI BuildArcFileList(ArcFileList *list, const FileMaskList *masks);
ARJEXPORT void ARJAPI DoneArcFileList(ArcFileList *list);
/* The summary of the last list built, or of every entry when none stands;
 * EndMarkerMissing tells whether that walk found the end marker. */
ARJEXPORT void ARJAPI GetExtraInfoArc(ArchiveInfo *info);
/* Extension (damaged archives): the byte ranges the last list, summary, test
 * or extraction of the attached archive passed over.  Those walks go on past
 * damage: after a header that fails its checks (id, size, name, CRC-32)
 * they search on from the next byte for the next local header that holds
 * together (sound, its extended headers' CRC-32s right, and followed at its
 * data's end by another header, the end marker or the end of the file) and
 * go on from there; an archive whose start is lost (no sound main header) is
 * read from its first such header, and the bytes before it are a range too.
 * Returns the count of ranges (0 for a sound archive; at most 1024, the
 * last then growing to hold every further one) and, when index is below it,
 * fills the range's volume (0 the attached file, 1 the next volume of a set,
 * ...), offset in that volume and length; any pointer may be null.  The
 * ranges are those of the last walk; InitArcFile and DoneArcFile clear them. */
ARJEXPORT int32_t ARJAPI GetSkippedRangeArc(int32_t index, int32_t *volume, uint32_t *offset, uint32_t *length);
ARJEXPORT void ARJAPI GetMainCommentArc(ArcComment *comment);

/* ---- Exports: extraction and testing ------------------------------------------ */

/* Extracts the entries the masks select to the output directory.
 *
 * Names on extraction.  An entry's output path is its stored name below the
 * output directory, made a name the system can hold: on Windows the
 * characters < > : " | ? * and control characters become '_', trailing dots
 * and spaces go and device names (CON, NUL, COM1, ...) get a '_' in front;
 * on Linux every character stays (only '/' and the zero byte cannot be in
 * a name there; control characters are kept too).  On both, "." and ".."
 * components go, so nothing lands outside the output directory.
 *
 * Extension (names that collide): two entries of one run can come to the
 * same output path (the same stored name twice, or, on Windows, "x." and
 * "x", "a:b" and "a_b", names that differ in case).  A file entry whose
 * output path an earlier file of the same call wrote is never written over
 * it: it goes beside it as "NAME (2).EXT", or the first of "NAME (3).EXT",
 * "NAME (4).EXT", ... that no file of the run has and nothing on disk has
 * (EXT from the last dot of the name; "x" becomes "x (2)").  SetFileNameProc
 * is told the new path as the destination, and then the callback of
 * SetSetRenamedProc is called for the entry.  A file that was there before the call
 * still goes through OkToReplaceProc (or OverwriteAll) as before.  When no
 * such name fits in a path the run ends with StatusFileError.
 *
 * Damaged archives.  The run goes on past damaged headers (see
 * GetSkippedRangeArc) and extracts every selected entry that is whole; it
 * ends at the first entry that fails, as always (unless the callback of
 * SetEntryFailedProc lets it go on), and otherwise, when damage
 * was met or the end marker is missing, with StatusArchiveDamaged or
 * StatusArchiveTruncated after the last entry, never with 0.
 *
 * Output files.  Each file is written under a temporary name in its folder,
 * "HHHHHHHH.$XT" (eight hex digits from the CRC-32 of its name, or the next
 * numbers when those are taken), and renamed to its name once complete,
 * over the existing file when the host agreed to replace it; so a run
 * stopped at any point, even by the end of the process, leaves no part of a
 * file under the file's name, at most the temporary file.  The folders below
 * the output directory are opened one by one without following links, and
 * the file is made in the folder so opened (on Windows the folders are held
 * open, which keeps them from being moved or replaced), so a folder swapped
 * for a link during the run cannot redirect a file.  While written, the
 * temporary file carries a last-access time no archive stamp gives (an odd
 * second of 1980-01-01 with a fraction from its name), taken off once it is
 * in place; a later run that comes to the same temporary name removes such
 * a file when it has one name, is writable, and nothing holds it open for
 * writing (on Linux: nobody holds its lock and it belongs to the user), and
 * else leaves it and takes the next name.  A broken file kept with
 * KeepBrokenFiles is kept under its own name, as a finished one.
 *
 * Extension (output limit): see SetOutputLimitArc.
 *
 * Extension (threads): files of up to 4 MB are decoded ahead of their turn
 * on worker threads (as many as SetThreadCountArc sets; by default as many
 * as the processors, at most 8), into memory, and (by the Linux build)
 * written ahead under their temporary names ("HHHHHHHH.$XT", beside their
 * names, when the name is free; not with an output limit or with broken
 * files kept); every
 * callback comes on the calling thread, in list order, as when one thread
 * extracts the entries one after another, and a file goes under its own
 * name only at its turn, after its callbacks (see "Threads while testing
 * and extracting" in the host guide).  A host looking into the output
 * folders during a callback may see temporary files of later entries and
 * the folders made for them; a run that ends early removes those it did
 * not reach.  At most 32 MB of decoded data is held ahead (more only for
 * the file the calling thread waits for), plus about 300 KB per worker, and
 * at most 8 files per worker are written ahead.  The output goes out in writes of
 * up to eight windows (212,992 bytes); the progress reports still come one
 * per window with the same values. */
ARJEXPORT void ARJAPI ExtractFileMaskListArc(const FileMaskList *masks);
/* Extension: the most bytes one ExtractFileMaskListArc call may write into
 * files, as two 32-bit halves of a 64-bit count (low first); 0 and 0, the
 * default, for no limit.  An entry whose original size would take the
 * bytes written past the limit, or that writes past it, ends the run with
 * StatusOutputLimit; its file is not left behind, and the files before it
 * stay.  Testing writes nothing and is not limited.  Kept for the life of
 * the loaded library, whatever sessions begin and end.  The status is left
 * alone. */
ARJEXPORT void ARJAPI SetOutputLimitArc(uint32_t lowBytes, uint32_t highBytes);
/* Decodes every entry and checks its CRC-32, writing nothing.  Runs only
 * while the status is 0.  An archive whose entries all pass but which ends
 * without its end-of-archive marker fails with StatusArchiveTruncated, or
 * with StatusArchiveDamaged when a header failed its checks.  Extension:
 * entries of up to 4 MB are decoded ahead on worker threads, as for
 * ExtractFileMaskListArc; testing holds no decoded data, only about 300 KB
 * and 64 KB per worker. */
ARJEXPORT void ARJAPI TestArc(void);

/* ---- Exports: deleting and comments ------------------------------------------
 * Each writes the archive anew into a temporary file beside it (up to 8 digits
 * and ".$TQ") and renames it over the archive in one step, so that the
 * archive's name always holds the old archive or the new one; on every
 * failure the archive is left as it was and the temporary file is deleted.
 * An archive that is cut or damaged is never rewritten: these and updating
 * (CompressFileMaskListArc on an existing archive, CreateDirectoryArc) fail
 * with StatusArchiveTruncated or StatusArchiveDamaged, writing nothing. */

/* Removes every entry the masks select (an empty list selects every entry;
 * two entries of one name go together).  Returns the archive status. */
ARJEXPORT int32_t ARJAPI DeleteFileMaskListArc(const FileMaskList *masks);
/* Replaces the archive comment by Text (Length bytes, or up to its first zero
 * byte; at most 2,048), or removes it when Length is 0.  A negative Length, a
 * null Text with a Length above 0, a Length above 2,048 or a comment the main
 * header cannot take: StatusCommentTooLong.  A Text whose first byte is zero
 * with a Length above 0 is the empty comment: the archive is rewritten
 * without one (status 0 when that succeeds, also when it had none).  A call
 * that is refused or fails changes nothing: GetMainCommentArc and the
 * summary's comment flag keep describing the archive as it stands. */
ARJEXPORT void ARJAPI SetMainCommentArc(const ArcComment *comment);
/* Gives every entry the masks select the comment, or removes their comments
 * when Length is 0 or Text is null.  Other entries keep theirs as stored.  A
 * negative Length, one above 2,048, or a comment some selected header cannot
 * take: StatusCommentTooLong, with nothing written.  Runs only while the
 * status is 0. */
ARJEXPORT void ARJAPI SetFileCommentsArc(const FileMaskList *masks, const ArcComment *comment);

/* ---- Exports: adding ------------------------------------------------------------ */

/* Adds the paths of list (one node per file or directory; nothing is
 * expanded) to the archive: a new one after CreateArcFile, else an update
 * through a temporary file.  A listed path that is the archive itself (the
 * same file, however spelled or through a link) is passed over: the
 * archive is never added to itself.  Does nothing while the status is
 * non-zero.
 * Returns the status.  Files of up to 4 MB are compressed ahead on worker
 * threads (as many as SetThreadCountArc sets; by default as many as the
 * processors, at most 8; the engine reads no environment variable); the
 * archive and every callback, on the calling thread and in list order, are
 * those of adding one file after another.  A file read ahead is taken at its
 * turn only when nothing the host could have done since has changed it:
 * while a callback of adding is registered (SetFileNameProc,
 * SetProgressProc, SkipFileProc), the file must still be the same file with
 * the same size, modification time and, where the system keeps one, change
 * time; one changed within seconds before the read, where the times cannot
 * tell a later rewrite of the same size, is read once more and compared.
 * Otherwise it is read and compressed again at its turn, so that the archive
 * holds what one thread would have read there.
 * Extension: a file that changes while it is read (its length or last-write
 * time moves, or the bytes read differ from its length) is reported through
 * SetWarningProc and ends the call with StatusSourceChanged, the archive
 * written, its entry holding exactly the bytes read.  Only regular files and
 * folders are opened: a FIFO, a device or a socket is skipped as a missing
 * path is (SkipFileProc, else StatusFileError).  The archive's writer lock is
 * held throughout (StatusArchiveInUse), and a new archive is written under a
 * temporary name and renamed into place (see "One writer at a time"). */
ARJEXPORT uint32_t ARJAPI CompressFileMaskListArc(const FileMaskList *list);
/* Appends a directory entry (no directory on disk needed).  Returns 0 when
 * the name is refused, else the status. */
ARJEXPORT int32_t ARJAPI CreateDirectoryArc(const char *name);

/* ---- Exports: self-extracting programs ---------------------------------------- */

/* Turns the archive attached with InitArcFile into the self-extracting
 * program exePath, with the stub the sibling library VkVod40.vkl (loaded from
 * the engine's own folder) writes for options.  options->VolumeSize 0 gives
 * one file; otherwise the result is split into volumes of that many bytes
 * by the library's ResizeFile, whose answer becomes the status (VkVod40.vkl
 * refuses a size below the stub file's size plus 1,024 bytes, when the
 * program does not fit one volume whole, with StatusVolumeTooSmall).  The archive is copied whole behind the stub, so a
 * cut or damaged one is refused with StatusArchiveTruncated or
 * StatusArchiveDamaged before the library is loaded.  The attached archive
 * is left unchanged; afterwards the host attaches an archive again with
 * InitArcFile.  Statuses: StatusNotFound when the library cannot be loaded,
 * StatusLibraryIncomplete when a function of it is missing, StatusFileError
 * when exePath is the attached archive (the same file, however spelled or
 * through a link; names are not compared as text, so on Linux another case
 * is another file), when the stub is refused or a file cannot be opened,
 * read or renamed,
 * StatusStubRefused for any other answer of the stub writer,
 * StatusVolumeTooSmall, StatusArchiveTruncated, StatusArchiveDamaged,
 * StatusWriteShort, StatusNoMemory, StatusNoTempPath, or the volume writer's
 * own answer.  The return value carries no meaning. */
ARJEXPORT int32_t ARJAPI CreateExeArc(const char *exePath, const SfxOptions *options);

/* ---- Function-pointer types, for hosts that load the library at run time ---
 * Extension: PFN_<export> is the type of a pointer to that export, for a host
 * that loads VkRov40.dll with LoadLibrary/GetProcAddress or libVkRov40.so.1
 * with dlopen/dlsym instead of linking it:
 *     PFN_InitArcFile initArcFile = (PFN_InitArcFile)dlsym(library, "InitArcFile");
 * Each export's name in the library is the plain name, without decoration. */
typedef void (ARJAPI *PFN_SetChapterArc)(int32_t chapter, int32_t listLabels);
typedef int32_t (ARJAPI *PFN_SetThreadCountArc)(int32_t threads);
typedef int32_t (ARJAPI *PFN_SetSegmentedModeArc)(int32_t on);
typedef int32_t (ARJAPI *PFN_SetCodePagesArc)(int32_t oemPage, int32_t ansiPage);
typedef void *(ARJAPI *PFN_SetSetSignalProc)(void *user, SetSignalProcFn proc);
typedef void *(ARJAPI *PFN_SetSetWarningProc)(void *user, SetWarningProcFn proc);
typedef void *(ARJAPI *PFN_SetSetRenamedProc)(void *user, SetRenamedProcFn proc);
typedef void *(ARJAPI *PFN_SetEntryFailedProc)(void *user, EntryFailedProcFn proc);
typedef void (ARJAPI *PFN_SetOutputLimitArc)(uint32_t lowBytes, uint32_t highBytes);
typedef void *(ARJAPI *PFN_SetGetNextDiskProc)(void *user, GetNextDiskProcFn proc);
typedef void *(ARJAPI *PFN_SetSetSfxProgressProc)(void *user, SetSfxProgressProcFn proc);
typedef void *(ARJAPI *PFN_SetSetFileNameProc)(void *user, SetFileNameProcFn proc);
typedef void *(ARJAPI *PFN_SetSkipFileProc)(void *user, SkipFileProcFn proc);
typedef void *(ARJAPI *PFN_SetSetCryptKeyProc)(void *user, SetCryptKeyProcFn proc);
typedef void *(ARJAPI *PFN_SetSetProgressProc)(void *user, SetProgressProcFn proc);
typedef void *(ARJAPI *PFN_SetOkToReplaceProc)(void *user, OkToReplaceProcFn proc);
typedef int32_t (ARJAPI *PFN_arOptionsOn)(uint32_t bits);
typedef int32_t (ARJAPI *PFN_arOptionsOff)(uint32_t bits);
typedef int32_t (ARJAPI *PFN_arOptionsAreOn)(uint32_t mask);
typedef uint32_t (ARJAPI *PFN_GetArchiveStatus)(void);
typedef uint32_t (ARJAPI *PFN_SetArchiveStatus)(uint32_t value);
typedef int32_t (ARJAPI *PFN_SetCryptKey)(const char *key);
typedef void (ARJAPI *PFN_AddDamageProtXionArc)(void);
typedef void (ARJAPI *PFN_BuildUnDamagedArc)(void);
typedef void (ARJAPI *PFN_StripDamageProtXionArc)(void);
typedef void (ARJAPI *PFN_SetCompExtraFeatures)(const CompExtraFeatures *record);
typedef void (ARJAPI *PFN_SetDecompExtraFeatures)(const DecompExtraFeatures *record);
typedef void (ARJAPI *PFN_SetOutputPath)(const char *path);
typedef void (ARJAPI *PFN_InitArcFile)(const char *path);
typedef void (ARJAPI *PFN_CreateArcFile)(const char *path);
typedef void (ARJAPI *PFN_DoneArcFile)(void);
typedef FileMaskList *(ARJAPI *PFN_InitFileMaskList)(FileMaskList *list);
typedef int32_t (ARJAPI *PFN_AppendFileMask)(const char *mask, FileMaskList *list);
typedef void (ARJAPI *PFN_DoneFileMaskList)(FileMaskList *list);
typedef ArcFileList *(ARJAPI *PFN_InitArcFileList)(ArcFileList *list);
typedef int32_t (ARJAPI *PFN_BuildArcFileList)(ArcFileList *list, const FileMaskList *masks);
typedef void (ARJAPI *PFN_DoneArcFileList)(ArcFileList *list);
typedef void (ARJAPI *PFN_GetExtraInfoArc)(ArchiveInfo *info);
typedef int32_t (ARJAPI *PFN_GetSkippedRangeArc)(int32_t index, int32_t *volume, uint32_t *offset, uint32_t *length);
typedef void (ARJAPI *PFN_GetMainCommentArc)(ArcComment *comment);
typedef void (ARJAPI *PFN_ExtractFileMaskListArc)(const FileMaskList *masks);
typedef void (ARJAPI *PFN_TestArc)(void);
typedef int32_t (ARJAPI *PFN_DeleteFileMaskListArc)(const FileMaskList *masks);
typedef void (ARJAPI *PFN_SetMainCommentArc)(const ArcComment *comment);
typedef void (ARJAPI *PFN_SetFileCommentsArc)(const FileMaskList *masks, const ArcComment *comment);
typedef uint32_t (ARJAPI *PFN_CompressFileMaskListArc)(const FileMaskList *list);
typedef int32_t (ARJAPI *PFN_CreateDirectoryArc)(const char *name);
typedef int32_t (ARJAPI *PFN_CreateExeArc)(const char *exePath, const SfxOptions *options);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout checks on 32-bit targets ---------------------------------------- */
/* Compiled in every C++ host and in C hosts from C11 on (static assertions
 * came with C11; an older C compiler skips the checks). */
#if (defined(_WIN32) || defined(__i386__)) && !defined(_WIN64) && \
    (defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L))
#ifdef __cplusplus
#include <cstddef>
#define ARJ_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#include <stddef.h>
#define ARJ_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif
#define ARJ_SIZE(type, size) ARJ_STATIC_ASSERT(sizeof(type) == size, #type " size")
#define ARJ_LAYOUT(type, field, offset) ARJ_STATIC_ASSERT(offsetof(type, field) == offset, #type "." #field)
ARJ_SIZE(SfxOptions, 2332);
ARJ_SIZE(CompExtraFeatures, 3788);
ARJ_SIZE(DecompExtraFeatures, 1420);
ARJ_SIZE(FindDataRecord, 320);
ARJ_LAYOUT(SfxOptions, VolumeSize, 8);
ARJ_LAYOUT(CompExtraFeatures, Switch8, 8);
ARJ_LAYOUT(CompExtraFeatures, Switch16, 16);
ARJ_LAYOUT(CompExtraFeatures, Switch20, 20);
ARJ_LAYOUT(CompExtraFeatures, CompressionMethod, 24);
ARJ_LAYOUT(CompExtraFeatures, Switch28, 28);
ARJ_LAYOUT(CompExtraFeatures, Switch40, 40);
ARJ_LAYOUT(CompExtraFeatures, Switch44, 44);
ARJ_LAYOUT(CompExtraFeatures, GarbleFiles, 52);
ARJ_LAYOUT(CompExtraFeatures, PathMode, 60);
ARJ_LAYOUT(CompExtraFeatures, Password, 80);
ARJ_LAYOUT(CompExtraFeatures, StoredText624, 624);
ARJ_LAYOUT(CompExtraFeatures, BasePath, 896);
ARJ_LAYOUT(CompExtraFeatures, SourceBaseDir, 1168);
ARJ_LAYOUT(CompExtraFeatures, MakeSelfExtracting, 1440);
ARJ_LAYOUT(CompExtraFeatures, Stored1444, 1444);
ARJ_LAYOUT(CompExtraFeatures, Sfx, 1448);
ARJ_LAYOUT(CompExtraFeatures, Stored3780, 3780);
ARJ_LAYOUT(CompExtraFeatures, Stored3784, 3784);
ARJ_LAYOUT(DecompExtraFeatures, PathMode, 4);
ARJ_LAYOUT(DecompExtraFeatures, BasePath, 832);
ARJ_LAYOUT(DecompExtraFeatures, OutputDir, 1104);
ARJ_LAYOUT(DecompExtraFeatures, ClearArchiveBit, 1376);
ARJ_LAYOUT(DecompExtraFeatures, OverwriteAll, 1380);
ARJ_LAYOUT(FindDataRecord, LastWriteTime, 20);
ARJ_LAYOUT(FindDataRecord, FileSizeHigh, 28);
ARJ_LAYOUT(FindDataRecord, FileSizeLow, 32);
ARJ_LAYOUT(FindDataRecord, FileName, 44);
ARJ_LAYOUT(FindDataRecord, AlternateFileName, 304);
ARJ_SIZE(MaskNode, 520);
ARJ_SIZE(FileMaskList, 8);
ARJ_SIZE(ArcFileItem, 488);
ARJ_SIZE(ArcFileList, 12);
ARJ_SIZE(ArchiveInfo, 384);
ARJ_SIZE(ArcComment, 28);
ARJ_LAYOUT(MaskNode, MaskExt, 260);
ARJ_LAYOUT(MaskNode, Next, 516);
ARJ_LAYOUT(ArcFileItem, NameLength, 276);
ARJ_LAYOUT(ArcFileItem, CompressedSize, 280);
ARJ_LAYOUT(ArcFileItem, OriginalSize, 288);
ARJ_LAYOUT(ArcFileItem, DosStamp, 296);
ARJ_LAYOUT(ArcFileItem, Attributes, 300);
ARJ_LAYOUT(ArcFileItem, MinVersion, 304);
ARJ_LAYOUT(ArcFileItem, FileCrc, 308);
ARJ_LAYOUT(ArcFileItem, HostOs, 312);
ARJ_LAYOUT(ArcFileItem, Method, 316);
ARJ_LAYOUT(ArcFileItem, CommentLength, 320);
ARJ_LAYOUT(ArcFileItem, Comment, 324);
ARJ_LAYOUT(ArcFileItem, Garbled, 328);
ARJ_LAYOUT(ArcFileItem, Valid, 332);
ARJ_LAYOUT(ArcFileItem, HeaderPos, 340);
ARJ_LAYOUT(ArcFileItem, Flags, 348);
ARJ_LAYOUT(ArcFileItem, FirstChapter, 352);
ARJ_LAYOUT(ArcFileItem, Pieces, 355);
ARJ_LAYOUT(ArcFileItem, FirstVolume, 356);
ARJ_LAYOUT(ArcFileItem, LastVolume, 358);
ARJ_LAYOUT(ArcFileItem, HeaderLength, 368);
ARJ_LAYOUT(ArcFileItem, HostMethod, 440);
ARJ_LAYOUT(ArchiveInfo, InfoConstant, 12);
ARJ_LAYOUT(ArchiveInfo, CommentFlags, 16);
ARJ_LAYOUT(ArchiveInfo, AnyGarbled, 24);
ARJ_LAYOUT(ArchiveInfo, LastHostOs, 32);
ARJ_LAYOUT(ArchiveInfo, FileCount, 36);
ARJ_LAYOUT(ArchiveInfo, TotalCompressed, 40);
ARJ_LAYOUT(ArchiveInfo, TotalOriginal, 48);
ARJ_LAYOUT(ArchiveInfo, VolumeCount, 64);
ARJ_LAYOUT(ArchiveInfo, PartialFiles, 72);
ARJ_LAYOUT(ArchiveInfo, Ratio, 56);
ARJ_LAYOUT(ArchiveInfo, EndMarkerMissing, 60);
ARJ_LAYOUT(ArcComment, Length, 4);
ARJ_LAYOUT(ArcComment, Reserved12, 12);
#undef ARJ_LAYOUT
#undef ARJ_SIZE
#undef ARJ_STATIC_ASSERT
#endif

#endif /* ARJENGINE_H */
