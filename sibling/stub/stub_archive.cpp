// Walking the archive behind the stub.  Headers are read through the volume
// stream and checked by the engine's header reader (the stub has no engine
// session), so the stub takes a header as the engine's scan does; the
// entries' data go to the engine's decoder object, bound to the volume
// stream and the output file, and every stored name goes through the
// engine's output-path rule, so an entry lands below the target folder
// whatever the archive holds.
//
// A failing entry is reported and the walk goes on with the next one (its
// header says where that lies); only the end of the archive, a damaged
// header or the user stops the walk.
#include "stub_archive.h"

#include <cstring>

#include "arjengine.h"
#include "decode/decoder.h"
#include "decode/fastest_decoder.h"
#include "decode/huffman_decoder.h"
#include "extract/output_path.h"
#include "format/arj_format.h"
#include "format/directory_rule.h"
#include "format/header_reader.h"
#include "platform/crc32.h"
#include "platform/dos_time.h"
#include "platform/paths.h"
#include "stub_stream.h"
#include "stub_system.h"
#include "stub_text.h"

namespace arj {
namespace {

constexpr size_t OutPathSize = 1024;
constexpr int32_t StoredChunk = 32768;

// One header as read: its bytes from the id on, its name and comment (both
// zero-terminated) and where the data that follow it begin.
struct Header {
    uint8_t Bytes[HeaderBufferSize];
    uint32_t DataPos;
    const char* Name;
    const char* Comment;
};

Header Current;
SysOutput Output;
uint8_t StoredBuffer[StoredChunk];
Decoder StubDecoder;

enum class HeaderRead { Entry, End, Damaged };

// A size of the extended-header chain at offset from the header whose
// position context holds, read through the stream.
bool ReadChainSize(void* context, uint32_t offset, uint8_t* size) {
    return StreamReadAt(*static_cast<const uint32_t*>(context) + offset, size, 2);
}

// Reads the header at pos (below 2 GiB) with the engine's header reader and
// takes it as the engine does.  The end marker is End.  An entry's header
// (main false) is an Entry when it is a header candidate whose name ends
// inside its basic header: what CheckEntryHeader calls sound; a damaged or
// cut one ends the run as damage.  The main header (main true) is a header
// candidate whose file type says so; its comment is shown when its name and
// comment can be viewed, and its name is not used.  The fixed fields lie in
// Bytes at their offsets: a basic header shorter than them lends them the
// bytes behind it, and those the stream does not have read as zeros, as in
// the engine's scan.  Damaged too when the header would reach past 2 GiB,
// or the user stopped at a missing volume while its chain was read.
HeaderRead ReadHeader(uint32_t pos, Header* h, bool main) {
    uint8_t* b = h->Bytes;
    std::memset(b, 0, HeaderFieldsEnd);
    StreamSeek(pos);
    int32_t got = StreamRead(b, 4);
    const int32_t basic = GetU16(b + hdr::BasicSize);
    // A failed read (-1) leaves too few bytes for a candidate.
    if (got == 4 && basic >= 1 && basic <= MaxBasicSize)
        got += StreamRead(b + 4, basic + 4 > HeaderFieldsEnd - 4 ? basic + 4 : HeaderFieldsEnd - 4);
    if (got == 4 && GetU16(b) == (HeaderIdHigh << 8 | HeaderIdLow) && basic == 0) return HeaderRead::End;
    if (!IsHeaderCandidate(b, got) || (main && !IsMainHeader(b))) return HeaderRead::Damaged;
    HeaderView view;
    h->Comment = "";
    if (ViewHeader(b, got, &view)) {
        h->Name = view.Name;
        h->Comment = view.Comment;
        // A main header's comment without its zero ends with the basic
        // header: its CRC has been checked, so a zero may stand there.  (An
        // entry's comment is not shown, and its fields stay as read.)
        if (main) b[view.Comment + view.CommentLength - reinterpret_cast<const char*>(b)] = 0;
    } else if (!main) {
        return HeaderRead::Damaged;
    }
    const int32_t length = WalkHeaderLength(basic, 0x7FFFFFFF - static_cast<int32_t>(pos), ReadChainSize, &pos);
    if (length < 0 || StreamStopped()) return HeaderRead::Damaged;
    h->DataPos = pos + static_cast<uint32_t>(length);
    return HeaderRead::Entry;
}

void PrintComment(const char* comment) {
    if (comment[0] == 0) return;
    SysPrint(comment);
    const size_t length = std::strlen(comment);
    if (comment[length - 1] != '\n') SysPrint("\n");
    SysPrint("\n");
}

// The entry's name as shown and as the output path gets it: separators of
// the target.
void NativeSeparators(char* path) {
    for (char* p = path; *p != 0; ++p)
        if (*p == '\\' || *p == '/') *p = SysSeparator;
}

// Creates every missing folder of path up to its last separator (the
// whole path too when it ends in one).
bool MakeFolders(const char* path) {
    char folder[OutPathSize];
    for (size_t i = 0; path[i] != 0 && i + 1 < sizeof folder; ++i) {
        folder[i] = path[i];
        if (path[i] == SysSeparator && i > 0 && path[i - 1] != ':' && path[i - 1] != SysSeparator) {
            folder[i] = 0;
            if (SysKindOf(folder) != SysIsDirectory && !SysMakeDirectory(folder)) return false;
            folder[i] = path[i];
        }
    }
    return true;
}

// Asks whether an existing file is replaced.  1 yes, 0 no, -1 stop.
int AskReplace(const char* path, bool* all) {
    for (;;) {
        SysPrint(path);
        SysPrint(" exists. Replace it? [y]es, [n]o, [a]ll, [q]uit: ");
        char line[16];
        const int32_t length = SysReadLine(line, sizeof line);
        if (length < 0) {
            SysPrint("\n");
            return -1;
        }
        switch (line[0]) {
            case 'y': case 'Y': return 1;
            case 'n': case 'N': return 0;
            case 'a': case 'A': *all = true; return 1;
            case 'q': case 'Q': return -1;
            default: break;
        }
    }
}

int32_t ReadFromStream(void*, uint8_t* data, int32_t size) { return StreamRead(data, size); }

int32_t WriteToSysFile(void* context, const uint8_t* data, int32_t size) {
    return SysWrite(reinterpret_cast<SysFile>(context), data, size);
}

// Runs the entry's data, at the stream's position, through its method into
// out (nowhere when it is NoSysFile); returns the status, and the CRC in t
// tells the rest.  The stub prints one line per file, so nobody is told of
// progress.
uint32_t DecodeEntry(TransferState& t, uint8_t method, SysFile out) {
    const DecodeOutput output = out == NoSysFile ? NoDecodeOutput()
                                                 : OutputTo(ByteSink{WriteToSysFile, reinterpret_cast<void*>(out)});
    const ByteSource input = {ReadFromStream, nullptr};
    const DecodeObserver nobody = {nullptr, nullptr};
    switch (method) {
        case 0: {
            uint32_t remaining = static_cast<uint32_t>(t.OriginalSize);
            while (remaining > 0) {
                const int32_t wanted = remaining < static_cast<uint32_t>(StoredChunk) ? static_cast<int32_t>(remaining) : StoredChunk;
                const int32_t got = StreamRead(StoredBuffer, wanted);
                if (got <= 0) return got < 0 ? StatusFileError : StatusBadTable;
                t.Crc = UpdateCrc32(t.Crc, StoredBuffer, static_cast<size_t>(got));
                if (output.Write && SysWrite(out, StoredBuffer, got) != got) return StatusWriteShort;
                remaining -= static_cast<uint32_t>(got);
            }
            return StatusOk;
        }
        case 1:
        case 2:
        case 3: return DecodeHuffmanEntry(StubDecoder, t, input, output, nobody);
        case 4: return DecodeFastestEntry(StubDecoder, t, input, output, nobody);
        default: return StatusNotSupported;
    }
}

const char* FailureText(uint32_t status) {
    switch (status) {
        case StatusCrcError: return "CRC error";
        case StatusBadTable: return "damaged data";
        case StatusWriteShort: return "the disk is full";
        case StatusNotSupported: return "unknown method";
        case StatusGarbled: return "encrypted (not supported)";
        default: return "read or write error";
    }
}

struct EntryFacts {
    uint8_t Method;
    bool Directory;
    uint32_t Stamp;       // local-time MS-DOS stamp
    bool HasUnixTime;     // a UNIX host's header: UnixTime is what it stores
    uint32_t UnixTime;
    uint32_t Attributes;  // DOS attributes
    uint32_t Compressed;
    uint32_t Original;
    uint32_t Crc;
    bool Garbled;
};

EntryFacts FactsOf(const Header& h) {
    const HeaderFields fields = ReadHeaderFields(h.Bytes);
    EntryFacts f;
    f.Method = fields.Method;
    // UNIX hosts store a POSIX time and permission bits.
    // The file gets the POSIX time to the second; listings show the stamp.
    f.HasUnixTime = fields.HostSystem == HostUnix;
    f.UnixTime = fields.Stamp;
    f.Stamp = f.HasUnixTime ? SysDosStampOfUnixTime(fields.Stamp) : fields.Stamp;
    f.Attributes = HeaderAttributes(fields.HostSystem, fields.FileType, fields.AccessMode);
    f.Compressed = fields.CompressedSize;
    f.Original = fields.OriginalSize;
    f.Crc = fields.FileCrc;
    f.Garbled = (fields.Flags & FlagGarbled) != 0;
    f.Directory = IsDirectoryHeader(fields.FileType, f.Attributes);
    return f;
}

void ListEntry(const Header& h, const EntryFacts& f) {
    char number[32];
    SysPrint(PaddedNumberText(f.Original, 11, number));
    SysPrint(PaddedNumberText(f.Compressed, 11, number));
    SysPrint("  ");
    CivilTime c;
    if (DosStampToCivil(f.Stamp, &c)) {
        char when[24];
        char part[24];
        when[0] = 0;
        NumberText(static_cast<uint64_t>(c.Year), part);
        AppendText(when, part, sizeof when);
        const int fields[5] = {c.Month, c.Day, c.Hour, c.Minute, c.Second};
        const char* separators = "-- ::";
        for (int i = 0; i < 5; ++i) {
            const char text[4] = {separators[i], static_cast<char>('0' + fields[i] / 10),
                                  static_cast<char>('0' + fields[i] % 10), 0};
            AppendText(when, text, sizeof when);
        }
        SysPrint(when);
    } else {
        SysPrint("                   ");
    }
    SysPrint("  ");
    char name[PathBufferSize];
    SysNameFromArchive(h.Name, f.HasUnixTime, name, sizeof name);
    NativeSeparators(name);
    char shown[OutPathSize];
    if (!SysNativeName(name, f.HasUnixTime, shown, sizeof shown)) CopyText(shown, name, sizeof shown);
    SysPrint(shown);
    SysPrint(f.Directory && shown[0] != 0 && shown[std::strlen(shown) - 1] != SysSeparator ? "/\n" : "\n");
}

// Tests or extracts one entry; false when the user stops the run.
bool HandleEntry(const Header& h, const EntryFacts& f, const StubRun& run, bool* all, bool* failed) {
    const bool testing = run.Action == StubAction::Test;
    // The engine's rule: the full stored path, made safe, below the folder.
    // The stored name as the engine reads it (the program's code page).
    char name[PathBufferSize];
    SysNameFromArchive(h.Name, f.HasUnixTime, name, sizeof name);
    char ruled[PathBufferSize];
    BuildOutputPath(name, "", "", 2, ruled);
    char relative[OutPathSize];
    relative[0] = 0;
    char path[OutPathSize];
    path[0] = 0;
    if (ruled[0] != 0) {
        NativeSeparators(ruled);
        if (SysNativeName(ruled, f.HasUnixTime, relative, sizeof relative)) JoinPath(run.Folder, relative, path, sizeof path);
    }
    SysPrint(testing ? "Testing    " : "Extracting ");
    SysPrint(relative[0] != 0 ? relative : h.Name);
    if (path[0] == 0) {
        SysPrint("  cannot be given a name here\n");
        *failed = true;
        return true;
    }
    // Refused where the engine refuses: the entry fails and the run goes on.
    bool holding = false;  // Output holds folders
    const auto fail = [&](const char* why) {
        if (holding) SysCloseOutput(&Output);
        SysPrint("  ");
        SysPrint(why);
        SysPrint("\n");
        *failed = true;
        return true;
    };
    if (f.Garbled && !f.Directory) return fail(FailureText(StatusGarbled));
    if (!testing) {
        holding = true;
        const SysOutcome opened = SysOpenOutput(run.Folder, relative, f.Directory, &Output);
        if (opened == SysLinkInPath) return fail("a link lies in its path: not extracted");
        if (opened != SysDone) return fail(f.Directory ? "the folder cannot be made" : "the file cannot be created");
    }
    if (f.Directory) {
        if (!testing) {
            SysSetOutputFolderAttributes(&Output, f.Attributes & ~AttrDirectory);
            SysCloseOutput(&Output);
        }
        SysPrint("  OK\n");
        return true;
    }

    SysFile out = NoSysFile;
    bool replacing = false;
    if (!testing) {
        const SysNameKind kind = SysKindOfOutput(&Output);
        if (kind == SysNameLink) return fail("a link lies in its path: not extracted");
        if (kind == SysNameFolder) return fail("a folder of that name exists");
        if (kind == SysNameFile) {
            if (!run.ReplaceAll && !*all) {
                SysPrint("\n");
                const int answer = AskReplace(path, all);
                if (answer <= 0) SysCloseOutput(&Output);
                if (answer < 0) return false;
                if (answer == 0) {
                    SysPrint("  skipped\n");
                    return true;
                }
            }
            replacing = true;
        }
        if ((out = SysCreateOutput(&Output)) == NoSysFile) return fail("the file cannot be created");
    }

    TransferState t;
    std::memset(&t, 0, sizeof t);
    t.Crc = 0xFFFFFFFFu;
    t.OriginalSize = static_cast<int32_t>(f.Original);
    t.PackedLeft = static_cast<int32_t>(f.Compressed);
    StreamSeek(h.DataPos);
    uint32_t status = DecodeEntry(t, f.Method, testing ? NoSysFile : out);
    if (status == StatusOk && ~t.Crc != f.Crc) status = StatusCrcError;
    if (out != NoSysFile) {
        // Written under its temporary name; the entry's name is given only
        // to a complete file, so a failing entry leaves nothing behind.
        if (status == StatusOk) {
            if (f.HasUnixTime)
                SysSetUnixTime(out, f.UnixTime);
            else
                SysSetDosStamp(out, f.Stamp);
            if (!SysPlaceOutput(&Output, out, f.Attributes, replacing)) status = StatusFileError;
        } else {
            SysDiscardOutput(&Output, out);
        }
        SysCloseOutput(&Output);
    }
    if (status != StatusOk) {
        SysPrint("  ");
        SysPrint(FailureText(status));
        SysPrint("\n");
        *failed = true;
        return !StreamStopped();
    }
    SysPrint("  OK\n");
    return true;
}

}  // namespace

bool FindArchive(uint32_t searchFrom, uint32_t* archiveStart) {
    uint32_t limit = static_cast<uint32_t>(HeaderSearchWindow);
    if (limit < searchFrom + static_cast<uint32_t>(HeaderBufferSize)) limit = searchFrom + HeaderBufferSize;
    static uint8_t window[4096];
    for (uint32_t base = searchFrom; base < limit; base += sizeof window - 1) {
        StreamSeek(base);
        const int32_t got = StreamRead(window, sizeof window);
        if (got < 2) return false;
        for (int32_t i = 0; i + 1 < got; ++i) {
            if (window[i] != HeaderIdLow || window[i + 1] != HeaderIdHigh || base + i >= limit) continue;
            if (ReadHeader(base + static_cast<uint32_t>(i), &Current, true) == HeaderRead::Entry) {
                *archiveStart = base + static_cast<uint32_t>(i);
                return true;
            }
        }
    }
    return false;
}

RunResult RunArchive(uint32_t archiveStart, const StubRun& run) {
    if (ReadHeader(archiveStart, &Current, true) != HeaderRead::Entry) return RunResult::NoArchive;
    PrintComment(Current.Comment);
    uint32_t pos = Current.DataPos;
    if (run.Action == StubAction::List) SysPrint("   Original     Packed  Modified             Name\n");
    if (run.Action == StubAction::Extract && run.Folder[0] != 0) {
        char folder[OutPathSize];
        JoinPath(run.Folder, "", folder, sizeof folder);
        if (!MakeFolders(folder)) {
            SysPrintError("The folder ");
            SysPrintError(run.Folder);
            SysPrintError(" cannot be made.\n");
            return RunResult::EntryFailed;
        }
    }
    bool all = false;
    bool failed = false;
    uint32_t files = 0;
    uint64_t bytes = 0;
    for (;;) {
        const HeaderRead read = ReadHeader(pos, &Current, false);
        if (read == HeaderRead::End) break;
        if (read == HeaderRead::Damaged) {
            if (StreamStopped()) return RunResult::Stopped;
            SysPrintError("The archive is damaged: a header cannot be read.\n");
            return RunResult::NoArchive;
        }
        const EntryFacts facts = FactsOf(Current);
        const uint64_t next = static_cast<uint64_t>(Current.DataPos) + facts.Compressed;
        if (next > 0x7FFFFFFF) {
            SysPrintError("The archive is damaged: an entry lies beyond its end.\n");
            return RunResult::NoArchive;
        }
        if (run.Action == StubAction::List) {
            ListEntry(Current, facts);
        } else if (!HandleEntry(Current, facts, run, &all, &failed)) {
            return RunResult::Stopped;
        }
        if (!facts.Directory) {
            ++files;
            bytes += facts.Original;
        }
        pos = static_cast<uint32_t>(next);
    }
    char number[24];
    SysPrint(NumberText(files, number));
    SysPrint(files == 1 ? " file, " : " files, ");
    SysPrint(NumberText(bytes, number));
    SysPrint(" bytes\n");
    return failed ? RunResult::EntryFailed : RunResult::Done;
}

}  // namespace arj
