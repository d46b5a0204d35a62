// Testing and extraction on worker threads: with one thread and with eight
// the host sees the same run.  Each case runs once per thread count and
// records every callback with its arguments, what the file system showed
// at each name and replace callback (so nothing of a file is written before
// its turn), the thread each callback came on, the status and every file
// the run left; the two records must be equal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "arjengine.h"
#include "platform/fault_injection.h"
#include "support/arj_builder.h"
#include "support/file_links.h"
#include "support/fixture_entries.h"
#include "support/test_files.h"

using arjtest::Bytes;

namespace {

constexpr int32_t AnswerAll = -1;  // the host's "all": yes now and to every later question

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// What the host saw of one run.
struct HostRecord {
    std::vector<std::string> Calls;
    std::thread::id Caller;
    bool OtherThread = false;
    int32_t CancelAtProgress = 0;  // the progress call (from 1) answered 0; 0 for none
    int32_t ProgressCalls = 0;
    std::vector<int32_t> Answers;  // to the replace questions in turn
    size_t Asked = 0;
    bool AllSaid = false;
    std::string LastDestination;
    std::string OutputFolder;  // cut from the paths noted: each run has its own
    std::pair<std::string, std::string> WriteAtName;  // the ending of an output path; a native path
    bool StopFailingAtName = false;
    bool PauseAtStart = false;

    std::string Shown(const std::string& path) const {
        return path.compare(0, OutputFolder.size(), OutputFolder) == 0 ? "OUT" + path.substr(OutputFolder.size()) : path;
    }
    void Note(const std::string& call) {
        if (std::this_thread::get_id() != Caller) OtherThread = true;
        Calls.push_back(call);
    }
};

// The output path's state as the host would find it.
std::string OnDisk(const std::string& enginePath) {
    const std::string native = arjtest::NativePath(enginePath);
    if (!arjtest::FileExists(native)) return "absent";
    return "holds '" + Text(arjtest::ReadWholeFile(native)) + "'";
}

void ARJCALLBACK OnSignal(void* user, int64_t total, int32_t code) {
    HostRecord& r = *static_cast<HostRecord*>(user);
    r.Note("signal " + std::to_string(total) + " " + std::to_string(code));
    // Time for the workers to be well ahead before the first entry's turn.
    if (r.PauseAtStart) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void ARJCALLBACK OnName(void* user, const char* source, const char* destination) {
    HostRecord& r = *static_cast<HostRecord*>(user);
    r.LastDestination = destination;
    r.Note(std::string("name ") + source + " -> " + r.Shown(destination) + ", " + OnDisk(destination));
    if (r.StopFailingAtName) {
        arj::fault::FailEvery(arj::FaultSite::Write, false);
        r.StopFailingAtName = false;
    }
    const std::string& ending = r.WriteAtName.first;
    const std::string path = destination;
    if (!ending.empty() && path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
        arjtest::WriteWholeFile(r.WriteAtName.second, Bytes{'h', 'o', 's', 't', '\'', 's'});
}

int32_t ARJCALLBACK OnEntryFailed(void* user, const char* name, uint32_t status) {
    static_cast<HostRecord*>(user)->Note(std::string("failed ") + name + " " + std::to_string(status));
    return 1;
}

int32_t ARJCALLBACK OnProgress(void* user, int32_t percent, int32_t bytes) {
    HostRecord& r = *static_cast<HostRecord*>(user);
    r.Note("progress " + std::to_string(percent) + " " + std::to_string(bytes));
    return ++r.ProgressCalls == r.CancelAtProgress ? 0 : 1;
}

int32_t ARJCALLBACK OnReplace(void* user, const FindDataRecord* existing, const FindDataRecord* replacement) {
    HostRecord& r = *static_cast<HostRecord*>(user);
    int32_t answer = 0;
    if (!r.AllSaid && r.Asked < r.Answers.size()) answer = r.Answers[r.Asked];
    ++r.Asked;
    if (answer == AnswerAll) {
        r.AllSaid = true;
        answer = 0;
    }
    r.Note("replace " + std::to_string(existing->FileSizeLow) + " by " + replacement->FileName + " " +
           std::to_string(replacement->FileSizeLow) + ", " + OnDisk(r.LastDestination) + ", answer " +
           std::to_string(answer));
    return answer;
}

Bytes PseudoRandom(size_t size, uint32_t seed) {
    Bytes b(size);
    for (uint8_t& byte : b) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 23);
    }
    return b;
}

Bytes Lines(size_t size, int seed) {
    Bytes b;
    for (int i = 0; b.size() < size; ++i) {
        const std::string line = "entry " + std::to_string(seed) + " line " + std::to_string(i * 7919 % 1009) + "\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    b.resize(size);
    return b;
}

// The archive every case reads: a long compressed entry (29 windows), small
// compressed ones on both sides of a stored one of five 64 KB chunks, and an
// empty one; made by the engine, then damaged as a case asks.
class ThreadedRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = new arjtest::TempDir;
        std::vector<std::pair<std::string, Bytes>> files = {
            {"a/book1", arjtest::ReadWholeFile(arjtest::DataFile("corpus/calgary/book1"))}};
        for (int i = 0; i < 24; ++i) {
            if (i == 12) files.push_back({"a/random.bin", PseudoRandom(300000, 7)});
            const std::string name = std::string("many/") + (i < 10 ? "0" : "") + std::to_string(i) + ".txt";
            files.push_back({name, Lines(3000 + static_cast<size_t>(i) * 1700, i)});
        }
        files.push_back({"e/empty.dat", {}});
        Build("good.arj", files);
        // Small files in folders two and three deep, for runs that end
        // before some folders are reached.
        Build("nested.arj", {{"top/1.txt", Lines(4000, 1)},
                             {"top/2.txt", Lines(5000, 2)},
                             {"top/sub/deeper/3.txt", Lines(6000, 3)},
                             {"top/sub/deeper/4.txt", Lines(7000, 4)},
                             {"other/5.txt", Lines(3000, 5)},
                             {"other/x/6.txt", Lines(2000, 6)},
                             {"other/x/y/7.txt", Lines(2500, 7)}});
    }
    static void Build(const std::string& archive, const std::vector<std::pair<std::string, Bytes>>& files) {
        arjtest::TempDir source;
        CreateArcFile(work->EngineFile(archive).c_str());
        CompExtraFeatures options;
        std::memset(&options, 0, sizeof options);
        options.CompressionMethod = 1;
        options.PathMode = 1;
        std::strncpy(options.SourceBaseDir, source.Engine().c_str(), sizeof options.SourceBaseDir - 1);
        SetCompExtraFeatures(&options);
        FileMaskList list;
        InitFileMaskList(&list);
        for (const auto& file : files) {
            std::string native = source.NativeFile(file.first);
            std::filesystem::create_directories(std::filesystem::path(native).parent_path());
            arjtest::WriteWholeFile(native, file.second);
            std::string engineName = file.first;
            for (char& c : engineName)
                if (c == '/') c = '\\';
            AppendFileMask(engineName.c_str(), &list);
        }
        ASSERT_EQ(CompressFileMaskListArc(&list), 0u);
        DoneFileMaskList(&list);
        DoneArcFile();
    }
    static void TearDownTestSuite() {
        delete work;
        work = nullptr;
    }
    void TearDown() override {
        SetThreadCountArc(0);
        DoneArcFile();
    }

    // The archive damaged as a case asks: the bytes at offset (from the
    // entry's first compressed byte) of the entry named replaced by bytes.
    static std::string Damaged(const std::string& tag, const std::string& entryName, uint32_t offset,
                               const Bytes& bytes, const std::string& of = "good.arj") {
        Bytes archive = arjtest::ReadWholeFile(work->NativeFile(of));
        for (const arjtest::FixtureEntry& entry : arjtest::ReadFixtureEntries(archive))
            if (entry.Name == entryName)
                std::memcpy(archive.data() + entry.DataOffset + offset, bytes.data(), bytes.size());
        arjtest::WriteWholeFile(work->NativeFile(tag + ".arj"), archive);
        return work->EngineFile(tag + ".arj");
    }

    struct Case {
        std::string Archive;
        bool Testing = false;
        int32_t KeepBroken = 0;
        int32_t CancelAtProgress = 0;
        std::map<std::string, std::string> Existing;  // output files there before the run
        std::vector<int32_t> Answers;                 // to the replace questions
        bool GoOnPastFailures = false;                // the failed-entry callback says go on
        // At the name callback of the output path ending in the first, the
        // host writes the second (an output path) with "host's".
        std::pair<std::string, std::string> WriteAtName;
        // Every write fails until the first name callback (workers write
        // before it, the calling thread after), or all through the run.
        bool WritesFailUntilFirstName = false;
        bool WritesFail = false;
        bool PauseAtStart = false;  // the host takes its time at the run's start
        // The folder swapped for a link to a folder outside at the given
        // look along an output path (from 1), just before the folder opens.
        std::string SwapFolder;
        int32_t SwapAtLook = 0;
    };
    struct Outcome {
        std::vector<std::string> Calls;
        uint32_t Status = 0;
        std::map<std::string, std::string> Files;  // what the output folder holds afterwards
        std::set<std::string> Folders;             // and its folders
        std::vector<std::string> Outside;          // what the swapped-in link leads to
        bool OtherThread = false;
    };

    struct Swapper {
        std::string Folder, Moved, Target;
        int32_t At = 0, Looks = 0;
        bool Done = false;  // the link stands where the folder was
    };
    static void SwapAtLook(void* context) {
        Swapper& swap = *static_cast<Swapper*>(context);
        if (++swap.Looks != swap.At) return;
        std::error_code error;
        std::filesystem::rename(swap.Folder, swap.Moved, error);
        swap.Done = !error && arjtest::MakeSymbolicLink(swap.Target, swap.Folder);
    }

    static Outcome Run(const Case& c, int32_t threads) {
        SetThreadCountArc(threads);
        arjtest::TempDir out;
        for (const auto& file : c.Existing) {
            const std::string native = out.NativeFile(file.first);
            std::filesystem::create_directories(std::filesystem::path(native).parent_path());
            arjtest::WriteWholeFile(native, Bytes(file.second.begin(), file.second.end()));
        }
        HostRecord record;
        record.Caller = std::this_thread::get_id();
        record.CancelAtProgress = c.CancelAtProgress;
        record.Answers = c.Answers;
        record.OutputFolder = out.Engine();
        if (!c.WriteAtName.first.empty())
            record.WriteAtName = {c.WriteAtName.first, out.NativeFile(c.WriteAtName.second)};
        record.StopFailingAtName = c.WritesFailUntilFirstName;
        record.PauseAtStart = c.PauseAtStart;
        arjtest::TempDir outside;
        Swapper swap;
        if (c.SwapAtLook > 0) {
            swap = {out.NativeFile(c.SwapFolder), out.NativeFile(c.SwapFolder + ".moved"), outside.Native(), c.SwapAtLook, 0};
            arj::fault::SetHook(arj::fault::HookPoint::OutputPathChecked, SwapAtLook, &swap);
        }
        if (c.WritesFail || c.WritesFailUntilFirstName) arj::fault::FailEvery(arj::FaultSite::Write, true);
        InitArcFile(c.Archive.c_str());
        if (c.GoOnPastFailures) SetEntryFailedProc(&record, OnEntryFailed);
        SetSetSignalProc(&record, OnSignal);
        SetSetFileNameProc(&record, OnName);
        SetSetProgressProc(&record, OnProgress);
        SetOkToReplaceProc(&record, OnReplace);
        DecompExtraFeatures options;
        std::memset(&options, 0, sizeof options);
        options.PathMode = 2;
        options.KeepBrokenFiles = c.KeepBroken;
        std::strncpy(options.OutputDir, out.Engine().c_str(), sizeof options.OutputDir - 1);
        SetDecompExtraFeatures(&options);
        if (c.Testing) {
            TestArc();
        } else {
            FileMaskList everything = {nullptr, nullptr};
            ExtractFileMaskListArc(&everything);
        }
        Outcome outcome;
        outcome.Status = GetArchiveStatus();
        arj::fault::Reset();
        DoneArcFile();
        outcome.Calls = record.Calls;
        outcome.OtherThread = record.OtherThread;
        if (c.SwapAtLook > 0) {
            outcome.Outside = outside.Files();
            EXPECT_TRUE(swap.Done) << "the swap came";
            if (swap.Done) arjtest::RemoveSymbolicLink(swap.Folder);
        }
        for (const std::string& name : out.Files()) outcome.Files[name] = Text(arjtest::ReadWholeFile(out.NativeFile(name)));
        for (const auto& item : std::filesystem::recursive_directory_iterator(out.Native()))
            if (item.is_directory()) outcome.Folders.insert(item.path().lexically_relative(out.Native()).generic_string());
        return outcome;
    }

    // Runs c with one thread and with eight; the host must see the same.
    static Outcome ExpectSameOnEightThreads(const Case& c) {
        const Outcome one = Run(c, 1);
        const Outcome eight = Run(c, 8);
        EXPECT_EQ(eight.Status, one.Status);
        EXPECT_EQ(eight.Calls, one.Calls);
        EXPECT_EQ(eight.Files, one.Files);
        EXPECT_EQ(eight.Folders, one.Folders);
        EXPECT_EQ(eight.Outside, one.Outside);
        // No file left under a temporary name.
        for (const auto& file : eight.Files) EXPECT_EQ(file.first.find(".$XT"), std::string::npos) << file.first;
        EXPECT_FALSE(one.OtherThread);
        EXPECT_FALSE(eight.OtherThread);
        return one;
    }

    static arjtest::TempDir* work;
};

arjtest::TempDir* ThreadedRuns::work = nullptr;

int32_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
    int32_t n = 0;
    for (const std::string& call : calls) n += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

TEST_F(ThreadedRuns, WholeArchiveTestsAndExtractsAlike) {
    for (const bool testing : {true, false}) {
        SCOPED_TRACE(testing ? "test" : "extract");
        Case c;
        c.Archive = work->EngineFile("good.arj");
        c.Testing = testing;
        const Outcome outcome = ExpectSameOnEightThreads(c);
        EXPECT_EQ(outcome.Status, 0u);
        EXPECT_EQ(Count(outcome.Calls, "name "), 27);
        EXPECT_EQ(outcome.Files.size(), testing ? 0u : 27u);
    }
}

TEST_F(ThreadedRuns, FailingEntryEndsTheRunAlike) {
    struct Damage {
        const char* Tag;
        const char* Entry;
        uint32_t Offset;
        Bytes With;
        uint32_t Status;
    };
    const std::vector<Damage> damages = {
        // A stored entry with other bytes: its CRC-32 differs.
        {"crc", "a/random.bin", 100000, {0x55, 0xAA}, 9962},
        // A compressed entry whose first block header sends more pre-code
        // lengths than there are: a bad table before any window.
        {"table", "many/16.txt", 2, {0xFF, 0xFF}, 9964},
        // The long entry garbled far in: a bad table after many windows,
        // which a kept file holds.
        {"garbled", "a/book1", 150000, Bytes(64, 0), 9964},
    };
    for (const Damage& d : damages) {
        const std::string archive = Damaged(d.Tag, d.Entry, d.Offset, d.With);
        for (const bool testing : {true, false}) {
            for (const int32_t keep : {0, 1}) {
                if (testing && keep) continue;
                SCOPED_TRACE(std::string(d.Tag) + (testing ? " test" : " extract") + (keep ? " keeping" : ""));
                Case c;
                c.Archive = archive;
                c.Testing = testing;
                c.KeepBroken = keep;
                const Outcome outcome = ExpectSameOnEightThreads(c);
                EXPECT_EQ(outcome.Status, d.Status);
                EXPECT_LT(Count(outcome.Calls, "name "), 27);
            }
        }
    }
}

TEST_F(ThreadedRuns, CancelThroughProgressDropsTheWorkAhead) {
    // Inside the long first entry, and inside the stored one, whose copy
    // reports on to its end.
    for (const int32_t cancelAt : {10, 40}) {
        for (const bool testing : {true, false}) {
            SCOPED_TRACE("cancel at " + std::to_string(cancelAt) + (testing ? " test" : " extract"));
            Case c;
            c.Archive = work->EngineFile("good.arj");
            c.Testing = testing;
            c.KeepBroken = 1;  // the kept file shows how far writing went
            c.CancelAtProgress = cancelAt;
            const Outcome outcome = ExpectSameOnEightThreads(c);
            EXPECT_EQ(outcome.Status, 2926u);
            EXPECT_LT(Count(outcome.Calls, "name "), 27);
            // The kept file holds every window reported, and no more.
            if (!testing && cancelAt == 10) {
                EXPECT_EQ(outcome.Files.at("a/book1"),
                          Text(arjtest::ReadWholeFile(arjtest::DataFile("corpus/calgary/book1"))).substr(0, 10 * 26624));
            }
        }
    }
}

TEST_F(ThreadedRuns, ReplaceQuestionComesBeforeAnyByteOfItsFile) {
    const std::map<std::string, std::string> existing = {
        {"many/03.txt", "old 3"}, {"many/05.txt", "old 5"}, {"a/random.bin", "old random"},
        {"many/20.txt", "old 20"}, {"e/empty.dat", "old empty"}};
    struct Answers {
        const char* Said;
        std::vector<int32_t> Each;
        uint32_t Status;
    };
    const std::vector<Answers> answers = {
        {"no, yes, all", {1, 0, AnswerAll}, 0},
        {"yes, stop", {0, 2}, 2926},
    };
    for (const Answers& a : answers) {
        SCOPED_TRACE(a.Said);
        Case c;
        c.Archive = work->EngineFile("good.arj");
        c.Existing = existing;
        c.Answers = a.Each;
        const Outcome outcome = ExpectSameOnEightThreads(c);
        EXPECT_EQ(outcome.Status, a.Status);
        EXPECT_EQ(outcome.Files.at("many/03.txt"), a.Each[0] == 1 ? "old 3" : Text(Lines(3000 + 3 * 1700, 3)));
    }
}

// A run that ends before its last entry leaves what it leaves on one
// thread: the workers' files and folders made ahead of entries the run did
// not reach go.
TEST_F(ThreadedRuns, RunEndingEarlyLeavesNothingWrittenAhead) {
    struct Ending {
        const char* Said;
        std::string Archive;
        int32_t CancelAt;
        std::set<std::string> Folders;  // what stays
    };
    const std::string nested = Damaged("nested-crc", "top/2.txt", 3, {0x00, 0x11, 0x22, 0x33}, "nested.arj");
    const std::vector<Ending> endings = {
        {"a failed entry", nested, 0, {"top"}},
        {"a cancel in the first file", work->EngineFile("good.arj"), 10, {"a"}},
        {"a cancel in the stored file", work->EngineFile("good.arj"), 40, {"a", "many"}},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.Said);
        Case c;
        c.Archive = e.Archive;
        c.CancelAtProgress = e.CancelAt;
        const Outcome outcome = ExpectSameOnEightThreads(c);
        EXPECT_NE(outcome.Status, 0u);
        EXPECT_EQ(outcome.Folders, e.Folders);
    }
}

// What a worker meets writing ahead never reaches the host: the entry is
// written at its turn, which meets and reports what it meets.
TEST_F(ThreadedRuns, WorkersFailingWritesSurfaceOnlyAtTheTurn) {
    {
        SCOPED_TRACE("writes fail before the run's first name only");
        Case c;
        c.Archive = work->EngineFile("good.arj");
        c.WritesFailUntilFirstName = true;
        c.PauseAtStart = true;  // the workers write (and fail) first
        const Outcome outcome = ExpectSameOnEightThreads(c);
        EXPECT_EQ(outcome.Status, 0u);
        EXPECT_EQ(outcome.Files.size(), 27u);
    }
    {
        SCOPED_TRACE("every write fails, the host going on past each failure");
        Case c;
        c.Archive = work->EngineFile("nested.arj");
        c.WritesFail = true;
        c.GoOnPastFailures = true;
        const Outcome outcome = ExpectSameOnEightThreads(c);
        EXPECT_EQ(Count(outcome.Calls, "failed "), 7);
        EXPECT_TRUE(outcome.Files.empty());
    }
}

// A name the host takes during the run, after a worker found it free: the
// question comes at its turn, and the no keeps the host's file.
TEST_F(ThreadedRuns, HostsNoKeepsAFileMadeMeanwhile) {
    Case c;
    c.Archive = work->EngineFile("good.arj");
    c.WriteAtName = {"03.txt", "many/20.txt"};
    c.Answers = {1};
    c.PauseAtStart = true;  // many/20.txt is written ahead by then
    const Outcome outcome = ExpectSameOnEightThreads(c);
    EXPECT_EQ(outcome.Status, 0u);
    EXPECT_EQ(Count(outcome.Calls, "replace "), 1);
    EXPECT_EQ(outcome.Files.at("many/20.txt"), "host's");
}

// A file whose name a later entry takes as a folder: the folder is never
// made ahead of the file's turn, which finds the name free as on one
// thread (the later entry then fails, its folder a file).
TEST_F(ThreadedRuns, NoFolderIsMadeAheadWhereAnEarlierFileGoes) {
    std::vector<arjtest::EntrySpec> entries;
    for (const char* name : {"x", "x\\y.txt", "z\\after.txt"}) {
        arjtest::EntrySpec entry;
        entry.Name = name;
        const std::string text = std::string("data of ") + name;
        entry.Data.assign(text.begin(), text.end());
        entries.push_back(entry);
    }
    arjtest::WriteWholeFile(work->NativeFile("file-then-folder.arj"), arjtest::MakeArchive(entries));
    Case c;
    c.Archive = work->EngineFile("file-then-folder.arj");
    c.GoOnPastFailures = true;
    c.PauseAtStart = true;
    const Outcome outcome = ExpectSameOnEightThreads(c);
    EXPECT_EQ(outcome.Files.at("x"), "data of x");
    EXPECT_EQ(Count(outcome.Calls, "replace "), 0);
    EXPECT_EQ(Count(outcome.Calls, "failed "), 1);
}

// A folder swapped for a link to a folder outside while files of it wait,
// written ahead: nothing reaches the outside folder, the files go where one
// thread puts them.
TEST_F(ThreadedRuns, FolderSwappedForALinkGetsNothingWrittenAheadThroughIt) {
    // The first file of many/ (no folder kept open yet), and a later one,
    // whose folder the run holds already.
    for (const int32_t look : {2, 5}) {
        SCOPED_TRACE("swapped at look " + std::to_string(look));
        Case c;
        c.Archive = work->EngineFile("good.arj");
        c.SwapFolder = "many";
        c.SwapAtLook = look;
        c.Existing = {{"many/old.txt", "old"}};  // the folder is there from the start
        c.PauseAtStart = true;                     // and files wait in it, written ahead
        const Outcome outcome = ExpectSameOnEightThreads(c);
        EXPECT_EQ(outcome.Status, static_cast<uint32_t>(StatusLinkInPath));
        EXPECT_TRUE(outcome.Outside.empty());
        EXPECT_EQ(outcome.Files.count("many.moved/old.txt"), 1u);
        // The folder the run holds from an earlier file takes the file (on
        // Windows the run lets go of it between files, and meets the link).
#ifdef _WIN32
        const bool held = false;
#else
        const bool held = look == 5;
#endif
        EXPECT_EQ(outcome.Files.count("many.moved/03.txt"), held ? 1u : 0u);
    }
}

}  // namespace
