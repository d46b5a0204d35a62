// Builds an archive from fuzzed fields and runs every reading and rewriting
// export on it.  Mutating whole archives mostly breaks a header CRC or a size
// first, so the reading targets rarely get past the scan; here the frame is
// always right (ids, basic sizes, header and extended-header CRCs) unless the
// input asks to break one field of it, and the input decides what is inside:
// names, flags, methods, file types, attributes, host bytes, comments,
// stamps, sizes and CRCs, and each entry's data.
//
// Input: read front to back as fields; an input that runs out reads zeros,
// which still give a valid one-entry archive.
//   control (1): bit 0 password set, bit 1 a prefix before the main header,
//     bit 2 no end marker, bit 3 bytes behind it, bits 4-5 extraction path
//     mode, bit 6 replace through the host's callback instead of
//     OverwriteAll, bit 7 keep broken files
//   rewrites (1): bit 0 delete, bit 1 archive comment, bit 2 entry
//     comments, bit 3 add a file, bits 4-5 the mask they use
//   main header: host, flags, extra first-header bytes, name, comment
//   entry count (1): 1-4
//   per entry: header fields, then its data: raw input bytes, or a stream the
//     engine's own encoder wrote at the method (through the exports), kept or
//     with bytes changed; sizes and CRC as written or changed.
//
// Whatever the bytes, every export must end with a status (the sanitizers
// check memory), and:
// - extraction creates nothing outside its output folder;
// - an archive that tested clean and was rewritten with StatusOk tests
//   clean again, and a new archive comment reads back as set.
// Any breach aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "arjengine.h"
#include "fuzz_archive_file.h"
#include "../tests/support/little_endian.h"
#include "format/arj_format.h"
#include "platform/crc32.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using arjtest::Put16;
using arjtest::Put32;

[[noreturn]] void Fail(const std::string& what, long value = 0) {
    std::fprintf(stderr, "structured_fuzz: %s (%ld)\n", what.c_str(), value);
    std::abort();
}

// The input as a stream of fields; past its end every field is zero.
class Fields {
public:
    Fields(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
    Bytes Take(size_t count) {
        const size_t n = count < size_ - at_ ? count : size_ - at_;
        Bytes out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Append32(Bytes& b, uint32_t v) {
    const size_t at = b.size();
    b.resize(at + 4);
    Put32(b, at, v);
}
uint32_t Get32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Name components that probe the output path: folders, dots, device names,
// drives, characters Windows refuses, a long one, a non-ASCII one.
const char* const Components[] = {
    "a", "b.txt", "docs", "..", ".", "", "CON", "aux.c", "what?.txt", "x:y", "C:", "\\\\?\\",
    "arjfz-escape", "sub", "a b ", "name.", "\xE9t\xE9", "nul.txt", "lpt1", "tree",
};

std::string FuzzName(Fields& in) {
    const uint8_t shape = in.U8();
    if ((shape & 0xC0) == 0xC0) {
        // Raw bytes up to the first zero.
        const Bytes raw = in.Take(in.U8() % 64);
        std::string name;
        for (uint8_t c : raw) {
            if (c == 0) break;
            name += static_cast<char>(c);
        }
        return name;
    }
    std::string name;
    const int parts = 1 + (shape & 3);
    const char separator = (shape & 4) ? '\\' : '/';
    if (shape & 8) name += separator;
    for (int k = 0; k < parts; ++k) {
        if (k > 0) name += separator;
        const uint8_t pick = in.U8();
        if (pick == 0xFF)
            name += std::string(200, 'L');
        else
            name += Components[pick % (sizeof Components / sizeof Components[0])];
    }
    if (shape & 0x10) name += separator;  // a directory's final slash
    return name;
}

// A comment: printable text, raw bytes, or a long one near the limit.
std::string FuzzComment(Fields& in) {
    const uint8_t shape = in.U8();
    if ((shape & 3) == 0) return "";
    if ((shape & 3) == 3) return std::string(2000 + in.U8() % 100, 'c');
    const Bytes raw = in.Take(in.U8());
    std::string text;
    for (uint8_t c : raw) {
        if (c == 0) break;
        text += static_cast<char>((shape & 3) == 1 ? ' ' + c % 95 : c);
    }
    return text;
}

// A frame around a basic header: id, size, basic header, its CRC, and the
// extended headers (each with its own CRC), ended by a size of 0.  breakCrc
// flips the basic header's CRC.
void AppendHeader(Bytes& out, const Bytes& basic, const std::vector<Bytes>& extended, bool breakCrc) {
    out.push_back(0x60);
    out.push_back(0xEA);
    out.push_back(static_cast<uint8_t>(basic.size()));
    out.push_back(static_cast<uint8_t>(basic.size() >> 8));
    out.insert(out.end(), basic.begin(), basic.end());
    Append32(out, arj::Crc32Of(basic.data(), basic.size()) ^ (breakCrc ? 1u : 0u));
    for (const Bytes& e : extended) {
        out.push_back(static_cast<uint8_t>(e.size()));
        out.push_back(static_cast<uint8_t>(e.size() >> 8));
        out.insert(out.end(), e.begin(), e.end());
        Append32(out, arj::Crc32Of(e.data(), e.size()));
    }
    out.push_back(0);
    out.push_back(0);
}

// A basic header: the first header of firstSize bytes (fixed fields set by
// the caller inside it), the name and the comment.
Bytes BasicHeader(const Bytes& first, const std::string& name, const std::string& comment) {
    Bytes basic(first);
    basic.insert(basic.end(), name.begin(), name.end());
    basic.push_back(0);
    basic.insert(basic.end(), comment.begin(), comment.end());
    basic.push_back(0);
    return basic;
}

// The size of the first header: the usual 30, or a few bytes more or less.
size_t FirstSize(uint8_t choice) {
    switch (choice & 7) {
        case 5: return 26;
        case 6: return 30 + 4;
        case 7: return 30 + (choice >> 3) % 16;
        default: return 30;
    }
}

const uint8_t Hosts[] = {0, 2, 10, 1, 3, 11, 4, 9};

// The scratch tree of this process, removed when it ends:
//   enc/  files for the encoder     arc/  the archive and its rewrites
//   w/x/y/out/  the extraction folder, three levels down so that a climb out
//   of it still lands where the walk below sees it.
const fs::path& WorkRoot() { return FuzzWorkRoot("structured"); }

void Fresh(const fs::path& path) {
    if (!FreshDirectory(path)) Fail("cannot create " + path.string());
}

// The compressed stream the engine writes for content at method (1-4), taken
// from the archive it makes of that one file; empty when adding fails.
Bytes EncodeWithEngine(const Bytes& content, int method) {
    const fs::path dir = WorkRoot() / "enc";
    Fresh(dir);
    const fs::path source = dir / "data.bin", archive = dir / "enc.arj";
    if (!FuzzWriteFile(source, content)) Fail("cannot write the encoder's input");
    SetArchiveStatus(StatusOk);
    CreateArcFile(EnginePath(archive).c_str());
    CompExtraFeatures settings;
    std::memset(&settings, 0, sizeof settings);
    settings.CompressionMethod = method;
    SetCompExtraFeatures(&settings);
    FileMaskList list;
    InitFileMaskList(&list);
    AppendFileMask(EnginePath(source).c_str(), &list);
    CompressFileMaskListArc(&list);
    DoneFileMaskList(&list);
    const uint32_t status = GetArchiveStatus();
    DoneArcFile();
    SetArchiveStatus(StatusOk);
    if (status != StatusOk) Fail("the encoder failed", static_cast<long>(status));

    // Main header, then the one local header: both framed as AppendHeader does.
    Bytes arc;
    if (!FuzzReadFile(archive, arc)) Fail("cannot read the encoder's archive");
    size_t at = 0;
    for (int header = 0; header < 2; ++header) {
        if (at + 4 > arc.size()) Fail("encoder's archive cut");
        const size_t basic = arc[at + 2] | arc[at + 3] << 8;
        const size_t start = at;
        at += 4 + basic + 4;
        for (;;) {
            if (at + 2 > arc.size()) Fail("encoder's archive cut");
            const size_t ext = arc[at] | arc[at + 1] << 8;
            at += 2;
            if (ext == 0) break;
            at += ext + 4;
        }
        if (header == 1) {
            const size_t packed = Get32(arc, start + 16);
            if (at + packed > arc.size()) Fail("encoder's entry cut");
            return Bytes(arc.begin() + static_cast<long>(at), arc.begin() + static_cast<long>(at + packed));
        }
    }
    return {};
}

// The archive the input describes.
Bytes BuildArchive(Fields& in, uint8_t control) {
    Bytes out;
    if (control & 2) {
        const Bytes prefix = in.Take(in.U8());
        out.insert(out.end(), prefix.begin(), prefix.end());
    }

    // Main header.
    {
        const uint8_t host = in.U8(), flags = in.U8(), sizeChoice = in.U8();
        const size_t firstSize = FirstSize(sizeChoice);
        Bytes first(firstSize > 30 ? firstSize : 30, 0);
        const Bytes extra = in.Take(firstSize > 30 ? firstSize - 30 : 0);
        for (size_t k = 0; k < extra.size(); ++k) first[30 + k] = extra[k];
        first[0] = static_cast<uint8_t>(firstSize);
        first[1] = 11;
        first[2] = 1;
        first[3] = Hosts[host % sizeof Hosts];
        first[4] = flags;
        first[6] = (sizeChoice & 0x80) ? static_cast<uint8_t>(in.U8()) : arj::FileTypeMain;
        Put32(first, 8, 0x5A2C6B01u);
        Put32(first, 12, 0x5A2C6B01u);
        first.resize(firstSize);  // a shorter first header loses its last fields
        const std::string name = FuzzName(in), comment = FuzzComment(in);
        AppendHeader(out, BasicHeader(first, name, comment), {}, (sizeChoice & 0x40) != 0);
    }

    const int entries = 1 + in.U8() % 4;
    for (int e = 0; e < entries; ++e) {
        const uint8_t shape = in.U8();
        const uint8_t flags = in.U8(), hostChoice = in.U8(), sizeChoice = in.U8();
        const int method = (shape & 0x80) ? in.U8() : shape % 5;
        static const uint8_t fileTypes[] = {0, 1, 3, 0, 1, 2, 4, 3};
        const uint8_t fileType = fileTypes[(shape >> 3) & 7];
        const uint16_t attributes = in.U16();
        const uint32_t stamp = in.U32();
        const std::string name = FuzzName(in), comment = FuzzComment(in);

        // The data: bit 0-1 of dataShape picks raw bytes, the encoder's
        // stream, or the encoder's stream with bytes changed.
        const uint8_t dataShape = in.U8();
        Bytes content = in.Take(in.U16() % 2048);
        const int repeat = 1 << (2 * ((dataShape >> 2) & 3));  // 1, 4, 16, 64
        if (repeat > 1) {
            const Bytes once(content);
            for (int k = 1; k < repeat; ++k) content.insert(content.end(), once.begin(), once.end());
        }
        Bytes data;
        uint32_t crc = arj::Crc32Of(content.data(), content.size());
        uint32_t original = static_cast<uint32_t>(content.size());
        if ((dataShape & 3) == 0 || method < 1 || method > 4) {
            data = content;  // stored, or raw bytes for a decoder
        } else {
            data = EncodeWithEngine(content, method);
            if ((dataShape & 3) == 2) {
                const int changes = 1 + in.U8() % 4;
                for (int k = 0; k < changes && !data.empty(); ++k) {
                    const uint16_t where = in.U16();
                    data[where % data.size()] ^= static_cast<uint8_t>(in.U8() | 1);
                }
            }
        }
        uint32_t packed = static_cast<uint32_t>(data.size());
        // Bits 4-7 change the recorded values, one at a time.
        switch (dataShape >> 4) {
            case 1: original += static_cast<int16_t>(in.U16()); break;
            case 2: original = in.U16() << 2; break;
            case 3: packed += static_cast<int8_t>(in.U8()); break;
            case 4: crc = in.U32(); break;
            case 5: crc = 0; original = static_cast<uint32_t>(content.size()) + in.U8(); break;
            case 6: packed = static_cast<uint32_t>(data.size()) + in.U16(); break;  // past the end
            default: break;
        }
        if (original > (1u << 19)) original &= (1u << 19) - 1;  // claims stay quick to decode

        const size_t firstSize = FirstSize(sizeChoice);
        Bytes first(firstSize > 30 ? firstSize : 30, 0);
        const Bytes extra = in.Take(firstSize > 30 ? firstSize - 30 : 0);
        for (size_t k = 0; k < extra.size(); ++k) first[30 + k] = extra[k];
        first[0] = static_cast<uint8_t>(firstSize);
        first[1] = 11;
        first[2] = (hostChoice & 0x80) ? hostChoice & 0x7F : 1;
        first[3] = Hosts[hostChoice % sizeof Hosts];
        first[4] = flags;
        first[5] = static_cast<uint8_t>(method);
        first[6] = fileType;
        Put32(first, 8, stamp);
        Put32(first, 12, packed);
        Put32(first, 16, original);
        Put32(first, 20, crc);
        const size_t slash = name.find_last_of("/\\", name.size() > 1 ? name.size() - 2 : 0);
        Put16(first, 24, (sizeChoice & 0x40) ? in.U16() : (slash == std::string::npos ? 0 : slash + 1));
        Put16(first, 26, attributes);
        first.resize(firstSize);

        std::vector<Bytes> extended;
        if (shape & 0x40) extended.push_back(in.Take(1 + in.U8() % 32));
        const size_t headerAt = out.size();
        AppendHeader(out, BasicHeader(first, name, comment), extended, (sizeChoice & 0x20) != 0);
        if ((shape & 0x20) && (sizeChoice & 0x10)) out[headerAt + 2] ^= 0x01;  // a basic size off by one
        out.insert(out.end(), data.begin(), data.end());
    }

    if (!(control & 4)) {
        out.push_back(0x60);
        out.push_back(0xEA);
        out.push_back(0);
        out.push_back(0);
    }
    if (control & 8) {
        const Bytes tail = in.Take(in.U8());
        out.insert(out.end(), tail.begin(), tail.end());
    }
    return out;
}

int32_t ARJCALLBACK ReplaceAnswer(void* user, const FindDataRecord*, const FindDataRecord*) {
    return *static_cast<int32_t*>(user);
}

void AttachAndList(const std::string& archive) {
    SetArchiveStatus(StatusOk);
    InitArcFile(archive.c_str());
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    FileMaskList masks;
    InitFileMaskList(&masks);
    ArcFileList list;
    InitArcFileList(&list);
    BuildArcFileList(&list, &masks);
    for (const ArcFileItem* item = list.Head; item != nullptr; item = item->Next)
        if (std::memchr(item->Name, 0, sizeof item->Name) == nullptr) Fail("listed name not terminated");
    DoneArcFileList(&list);
    DoneFileMaskList(&masks);
    ArcComment comment;
    GetMainCommentArc(&comment);
    std::free(comment.Text);
    DoneArcFile();
}

// TestArc on the archive: true when it passes.
bool TestsClean(const std::string& archive) {
    SetArchiveStatus(StatusOk);
    InitArcFile(archive.c_str());
    if (GetArchiveStatus() == StatusOk) TestArc();
    const bool clean = GetArchiveStatus() == StatusOk;
    DoneArcFile();
    SetArchiveStatus(StatusOk);
    return clean;
}

bool Within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return true;
}

// Every file and folder under the work root must belong to the skeleton,
// the archive's folder, the encoder's folder or the extraction folder.
void CheckNothingEscaped(const fs::path& root, const fs::path& out) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (Within(p, root / "enc") || Within(p, root / "arc") || Within(p, out)) continue;
        if (p == root / "w" || p == root / "w" / "x" || p == root / "w" / "x" / "y") continue;
        Fail("extraction wrote outside its folder: " + p.string());
    }
    // Names that climb further or start at a root name arjfz-escape.
    const fs::path temp = root.parent_path();
    for (const fs::path& p : {temp / "arjfz-escape", root.root_path() / "arjfz-escape", fs::current_path(ec) / "arjfz-escape"})
        if (fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec)
            Fail("extraction wrote outside its folder: " + p.string());
}

void Extract(const std::string& archive, const fs::path& out, uint8_t control) {
    Fresh(out);
    SetArchiveStatus(StatusOk);
    InitArcFile(archive.c_str());
    DecompExtraFeatures settings;
    std::memset(&settings, 0, sizeof settings);
    settings.KeepBrokenFiles = (control & 0x80) ? 1 : 0;
    settings.PathMode = (control >> 4) & 3;
    std::snprintf(settings.BasePath, sizeof settings.BasePath, "%s", (control & 0x10) ? "docs" : "");
    const std::string outputDir = EnginePath(out);
    std::snprintf(settings.OutputDir, sizeof settings.OutputDir, "%s", outputDir.c_str());
    static int32_t answer = 1;
    answer = (control >> 2) % 3;  // replace, keep, cancel
    if (control & 0x40)
        SetOkToReplaceProc(&answer, ReplaceAnswer);
    else
        settings.OverwriteAll = 1;
    SetDecompExtraFeatures(&settings);
    FileMaskList all;
    InitFileMaskList(&all);
    ExtractFileMaskListArc(&all);
    DoneFileMaskList(&all);
    DoneArcFile();
    SetOkToReplaceProc(nullptr, nullptr);
    SetArchiveStatus(StatusOk);
}

void AppendMask(FileMaskList& masks, uint8_t choice) {
    static const char* const pick[] = {"*.*", "a", "docs\\*.txt", "*"};
    AppendFileMask(pick[choice & 3], &masks);
}

// The rewrites the input asks for, on copies of the archive.  Each one that
// succeeds on an archive that tested clean must leave it testing clean.
void Rewrite(const fs::path& archive, const Bytes& bytes, uint8_t rewrites, bool clean, Fields& in) {
    const std::string path = EnginePath(archive);
    const uint8_t mask = (rewrites >> 4) & 3;
    if (rewrites & 1) {
        FuzzWriteFile(archive, bytes);
        SetArchiveStatus(StatusOk);
        InitArcFile(path.c_str());
        FileMaskList masks;
        InitFileMaskList(&masks);
        AppendMask(masks, mask);
        DeleteFileMaskListArc(&masks);
        DoneFileMaskList(&masks);
        const bool ok = GetArchiveStatus() == StatusOk;
        DoneArcFile();
        AttachAndList(path);
        if (ok && clean && !TestsClean(path)) Fail("deletion left an archive that fails its test");
    }
    if (rewrites & 2) {
        FuzzWriteFile(archive, bytes);
        SetArchiveStatus(StatusOk);
        InitArcFile(path.c_str());
        const std::string text = "set " + std::to_string(in.U16());
        ArcComment comment;
        std::memset(&comment, 0, sizeof comment);
        comment.Text = const_cast<char*>(text.c_str());
        comment.Length = static_cast<int32_t>(text.size());
        SetMainCommentArc(&comment);
        const bool ok = GetArchiveStatus() == StatusOk;
        DoneArcFile();
        if (ok) {
            SetArchiveStatus(StatusOk);
            InitArcFile(path.c_str());
            ArcComment back;
            GetMainCommentArc(&back);
            const bool same = back.Length == comment.Length && back.Text != nullptr &&
                              std::memcmp(back.Text, text.data(), text.size()) == 0;
            std::free(back.Text);
            DoneArcFile();
            if (!same) Fail("the new archive comment does not read back");
            if (clean && !TestsClean(path)) Fail("a new archive comment left an archive that fails its test");
        }
    }
    if (rewrites & 4) {
        FuzzWriteFile(archive, bytes);
        SetArchiveStatus(StatusOk);
        InitArcFile(path.c_str());
        FileMaskList masks;
        InitFileMaskList(&masks);
        AppendMask(masks, mask);
        const std::string text = FuzzComment(in);
        ArcComment comment;
        std::memset(&comment, 0, sizeof comment);
        comment.Text = const_cast<char*>(text.c_str());
        comment.Length = static_cast<int32_t>(text.size());
        SetFileCommentsArc(&masks, &comment);
        DoneFileMaskList(&masks);
        const bool ok = GetArchiveStatus() == StatusOk;
        DoneArcFile();
        AttachAndList(path);
        if (ok && clean && !TestsClean(path)) Fail("new entry comments left an archive that fails its test");
    }
    if (rewrites & 8) {
        FuzzWriteFile(archive, bytes);
        const fs::path source = WorkRoot() / "enc" / "added.txt";
        Fresh(source.parent_path());
        FuzzWriteFile(source, in.Take(in.U8()));
        SetArchiveStatus(StatusOk);
        InitArcFile(path.c_str());
        CompExtraFeatures settings;
        std::memset(&settings, 0, sizeof settings);
        settings.CompressionMethod = in.U8() % 5;
        SetCompExtraFeatures(&settings);
        FileMaskList list;
        InitFileMaskList(&list);
        AppendFileMask(EnginePath(source).c_str(), &list);
        CompressFileMaskListArc(&list);
        DoneFileMaskList(&list);
        const bool ok = GetArchiveStatus() == StatusOk;
        DoneArcFile();
        AttachAndList(path);
        if (ok && clean && !TestsClean(path)) Fail("adding a file left an archive that fails its test");
    }
    SetArchiveStatus(StatusOk);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fields in(data, size);
    const uint8_t control = in.U8(), rewrites = in.U8();
    const fs::path& root = WorkRoot();
    Fresh(root);
    Fresh(root / "arc");
    Fresh(root / "enc");
    const fs::path out = root / "w" / "x" / "y" / "out";

    SetCryptKey((control & 1) ? "fuzz key" : "");
    const Bytes archiveBytes = BuildArchive(in, control);
    const fs::path archive = root / "arc" / "test.arj";
    if (!FuzzWriteFile(archive, archiveBytes)) Fail("cannot write the archive");
    const std::string path = EnginePath(archive);

    AttachAndList(path);
    const bool clean = TestsClean(path);
    Extract(path, out, control);
    CheckNothingEscaped(root, out);
    Rewrite(archive, archiveBytes, rewrites, clean, in);
    SetCryptKey("");
    SetArchiveStatus(StatusOk);
    return 0;
}
