// The archive summary GetExtraInfoArc takes by itself, as the scan reads the
// entries, against the summary of a list of every entry built first: the
// same summary, status and state on whole, damaged and cut archives, and
// after a read fails part way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "platform/fault_injection.h"
#include "support/arj_builder.h"
#include "support/fixture_entries.h"
#include "support/test_files.h"

using arj::Engine;
using arjtest::Bytes;
using arjtest::EntrySpec;

namespace {

EntrySpec File(const std::string& name, const std::string& data, uint8_t host = 0, const std::string& comment = "") {
    EntrySpec entry;
    entry.Name = name;
    entry.HostSystem = host;
    entry.Comment = comment;
    entry.Data.assign(data.begin(), data.end());
    return entry;
}

EntrySpec Folder(const std::string& name, uint8_t host, const std::string& comment = "") {
    EntrySpec entry = File(name, "", host, comment);
    entry.FileType = 3;
    entry.AccessMode = host == 2 ? 0x41ED : 0x10;
    entry.MinVersion = 9;
    return entry;
}

struct Outcome {
    ArchiveInfo info;     // what GetExtraInfoArc handed over
    ArchiveInfo summary;  // the engine's summary behind it
    uint32_t status;
    int32_t infoValid;
    int32_t readComments;
};

struct Fault {
    arj::FaultSite site;
    int nth;  // 0: none
};

// GetExtraInfoArc on a freshly attached archive with nothing listed
// (byList false), or what it did before it could summarise without a list
// (byList true): list every entry with their comments, take that list's
// summary, and leave the summary invalid again when all went well.
Outcome Summarise(const std::string& engineArchive, bool byList, Fault fault) {
    InitArcFile(engineArchive.c_str());
    EXPECT_EQ(GetArchiveStatus(), 0u);
    Outcome outcome;
    std::memset(&outcome.info, 0xA5, sizeof outcome.info);
    if (fault.nth > 0) arj::fault::FailAt(fault.site, fault.nth);
    if (byList) {
        Engine.ReadComments = 1;
        FileMaskList everything = {nullptr, nullptr};
        ArcFileList list = {0, nullptr, nullptr};
        BuildArcFileList(&list, &everything);
        DoneArcFileList(&list);
        if (GetArchiveStatus() == 0) {
            GetExtraInfoArc(&outcome.info);
            Engine.InfoValid = 0;
        }
    } else {
        GetExtraInfoArc(&outcome.info);
    }
    arj::fault::Reset();
    outcome.summary = Engine.Info;
    outcome.status = GetArchiveStatus();
    outcome.infoValid = Engine.InfoValid;
    outcome.readComments = Engine.ReadComments;
    DoneArcFile();
    return outcome;
}

void ExpectSameSummary(const std::string& engineArchive, const std::string& what, Fault fault = {}) {
    SCOPED_TRACE(what + (fault.nth > 0 ? ", fault at call " + std::to_string(fault.nth) : ""));
    const Outcome scanned = Summarise(engineArchive, false, fault);
    const Outcome listed = Summarise(engineArchive, true, fault);
    EXPECT_EQ(scanned.status, listed.status);
    EXPECT_EQ(scanned.infoValid, listed.infoValid);
    EXPECT_EQ(scanned.readComments, 1);
    EXPECT_EQ(std::memcmp(&scanned.info, &listed.info, sizeof scanned.info), 0)
        << "files " << scanned.info.FileCount << " / " << listed.info.FileCount << ", original "
        << scanned.info.TotalOriginal << " / " << listed.info.TotalOriginal << ", comments "
        << +scanned.info.CommentFlags << " / " << +listed.info.CommentFlags;
    EXPECT_EQ(std::memcmp(&scanned.summary, &listed.summary, sizeof scanned.summary), 0);
}

TEST(Summary, WithoutAListIsTheSummaryOfTheList) {
    for (const char* fixture : {"method0.arj", "method4.arj", "dos-headers.arj", "behind-50000.arj", "comments.arj",
                                "dirs-dos.arj", "dirs-unix.arj", "garbled-mid.arj", "oem-name.arj",
                                "unix-names.arj"})
        ExpectSameSummary(arjtest::EnginePath(arjtest::FixtureArchive(fixture)), fixture);

    EntrySpec garbled = File("g.bin", std::string(3000, 'g'));
    garbled.Flags = 0x01;
    EntrySpec longName = File(std::string(300, 'n') + ".txt", "long");
    const Bytes mixed = arjtest::MakeArchive({Folder("top", 2, "a folder's comment"), File("top/a.txt", "aaaa", 2),
                                              File("b.txt", std::string(5000, 'b'), 0, "b's comment"), garbled,
                                              longName, Folder("top/sub", 0), File("c.txt", "c", 2)},
                                             "the archive's comment");
    const Bytes plain = arjtest::MakeArchive({File("a.txt", "aaaa"), File("b.txt", "bb")});
    const size_t second = arjtest::MakeMainHeader("test.arj").size() + arjtest::MakeHeader(File("a.txt", "aaaa")).size() + 4;
    Bytes damaged = plain;
    damaged[second + 10] ^= 0x40;
    Bytes noMarker = plain;
    noMarker.resize(noMarker.size() - 4);
    Bytes cut = plain;
    cut.resize(second + 12);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", arjtest::MakeArchive({})},
        {"folders only", arjtest::MakeArchive({Folder("d", 0), Folder("e", 2)}, "comment")},
        {"mixed hosts, comments, folders", mixed},
        {"damaged second header", damaged},
        {"no end marker", noMarker},
        {"cut inside a header", cut},
    };
    arjtest::TempDir dir;
    for (const auto& c : cases) {
        arjtest::WriteWholeFile(dir.NativeFile("a.arj"), c.bytes);
        ExpectSameSummary(dir.EngineFile("a.arj"), c.what);
    }

    // A read that fails part way through a long archive, and an archive
    // that cannot be opened again: the same status, and the summary of what
    // was read stands.
    std::vector<EntrySpec> many;
    for (int i = 0; i < 4; ++i) many.push_back(File("f" + std::to_string(i), std::string(40000, 'x')));
    arjtest::WriteWholeFile(dir.NativeFile("a.arj"), arjtest::MakeArchive(many));
    for (int nth = 1; nth <= 3; ++nth)
        ExpectSameSummary(dir.EngineFile("a.arj"), "four long entries", {arj::FaultSite::Read, nth});
    ExpectSameSummary(dir.EngineFile("a.arj"), "four long entries, no open", {arj::FaultSite::Open, 1});
}

}  // namespace
