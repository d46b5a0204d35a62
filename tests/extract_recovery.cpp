// Damaged archives: every entry whose header and data are whole comes back
// byte for byte, the bytes passed over are reported, and the run never ends
// as a success.  The damaged copies are made here from the reference
// archives, each with one kind of damage; a mutation run then damages many
// copies at random and counts what came back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "arjengine.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

using arjtest::Bytes;

namespace {

// An entry of a listing: where its header and data lie, and what it is.
struct Listed {
    std::string Name;
    uint32_t HeaderPos;
    uint32_t End;  // behind its data
    uint32_t Crc;
    uint32_t Size;
};

std::vector<Listed> ListEntries(const std::string& engineArchive, uint32_t* status = nullptr) {
    std::vector<Listed> entries;
    InitArcFile(engineArchive.c_str());
    if (status != nullptr) *status = GetArchiveStatus();
    if (GetArchiveStatus() != 0) {
        DoneArcFile();
        return entries;
    }
    ArcFileList list;
    InitArcFileList(&list);
    FileMaskList masks;
    InitFileMaskList(&masks);
    BuildArcFileList(&list, &masks);
    for (const ArcFileItem* item = list.Head; item != nullptr; item = item->Next)
        entries.push_back({item->Name, static_cast<uint32_t>(item->HeaderPos),
                           static_cast<uint32_t>(item->HeaderPos + item->HeaderLength + item->CompressedSize),
                           item->FileCrc, static_cast<uint32_t>(item->OriginalSize)});
    DoneArcFileList(&list);
    DoneFileMaskList(&masks);
    DoneArcFile();
    return entries;
}

void ARJCALLBACK CountName(void* user, const char*, const char*) { ++*static_cast<size_t*>(user); }

// What the runs over a damaged archive did, the way a host goes on past a
// failing entry: each run selects the entries behind the last failure.
struct Recovery {
    std::vector<std::string> Listed;
    std::set<std::string> Failed;
    uint32_t EndStatus = 0;  // the status of the last run
    int32_t Skipped = 0;     // ranges reported after it
    uint32_t SkippedBytes = 0;
};

Recovery RecoverInto(const std::string& engineArchive, const std::string& engineOut) {
    Recovery r;
    for (const Listed& entry : ListEntries(engineArchive)) r.Listed.push_back(entry.Name);
    size_t start = 0;
    for (;;) {
        InitArcFile(engineArchive.c_str());
        if (GetArchiveStatus() != 0) {
            r.EndStatus = GetArchiveStatus();
            break;
        }
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.PathMode = 2;
        record.OverwriteAll = 1;
        arj::CopyString(record.OutputDir, engineOut.c_str(), sizeof record.OutputDir);
        SetDecompExtraFeatures(&record);
        size_t named = 0;
        SetSetFileNameProc(&named, CountName);
        FileMaskList masks;
        InitFileMaskList(&masks);
        for (size_t i = start; i < r.Listed.size(); ++i) AppendFileMask(r.Listed[i].c_str(), &masks);
        ExtractFileMaskListArc(&masks);
        DoneFileMaskList(&masks);
        const uint32_t status = GetArchiveStatus();
        r.EndStatus = status;
        r.Skipped = GetSkippedRangeArc(-1, nullptr, nullptr, nullptr);
        r.SkippedBytes = 0;
        for (int32_t i = 0; i < r.Skipped; ++i) {
            uint32_t length = 0;
            GetSkippedRangeArc(i, nullptr, nullptr, &length);
            r.SkippedBytes += length;
        }
        DoneArcFile();
        const bool archiveLevel = status == 0 || status == StatusArchiveDamaged || status == StatusArchiveTruncated;
        if ((archiveLevel && start + named >= r.Listed.size()) || named == 0) break;
        const size_t failed = start + named - 1;
        r.Failed.insert(r.Listed[failed]);
        start = failed + 1;
        if (start >= r.Listed.size()) break;
    }
    return r;
}

std::string NativeName(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

class Recovering : public ::testing::Test {
protected:
    void TearDown() override { DoneArcFile(); }

    // The reference archive, its entries and their files.
    void Load(const std::string& fixture) {
        original = arjtest::ReadWholeFile(arjtest::DataFile("fixtures/archives/" + fixture));
        ASSERT_FALSE(original.empty());
        ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("good.arj"), original));
        entries = ListEntries(work.EngineFile("good.arj"));
        ASSERT_GE(entries.size(), 8u);
        const Recovery good = RecoverInto(work.EngineFile("good.arj"), ref.Engine());
        ASSERT_EQ(good.EndStatus, 0u);
        ASSERT_TRUE(good.Failed.empty());
        ASSERT_EQ(good.Skipped, 0);
    }
    // The names whose files came back in out equal to the reference's.
    std::set<std::string> CameBack(const arjtest::TempDir& out) const {
        std::set<std::string> back;
        for (const Listed& entry : entries) {
            const std::string file = NativeName(entry.Name);
            if (!arjtest::FileExists(out.NativeFile(file))) continue;
            if (arjtest::ReadWholeFile(out.NativeFile(file)) == arjtest::ReadWholeFile(ref.NativeFile(file)))
                back.insert(entry.Name);
        }
        return back;
    }

    arjtest::TempDir work, ref;
    Bytes original;
    std::vector<Listed> entries;
};

enum class Damage { FirstId, HeaderByte, CutInEntry, Garbage, SectorInData, SectorOverHeader, StartLost };

// One kind of damage each: the entries that must come back byte for byte,
// those listed that fail, and the status the last run ends with.
TEST_F(Recovering, EachKindOfDamageGivesBackEveryWholeEntry) {
    Load("method1.arj");
    const size_t n = entries.size();
    // The entry with the most data, for the sectors.
    size_t big = 0;
    for (size_t i = 0; i < n; ++i)
        if (entries[i].End - entries[i].HeaderPos > entries[big].End - entries[big].HeaderPos) big = i;
    ASSERT_GT(entries[big].End - entries[big].HeaderPos, 3u * 4096);
    const struct {
        const char* what;
        Damage damage;
        size_t at;
        std::vector<size_t> lost;    // entries that do not come back
        std::vector<size_t> failed;  // of them, those listed and failing
        uint32_t endStatus;
    } cases[] = {
        {"the id of the first entry's header", Damage::FirstId, 0, {0}, {}, StatusArchiveDamaged},
        {"a byte of the 5th entry's name", Damage::HeaderByte, 4, {4}, {}, StatusArchiveDamaged},
        {"a cut inside the 7th entry's data", Damage::CutInEntry, 6, {6, 7, 8, 9}, {6}, StatusBadTable},
        {"1,000 bytes of garbage between the 7th and 8th entries", Damage::Garbage, 7, {}, {}, StatusArchiveDamaged},
        {"a bad 4 KiB sector inside the largest entry's data", Damage::SectorInData, big, {big}, {big}, 0},
        {"a bad 4 KiB sector over the 3rd entry's header", Damage::SectorOverHeader, 2, {1, 2}, {1}, StatusArchiveDamaged},
        {"the first 10,000 bytes lost", Damage::StartLost, 0, {}, {}, StatusArchiveDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = original;
        std::vector<size_t> lost = c.lost;
        const Listed& e = entries[c.at];
        switch (c.damage) {
            case Damage::FirstId: b[e.HeaderPos + 1] = 0; break;
            case Damage::HeaderByte: b[e.HeaderPos + 4 + 30 + 2] ^= 0x20; break;
            case Damage::CutInEntry: b.resize((e.HeaderPos + e.End) / 2 + 40); break;
            case Damage::Garbage: {
                std::mt19937 random(7);
                Bytes garbage(1000);
                for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
                b.insert(b.begin() + e.HeaderPos, garbage.begin(), garbage.end());
                break;
            }
            case Damage::SectorInData: {
                const uint32_t sector = (e.HeaderPos / 4096 + 2) * 4096;
                ASSERT_LT(sector + 4096, e.End);
                std::memset(b.data() + sector, 0, 4096);
                break;
            }
            case Damage::SectorOverHeader: {
                // The sector that holds the header's id: the data before it
                // (the 2nd entry's) are hit too.
                const uint32_t sector = e.HeaderPos / 4096 * 4096;
                ASSERT_GT(sector, entries[1].HeaderPos);
                ASSERT_LT(sector + 4096, entries[3].HeaderPos);
                std::memset(b.data() + sector, 0, 4096);
                break;
            }
            case Damage::StartLost:
                b.erase(b.begin(), b.begin() + 10000);
                for (size_t i = 0; i < n; ++i)
                    if (entries[i].HeaderPos < 10000) lost.push_back(i);
                ASSERT_FALSE(lost.empty());
                break;
        }
        ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("damaged.arj"), b));
        arjtest::TempDir out;
        const Recovery r = RecoverInto(work.EngineFile("damaged.arj"), out.Engine());

        std::set<std::string> expected, failed;
        for (size_t i = 0; i < n; ++i)
            if (std::find(lost.begin(), lost.end(), i) == lost.end()) expected.insert(entries[i].Name);
        for (size_t i : c.failed) failed.insert(entries[i].Name);
        EXPECT_EQ(CameBack(out), expected);
        EXPECT_EQ(r.Failed, failed);
        // Nothing but whole entries and the failing ones is listed.
        EXPECT_EQ(r.Listed.size(), expected.size() + failed.size());
        if (c.endStatus != StatusBadTable)
            EXPECT_EQ(r.EndStatus, c.endStatus);
        else  // the cut entry fails as its decoder finds it
            EXPECT_NE(r.EndStatus, 0u);
        // What the walk passed over is reported, and only for damaged headers.
        EXPECT_EQ(r.Skipped > 0, c.damage != Damage::SectorInData && c.damage != Damage::CutInEntry);
        // A test says the same as the extraction.
        InitArcFile(work.EngineFile("damaged.arj").c_str());
        TestArc();
        EXPECT_NE(GetArchiveStatus(), 0u);
        DoneArcFile();
    }
}

// The skipped range of inserted garbage is the garbage, to the byte.
TEST_F(Recovering, SkippedRangeIsWhatWasInserted) {
    Load("method4.arj");
    Bytes b = original;
    const uint32_t at = entries[3].HeaderPos;
    b.insert(b.begin() + at, 777, 0x60);  // id-like filler
    ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("damaged.arj"), b));
    InitArcFile(work.EngineFile("damaged.arj").c_str());
    ArcFileList list;
    InitArcFileList(&list);
    FileMaskList masks;
    InitFileMaskList(&masks);
    BuildArcFileList(&list, &masks);
    EXPECT_EQ(static_cast<size_t>(list.Count), entries.size());
    DoneArcFileList(&list);
    int32_t volume = -1;
    uint32_t offset = 0, length = 0;
    EXPECT_EQ(GetSkippedRangeArc(0, &volume, &offset, &length), 1);
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(offset, at);
    EXPECT_EQ(length, 777u);
    // Out of range: nothing filled, the count still given.
    offset = 5;
    EXPECT_EQ(GetSkippedRangeArc(1, nullptr, &offset, nullptr), 1);
    EXPECT_EQ(offset, 5u);
    // Another archive attached forgets them.
    InitArcFile(work.EngineFile("good.arj").c_str());
    EXPECT_EQ(GetSkippedRangeArc(0, nullptr, nullptr, nullptr), 0);
    DoneArcFile();
}

// An extended header with a wrong CRC-32 makes its entry damaged, not the
// archive unreadable: the entries around it come back, it fails by name,
// and the archive ends damaged.  A file with no header at all stays refused.
TEST(RecoveringBuilt, BadExtendedHeaderFailsItsEntryOnly) {
    arjtest::TempDir work, out;
    std::vector<arjtest::EntrySpec> entries(3);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].Name = "f" + std::to_string(i) + ".txt";
        const std::string text = "contents of file " + std::to_string(i);
        entries[i].Data.assign(text.begin(), text.end());
        entries[i].Extended = {Bytes{'X', 1, 2, 3, 4}};
    }
    Bytes b = arjtest::MakeArchive(entries);
    const std::string marked(b.begin(), b.end());
    const size_t second = marked.find("f1.txt");
    ASSERT_NE(second, std::string::npos);
    const size_t ext = marked.find("X\x01\x02\x03\x04", second);
    b[ext + 2] ^= 0xFF;
    ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("x.arj"), b));
    const Recovery r = RecoverInto(work.EngineFile("x.arj"), out.Engine());
    EXPECT_EQ(r.Listed.size(), 3u);
    EXPECT_EQ(r.Failed, (std::set<std::string>{"f1.txt"}));
    EXPECT_EQ(r.EndStatus, static_cast<uint32_t>(StatusArchiveDamaged));
    EXPECT_EQ(out.Files(), (std::vector<std::string>{"f0.txt", "f2.txt"}));

    // The rewrites refuse it, as any damaged archive.
    InitArcFile(work.EngineFile("x.arj").c_str());
    FileMaskList masks;
    InitFileMaskList(&masks);
    AppendFileMask("f0.txt", &masks);
    EXPECT_EQ(DeleteFileMaskListArc(&masks), static_cast<int32_t>(StatusArchiveDamaged));
    DoneFileMaskList(&masks);
    DoneArcFile();
    EXPECT_EQ(arjtest::ReadWholeFile(work.NativeFile("x.arj")), b);

    for (const Bytes& none : {Bytes(5000, 0x60), Bytes(3, 0xEA)}) {
        ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("none.arj"), none));
        InitArcFile(work.EngineFile("none.arj").c_str());
        EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusNotArchive));
        DoneArcFile();
    }
}

// An archive whose start is lost is read, but never rewritten: the entries
// before the damage would be dropped for good.
TEST_F(Recovering, ArchiveWithoutItsStartIsNeverRewritten) {
    Load("method2.arj");
    const Bytes b(original.begin() + 5000, original.end());
    ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("cut.arj"), b));
    InitArcFile(work.EngineFile("cut.arj").c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
    FileMaskList masks;
    InitFileMaskList(&masks);
    AppendFileMask(entries.back().Name.c_str(), &masks);
    EXPECT_EQ(DeleteFileMaskListArc(&masks), static_cast<int32_t>(StatusArchiveDamaged));
    DoneFileMaskList(&masks);
    SetArchiveStatus(0);
    char text[] = "new";
    ArcComment comment;
    std::memset(&comment, 0, sizeof comment);
    comment.Text = text;
    comment.Length = 3;
    SetMainCommentArc(&comment);
    EXPECT_EQ(GetArchiveStatus(), static_cast<uint32_t>(StatusArchiveDamaged));
    DoneArcFile();
    EXPECT_EQ(arjtest::ReadWholeFile(work.NativeFile("cut.arj")), b);
}

// Random damage over copies of the reference archives: a flipped run of
// bytes, inserted bytes or deleted bytes anywhere.  Every entry whose bytes
// the damage left alone must come back, nothing that is not an entry of
// the archive may be listed (a false find), and the run must not end as a
// success unless the damage hit no header (the data alone).
TEST(RecoveringMutations, EveryWholeEntryComesBackAndNothingFalseIsFound) {
    const char* fixtures[] = {"method0.arj", "method1.arj", "method3.arj", "method4.arj", "comments.arj",
                              "dos-headers.arj", "behind-50000.arj"};
    std::mt19937 random(20270102);
    // ARJ_RECOVERY_COPIES sets the copies per archive for a longer run.
    const char* asked = std::getenv("ARJ_RECOVERY_COPIES");
    const int perArchive = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 30;
    arjtest::TempDir work;
    int copies = 0, whole = 0, recovered = 0, falseFinds = 0, silent = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const char* fixture : fixtures) {
        const Bytes original = arjtest::ReadWholeFile(arjtest::DataFile(std::string("fixtures/archives/") + fixture));
        ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("good.arj"), original));
        const std::vector<Listed> entries = ListEntries(work.EngineFile("good.arj"));
        ASSERT_FALSE(entries.empty()) << fixture;
        std::set<std::tuple<std::string, uint32_t, uint32_t>> known;
        for (const Listed& e : entries) known.insert({e.Name, e.Crc, e.Size});
        for (int copy = 0; copy < perArchive; ++copy) {
            Bytes b = original;
            const int kind = static_cast<int>(random() % 3);
            const uint32_t pos = static_cast<uint32_t>(random() % b.size());
            const uint32_t length = 1 + static_cast<uint32_t>(random() % (random() % 2 ? 16 : 6000));
            const uint32_t end = std::min<uint32_t>(pos + length, static_cast<uint32_t>(b.size()));
            if (kind == 0) {
                for (uint32_t i = pos; i < end; ++i) b[i] = static_cast<uint8_t>(random());
            } else if (kind == 1) {
                Bytes garbage(length);
                for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
                b.insert(b.begin() + pos, garbage.begin(), garbage.end());
            } else {
                b.erase(b.begin() + pos, b.begin() + end);
            }
            ++copies;
            ASSERT_TRUE(arjtest::WriteWholeFile(work.NativeFile("damaged.arj"), b));
            // The entries the damage left alone (an insertion at an entry's
            // first byte leaves it whole).
            std::set<std::string> intact;
            for (const Listed& e : entries) {
                const bool hit = kind == 1 ? pos > e.HeaderPos && pos < e.End : pos < e.End && end > e.HeaderPos;
                if (!hit) intact.insert(e.Name);
            }
            arjtest::TempDir out;
            const Recovery r = RecoverInto(work.EngineFile("damaged.arj"), out.Engine());
            whole += static_cast<int>(intact.size());
            for (const Listed& e : entries) {
                if (intact.count(e.Name) == 0) continue;
                const Bytes got = arjtest::ReadWholeFile(out.NativeFile(NativeName(e.Name)));
                uint32_t crc = got.empty() ? 0 : arjtest::Crc32(got.data(), got.size());
                if (got.size() == e.Size && (crc == e.Crc || e.Size == 0)) ++recovered;
                else ADD_FAILURE() << fixture << " copy " << copy << " kind " << kind << " at " << pos << "+" << length
                                   << ": " << e.Name << " did not come back";
            }
            // A listed entry that is none of the archive's: another name, CRC
            // or size than every entry has.
            for (const Listed& e : ListEntries(work.EngineFile("damaged.arj")))
                if (known.count({e.Name, e.Crc, e.Size}) == 0) ++falseFinds;
            const bool anyLost = intact.size() < entries.size();
            if (anyLost && r.EndStatus == 0 && r.Failed.empty()) ++silent;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("mutation run: %d damaged copies, %d of %d whole entries recovered, %d false finds, "
                "%d silent losses, %.1f s\n",
                copies, recovered, whole, falseFinds, silent, seconds);
    RecordProperty("copies", copies);
    RecordProperty("whole", whole);
    RecordProperty("recovered", recovered);
    RecordProperty("false_finds", falseFinds);
    EXPECT_EQ(recovered, whole);
    EXPECT_EQ(falseFinds, 0);
    EXPECT_EQ(silent, 0);
}

}  // namespace
