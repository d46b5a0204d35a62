// Volume sets through the exports: the reference set vol.arj, vol.a01,
// vol.a02 listed, tested and extracted as one archive; a volume that is
// missing and asked for; a later volume attached alone; pieces that are
// damaged or out of place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "arjengine.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/arj_builder.h"
#include "support/fixture_entries.h"
#include "support/test_files.h"

using arjtest::Bytes;
using arjtest::FixtureEntry;

namespace {

using Paths = std::vector<std::string>;

Bytes FixtureBytes(const std::string& name) { return arjtest::ReadWholeFile(arjtest::FixtureArchive(name)); }

// The header of a file's piece in a volume.
FixtureEntry PieceIn(const Bytes& volume, const std::string& name) {
    for (const FixtureEntry& entry : arjtest::ReadFixtureEntries(volume))
        if (entry.Name == name) return entry;
    ADD_FAILURE() << name << " has no piece in the volume";
    return FixtureEntry();
}

void PutU32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// After a patch inside a header: the basic header's CRC-32 again, so that the
// header passes its own checks and only the patched field is wrong.
void ResealHeader(Bytes& bytes, size_t header) {
    const size_t basic = bytes[header + 2] | bytes[header + 3] << 8;
    PutU32(bytes, header + 4 + basic, arjtest::Crc32(&bytes[header + 4], basic));
}

struct Listed {
    std::string Name;
    uint64_t Original, Compressed;
    uint32_t Crc, Flags;
    uint64_t HeaderPos;
    int Pieces, FirstVolume, LastVolume;
    uint32_t Stamp;
};

// What GetNextDiskProc was asked, and how it answers.
struct DiskLog {
    std::vector<std::pair<std::string, int32_t>> Asked;
    int32_t Answer = 0;
    std::function<void()> BeforeAnswer;
};

int32_t ARJCALLBACK AskForDisk(void* user, const char* path, int32_t number) {
    DiskLog* log = static_cast<DiskLog*>(user);
    log->Asked.push_back({path, number});
    if (log->BeforeAnswer) log->BeforeAnswer();
    return log->Answer;
}

class VolumeSet : public ::testing::Test {
protected:
    void SetUp() override { DoneArcFile(); }
    void TearDown() override {
        // InitArcFile clears the signal function's user pointer, not the
        // function: none of this test's may outlive it.
        SetSetSignalProc(nullptr, nullptr);
        SetGetNextDiskProc(nullptr, nullptr);
        SetSetFileNameProc(nullptr, nullptr);
        DoneArcFile();
        DecompExtraFeatures clean;
        std::memset(&clean, 0, sizeof clean);
        SetDecompExtraFeatures(&clean);
    }

    // A volume of the reference set in the set's folder, as it is or patched.
    void Place(const std::string& volume) { Place(volume, FixtureBytes(volume)); }
    void Place(const std::string& volume, const Bytes& bytes) {
        ASSERT_TRUE(arjtest::WriteWholeFile(set.NativeFile(volume), bytes));
    }
    void PlaceAll() {
        for (const char* volume : {"vol.arj", "vol.a01", "vol.a02"}) Place(volume);
    }

    // A fresh session on a volume, extracting into target with full paths.
    void Attach(const std::string& volume, const arjtest::TempDir& target) {
        DoneArcFile();
        InitArcFile(set.EngineFile(volume).c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u) << volume;
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.PathMode = 2;
        record.OverwriteAll = 1;
        arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
        SetDecompExtraFeatures(&record);
    }
    void Attach(const std::string& volume) { Attach(volume, out); }

    std::vector<Listed> List() {
        ArcFileList list = {0, nullptr, nullptr};
        FileMaskList all = {nullptr, nullptr};
        BuildArcFileList(&list, &all);
        std::vector<Listed> listed;
        for (const ArcFileItem* i = list.Head; i != nullptr; i = i->Next)
            listed.push_back({i->Name, i->OriginalSize, i->CompressedSize, i->FileCrc, i->Flags, i->HeaderPos,
                              i->Pieces, i->FirstVolume, i->LastVolume, i->DosStamp});
        EXPECT_EQ(+list.Count, static_cast<int32_t>(listed.size()));
        DoneArcFileList(&list);
        return listed;
    }

    void ExtractAll() {
        FileMaskList all = {nullptr, nullptr};
        ExtractFileMaskListArc(&all);
    }

    // The files below the output folder are exactly these, each byte for
    // byte the original.
    void ExpectExtracted(const Paths& files, const arjtest::TempDir& target) {
        EXPECT_EQ(target.Files(), files);
        for (const std::string& file : files) {
            if (!arjtest::FileExists(target.NativeFile(file))) continue;
            EXPECT_TRUE(arjtest::ReadWholeFile(target.NativeFile(file)) ==
                        arjtest::ReadWholeFile(arjtest::FixtureOriginal(file)))
                << file << " differs from the original";
        }
    }
    void ExpectExtracted(const Paths& files) { ExpectExtracted(files, out); }

    arjtest::TempDir set, out;
};

const Paths kWholeSet = {"alice29.txt", "docs/fields.c", "random40k.bin", "sum.bin"};

// ---- The whole set ---------------------------------------------------------------

TEST_F(VolumeSet, TheWholeSetListsEachFileOnce) {
    PlaceAll();
    Attach("vol.arj");
    // Before any list the summary is that of every file of the set.
    ArchiveInfo before;
    GetExtraInfoArc(&before);
    EXPECT_EQ(+before.FileCount, 4);
    EXPECT_EQ(+before.VolumeCount, 3);
    // Sizes summed over the pieces; CRC, flags and header those of the first
    // piece, whose header position is within its own volume.
    const struct {
        const char* Name;
        uint64_t Original, Compressed;
        uint32_t Crc, Flags;
        uint64_t HeaderPos;
        int Pieces, FirstVolume, LastVolume;
    } expected[] = {
        {"alice29.txt", 105312 + 46777, 39256 + 17368, 0xd7e25ff6, 0x14, 53, ARJ_PIECES_SPLIT, 0, 1},
        {"sum.bin", 38240, 12918, 0x37aa0cbb, 0x10, 17490, 0, 1, 1},
        {"random40k.bin", 8852 + 31148, 8852 + 31148, 0x1f81b713, 0x14, 30473, ARJ_PIECES_SPLIT, 1, 2},
        {"docs\\fields.c", 11150, 3158, 0x4f618664, 0x00, 31272, 0, 2, 2},
    };
    const std::vector<Listed> listed = List();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    ASSERT_EQ(listed.size(), 4u);
    uint64_t original = 0, compressed = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(listed[i].Name, expected[i].Name);
        EXPECT_EQ(listed[i].Original, expected[i].Original);
        EXPECT_EQ(listed[i].Compressed, expected[i].Compressed);
        EXPECT_EQ(listed[i].Crc, expected[i].Crc);
        EXPECT_EQ(listed[i].Flags, expected[i].Flags);
        EXPECT_EQ(listed[i].HeaderPos, expected[i].HeaderPos);
        EXPECT_EQ(listed[i].Pieces, expected[i].Pieces);
        EXPECT_EQ(listed[i].FirstVolume, expected[i].FirstVolume);
        EXPECT_EQ(listed[i].LastVolume, expected[i].LastVolume);
        original += expected[i].Original;
        compressed += expected[i].Compressed;
    }

    ArchiveInfo info;
    GetExtraInfoArc(&info);
    EXPECT_EQ(+info.FileCount, 4);
    EXPECT_EQ(+info.VolumeCount, 3);
    EXPECT_EQ(+info.PartialFiles, 0);
    EXPECT_EQ(+info.CurrentChapter, 0);
    EXPECT_EQ(+info.TotalOriginal, static_cast<int64_t>(original));
    EXPECT_EQ(+info.TotalCompressed, static_cast<int64_t>(compressed));
    EXPECT_EQ(+info.EndMarkerMissing, 0);
}

TEST_F(VolumeSet, TheWholeSetTestsAndExtractsByteForByte) {
    PlaceAll();
    const int64_t total = 152089 + 38240 + 40000 + 11150;
    struct Signal { int64_t Total = -1; int32_t Code = 0; };
    const auto registerHost = [](Signal* signal, DiskLog* disks) {
        SetSetSignalProc(signal, [](void* user, int64_t t, int32_t code) {
            if (user == nullptr) return;
            static_cast<Signal*>(user)->Total = t;
            static_cast<Signal*>(user)->Code = code;
        });
        SetGetNextDiskProc(disks, AskForDisk);
    };

    Attach("vol.arj");
    Signal tested;
    DiskLog disks;
    registerHost(&tested, &disks);
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(tested.Code, 11);
    EXPECT_EQ(tested.Total, total);
    EXPECT_TRUE(out.Files().empty());

    Attach("vol.arj");
    const std::vector<Listed> listed = List();
    Signal extracted;
    registerHost(&extracted, &disks);
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(extracted.Code, 2);
    EXPECT_EQ(extracted.Total, total);
    ExpectExtracted(kWholeSet);
    EXPECT_TRUE(disks.Asked.empty()) << "asked for " << disks.Asked.front().first;
    // The stamp goes on once the last piece is in.
    for (const Listed& file : listed) {
        if (file.Pieces & ARJ_PIECES_SPLIT) {
            EXPECT_EQ(arjtest::DosStampOf(out.EngineFile(file.Name)), file.Stamp) << file.Name;
        }
    }
}

// Masks select files, whose pieces in later volumes come with them.
TEST_F(VolumeSet, MasksSelectWholeFiles) {
    PlaceAll();
    const struct {
        const char* Mask;
        Paths Files;
    } cases[] = {
        {"random40k.bin", {"random40k.bin"}},
        {"*.txt", {"alice29.txt"}},
        {"docs\\*.*", {"docs/fields.c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mask);
        arjtest::TempDir target;
        Attach("vol.arj", target);
        FileMaskList masks;
        InitFileMaskList(&masks);
        ASSERT_EQ(AppendFileMask(c.Mask, &masks), 1);
        ExtractFileMaskListArc(&masks);
        DoneFileMaskList(&masks);
        EXPECT_EQ(GetArchiveStatus(), 0u);
        ExpectExtracted(c.Files, target);
    }
}

// The host is asked once per file, not per piece; a split file it keeps
// stays as it was, never appended to by a later piece.
TEST_F(VolumeSet, AnExistingFileIsReplacedOrKeptWhole) {
    PlaceAll();
    const Bytes existing = {'k', 'e', 'e', 'p'};
    const struct {
        int32_t Answer;
        uint32_t Status;
        bool Replaced;
        Paths Files;
    } cases[] = {
        {0, 0, true, kWholeSet},
        {1, 0, false, kWholeSet},
        {2, StatusCancelled, false, {"alice29.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        arjtest::TempDir target;
        ASSERT_TRUE(arjtest::WriteWholeFile(target.NativeFile("alice29.txt"), existing));
        Attach("vol.arj", target);
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.PathMode = 2;
        arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
        SetDecompExtraFeatures(&record);  // without OverwriteAll
        struct Answers { int32_t Answer; int Asked; } answers = {c.Answer, 0};
        SetOkToReplaceProc(&answers, [](void* user, const FindDataRecord*, const FindDataRecord*) -> int32_t {
            ++static_cast<Answers*>(user)->Asked;
            return static_cast<Answers*>(user)->Answer;
        });
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), c.Status);
        EXPECT_EQ(answers.Asked, 1);
        EXPECT_EQ(target.Files(), c.Files);
        const Bytes alice = arjtest::ReadWholeFile(target.NativeFile("alice29.txt"));
        EXPECT_TRUE(c.Replaced ? alice == arjtest::ReadWholeFile(arjtest::FixtureOriginal("alice29.txt"))
                               : alice == existing);
        for (const std::string& file : c.Files) {
            if (file == "alice29.txt") continue;
            EXPECT_TRUE(arjtest::ReadWholeFile(target.NativeFile(file)) ==
                        arjtest::ReadWholeFile(arjtest::FixtureOriginal(file)))
                << file;
        }
    }
}

// ---- A missing volume --------------------------------------------------------------

TEST_F(VolumeSet, AMissingVolumeIsAskedFor) {
    const struct {
        const char* What;
        Paths Placed;
        const char* Attached;
        bool Registered;
        int32_t Answer;
        int InsertOnAsk;  // the host puts the volume in place before this answer (0: never)
        const char* Asked;
        int32_t Number;   // the volume's number in its set, the first being 1
        int Asks;
        uint32_t Status;
        Paths Files;
    } cases[] = {
        {"put in place", {"vol.arj", "vol.a02"}, "vol.arj", true, 1, 1, "vol.a01", 2, 1, 0, kWholeSet},
        // Any answer but 0 looks again, and asks again while it is missing.
        {"put in place on the third ask", {"vol.arj", "vol.a02"}, "vol.arj", true, 7, 3, "vol.a01", 2, 3, 0,
         kWholeSet},
        // A cancelled set leaves no part of the file it was in.
        {"cancelled", {"vol.arj", "vol.a02"}, "vol.arj", true, 0, 0, "vol.a01", 2, 1, StatusVolumeMissing, {}},
        {"no callback", {"vol.arj", "vol.a02"}, "vol.arj", false, 0, 0, "", 0, 0, StatusVolumeMissing, {}},
        // What is whole in the volumes read comes out.
        {"the last one cancelled", {"vol.arj", "vol.a01"}, "vol.arj", true, 0, 0, "vol.a02", 3, 1,
         StatusVolumeMissing, {"alice29.txt", "sum.bin"}},
        {"the last one after a later volume", {"vol.a01"}, "vol.a01", true, 0, 0, "vol.a02", 3, 1,
         StatusVolumeMissing, {"sum.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        arjtest::TempDir target;
        for (const char* volume : {"vol.arj", "vol.a01", "vol.a02"}) std::remove(set.NativeFile(volume).c_str());
        for (const std::string& volume : c.Placed) Place(volume);
        Attach(c.Attached, target);
        DiskLog disks;
        disks.Answer = c.Answer;
        const std::string asked = c.Asked;
        disks.BeforeAnswer = [&] {
            if (static_cast<int>(disks.Asked.size()) == c.InsertOnAsk) Place(asked);
            if (disks.Asked.size() > 10) disks.Answer = 0;  // a run that never stops asking
        };
        if (c.Registered) SetGetNextDiskProc(&disks, AskForDisk);
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), c.Status);
        ASSERT_EQ(static_cast<int>(disks.Asked.size()), c.Asks);
        for (const auto& ask : disks.Asked) {
            EXPECT_EQ(ask.first, set.EngineFile(c.Asked));
            EXPECT_EQ(ask.second, c.Number);
        }
        ExpectExtracted(c.Files, target);
    }
}

// On Linux a volume is also found with the other case of its extension's
// letter, as a set copied from a DOS disk may be named.
TEST_F(VolumeSet, VolumesAreFoundWithEitherCaseOfTheExtension) {
    const std::vector<Paths> sets = {
        {"VOL.ARJ", "VOL.A01", "VOL.A02"},
        {"vol.arj", "vol.A01", "vol.a02"},
        {"VOL.ARJ", "VOL.a01", "VOL.A02"},
    };
    for (const Paths& names : sets) {
        SCOPED_TRACE(names[1]);
        arjtest::TempDir folder, target;
        const char* fixtures[] = {"vol.arj", "vol.a01", "vol.a02"};
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_TRUE(arjtest::WriteWholeFile(folder.NativeFile(names[i]), FixtureBytes(fixtures[i])));
        DoneArcFile();
        InitArcFile(folder.EngineFile(names[0]).c_str());
        ASSERT_EQ(GetArchiveStatus(), 0u);
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.PathMode = 2;
        arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
        SetDecompExtraFeatures(&record);
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), 0u);
        ExpectExtracted(kWholeSet, target);
    }
}

// A set of 101 volumes, one byte of one file in each: SET.ARJ, SET.A01 ...
// SET.A99, and from the 100th on three digits, SET.100.
TEST_F(VolumeSet, TheHundredAndFirstVolumeHasThreeDigits) {
    const int volumes = 101;
    Bytes file;
    for (int i = 0; i < volumes; ++i) file.push_back(static_cast<uint8_t>(i * 37 + 11));
    const auto nameOf = [](int number) {
        if (number == 1) return std::string("set.arj");
        const std::string digits = std::to_string(number - 1);
        return number <= 100 ? "set.a" + std::string(digits.size() < 2 ? "0" : "") + digits : "set." + digits;
    };
    const auto write = [&](int number) {
        arjtest::EntrySpec main;
        main.Name = nameOf(number);
        main.FileType = 2;
        main.Flags = number < volumes ? 0x04 : 0;
        main.CompressedSize = main.OriginalSize = main.FileCrc = 0;
        Bytes volume = arjtest::MakeHeader(main);
        arjtest::EntrySpec piece;
        piece.Name = "big.bin";
        piece.FirstHeaderSize = 46;
        piece.Flags = static_cast<uint8_t>((number < volumes ? 0x04 : 0) | (number > 1 ? 0x08 : 0));
        piece.Data = {file[number - 1]};
        Bytes header = arjtest::MakeHeader(piece);
        PutU32(header, 34, static_cast<uint32_t>(number - 1));
        ResealHeader(header, 0);
        arjtest::Append(volume, header);
        arjtest::Append(volume, piece.Data);
        arjtest::Append(volume, Bytes{0x60, 0xEA, 0, 0});
        ASSERT_TRUE(arjtest::WriteWholeFile(set.NativeFile(nameOf(number)), volume));
    };
    for (int number = 1; number < volumes; ++number) write(number);

    // The last volume missing: asked for under its three-digit name.
    Attach("set.arj");
    DiskLog disks;
    SetGetNextDiskProc(&disks, AskForDisk);
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusVolumeMissing));
    ASSERT_EQ(disks.Asked.size(), 1u);
    EXPECT_EQ(disks.Asked[0].first, set.EngineFile("set.100"));
    EXPECT_EQ(disks.Asked[0].second, volumes);
    EXPECT_TRUE(out.Files().empty());

    write(volumes);
    Attach("set.arj");
    const std::vector<Listed> listed = List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Original, static_cast<uint64_t>(volumes));
    EXPECT_EQ(listed[0].Pieces, ARJ_PIECES_SPLIT);
    EXPECT_EQ(listed[0].FirstVolume, 0);
    EXPECT_EQ(listed[0].LastVolume, volumes - 1);
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    EXPECT_EQ(+info.VolumeCount, volumes);
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_TRUE(arjtest::ReadWholeFile(out.NativeFile("big.bin")) == file);
}

// ---- Damaged pieces ----------------------------------------------------------------

// random40k.bin is stored: a flipped byte in either of its pieces fails
// that piece's CRC-32.  A failed first piece must not let the second one
// write the file on from its position.
TEST_F(VolumeSet, ADamagedPieceFailsItsFile) {
    for (const char* damaged : {"vol.a02", "vol.a01"}) {
        SCOPED_TRACE(std::string("the piece in ") + damaged);
        Bytes volume = FixtureBytes(damaged);
        const FixtureEntry piece = PieceIn(volume, "random40k.bin");
        ASSERT_EQ(piece.Method, 0);
        volume[piece.DataOffset + piece.CompressedSize / 2] ^= 0x5A;
        PlaceAll();
        Place(damaged, volume);

        arjtest::TempDir target;
        Attach("vol.arj", target);
        Paths named;
        SetSetFileNameProc(&named, [](void* user, const char* source, const char*) {
            static_cast<Paths*>(user)->push_back(source);
        });
        TestArc();
        EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusCrcError));
        ASSERT_FALSE(named.empty());
        const std::string lastNamed = named.back();
        EXPECT_EQ(lastNamed.substr(lastNamed.find_last_of('\\') + 1), "random40k.bin");

        Attach("vol.arj", target);
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusCrcError));
        EXPECT_FALSE(arjtest::FileExists(target.NativeFile("random40k.bin")));
        // The files before it are whole.
        for (const char* file : {"alice29.txt", "sum.bin"})
            EXPECT_TRUE(arjtest::ReadWholeFile(target.NativeFile(file)) ==
                        arjtest::ReadWholeFile(arjtest::FixtureOriginal(file)))
                << file;
    }
}

// A piece must go on where the file has come to: one that claims a position
// before it (from the start, or one byte back) or behind it (a hole) ends
// its file, which is removed.
TEST_F(VolumeSet, APieceOutOfPlaceEndsItsFile) {
    for (const uint32_t position : {0u, 105311u, 105313u, 110000u}) {
        SCOPED_TRACE(position);
        Bytes middle = FixtureBytes("vol.a01");
        const FixtureEntry piece = PieceIn(middle, "alice29.txt");
        ASSERT_EQ(piece.Position, 105312u);
        PutU32(middle, piece.HeaderOffset + 34, position);
        ResealHeader(middle, piece.HeaderOffset);
        PlaceAll();
        Place("vol.a01", middle);

        arjtest::TempDir target;
        Attach("vol.arj", target);
        Paths names;
        for (const Listed& file : List()) names.push_back(file.Name);
        for (const char* other : {"sum.bin", "random40k.bin", "docs\\fields.c"})
            EXPECT_TRUE(std::find(names.begin(), names.end(), other) != names.end()) << other << " is not listed";

        Attach("vol.arj", target);
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveDamaged));
        EXPECT_FALSE(arjtest::FileExists(target.NativeFile("alice29.txt")));
    }
}

// ---- Volumes of a set attached without the volumes before them ---------------------

TEST_F(VolumeSet, APartOfTheSetGivesTheFilesWhollyInIt) {
    const struct {
        Paths Placed;
        const char* Attached;
        std::vector<std::pair<const char*, int>> Listed;  // name, ARJ_PIECES_* bits
        int Volumes;
        Paths Files;
    } cases[] = {
        {{"vol.a01", "vol.a02"}, "vol.a01",
         {{"alice29.txt", ARJ_PIECES_BEGINS_BEFORE}, {"sum.bin", 0}, {"random40k.bin", ARJ_PIECES_SPLIT},
          {"docs\\fields.c", 0}},
         2, {"docs/fields.c", "random40k.bin", "sum.bin"}},
        {{"vol.a02"}, "vol.a02", {{"random40k.bin", ARJ_PIECES_BEGINS_BEFORE}, {"docs\\fields.c", 0}}, 1,
         {"docs/fields.c"}},
        {{"vol.arj"}, "vol.arj", {{"alice29.txt", ARJ_PIECES_GOES_ON}}, 1, {}},
    };
    const int partial = ARJ_PIECES_BEGINS_BEFORE | ARJ_PIECES_GOES_ON;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Attached);
        arjtest::TempDir target;
        for (const char* volume : {"vol.arj", "vol.a01", "vol.a02"}) std::remove(set.NativeFile(volume).c_str());
        for (const std::string& volume : c.Placed) Place(volume);

        Attach(c.Attached, target);
        const std::vector<Listed> listed = List();
        ASSERT_EQ(listed.size(), c.Listed.size());
        int partials = 0;
        for (size_t i = 0; i < listed.size(); ++i) {
            SCOPED_TRACE(listed[i].Name);
            EXPECT_EQ(listed[i].Name, c.Listed[i].first);
            EXPECT_EQ(listed[i].Pieces & partial, c.Listed[i].second & partial);
            if (c.Listed[i].second & ARJ_PIECES_SPLIT) {
                EXPECT_NE(listed[i].Pieces & ARJ_PIECES_SPLIT, 0);
            }
            if (c.Listed[i].second == 0) {
                EXPECT_EQ(listed[i].Pieces, 0);
            }
            if (c.Listed[i].second & partial) ++partials;
        }
        ArchiveInfo info;
        GetExtraInfoArc(&info);
        EXPECT_EQ(+info.VolumeCount, c.Volumes);
        EXPECT_EQ(+info.PartialFiles, partials);

        Attach(c.Attached, target);
        TestArc();
        EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusVolumeMissing));
        EXPECT_TRUE(target.Files().empty());

        Attach(c.Attached, target);
        ExtractAll();
        EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusVolumeMissing));
        ExpectExtracted(c.Files, target);
    }
}

}  // namespace

namespace {

// Damage inside a later volume is passed over as in a single archive: the
// garbage between two entries of vol.a02 is skipped and reported in that
// volume, every file still comes back, and the run says the set is damaged.
TEST_F(VolumeSet, DamageInALaterVolumeIsSkippedAndReported) {
    Place("vol.arj");
    Place("vol.a01");
    Bytes last = FixtureBytes("vol.a02");
    const FixtureEntry piece = PieceIn(last, "random40k.bin");
    const size_t behind = piece.DataOffset + piece.CompressedSize;  // the header of docs/fields.c
    last.insert(last.begin() + static_cast<std::ptrdiff_t>(behind), 500, 0x5A);
    Place("vol.a02", last);

    Attach("vol.arj");
    ExtractAll();
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveDamaged));
    ExpectExtracted(kWholeSet);
    int32_t volume = -1;
    uint32_t offset = 0, length = 0;
    ASSERT_EQ(GetSkippedRangeArc(0, &volume, &offset, &length), 1);
    EXPECT_EQ(volume, 2);
    EXPECT_EQ(offset, behind);
    EXPECT_EQ(length, 500u);
}

}  // namespace
