// Adding on several threads against adding on one: the same archive bytes,
// the same callbacks with the same arguments in the same order, the same
// status and the same leftovers after a cancel; and a file compressed ahead
// into memory, written at its turn, against the same file compressed
// straight into the archive, when a write fails or the host cancels at any
// point.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "rewrite/add_file.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/worker_thread.h"
#include "rewrite/add_pipeline.h"
#include "rewrite/file_job.h"
#include "support/arj_builder.h"
#include "support/test_data.h"
#include "support/test_files.h"

using arjtest::Bytes;

namespace {

void SetAddThreads(int threads) { SetThreadCountArc(threads); }

// Words in a random order: text that compresses, unlike RandomBytes.
Bytes Text(size_t n, uint32_t seed) {
    static const char* const words[] = {"archive ", "entry ", "header ", "window ", "match ", "literal ",
                                        "stream\n", "block ", "code ", "table\n", "of ", "the "};
    std::mt19937 random(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[random() % 12];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(n);
    return b;
}

using arjtest::RandomBytes;

// Every callback with its arguments, in order; the progress report numbered
// CancelAt (from 0) is answered 0.
struct Recorder {
    std::vector<std::string> Log;
    int CancelAt = -1;
    int Reports = 0;
    int32_t ReplaceAnswer = 0;
};

void ARJCALLBACK OnFileName(void* user, const char* source, const char* destination) {
    static_cast<Recorder*>(user)->Log.push_back(std::string("name ") + source + " " + destination);
}
int32_t ARJCALLBACK OnProgress(void* user, int32_t percent, int32_t bytes) {
    auto* r = static_cast<Recorder*>(user);
    r->Log.push_back("progress " + std::to_string(percent) + " " + std::to_string(bytes));
    return r->Reports++ == r->CancelAt ? 0 : 1;
}
int32_t ARJCALLBACK OnSkip(void* user, const char* path) {
    static_cast<Recorder*>(user)->Log.push_back(std::string("skip ") + path);
    return 1;
}
int32_t ARJCALLBACK OnReplace(void* user, const FindDataRecord* existing, const FindDataRecord* incoming) {
    auto* r = static_cast<Recorder*>(user);
    r->Log.push_back(std::string("replace ") + existing->FileName + " " + incoming->FileName);
    return r->ReplaceAnswer;
}

void Register(Recorder* r) {
    SetSetFileNameProc(r, OnFileName);
    SetSetProgressProc(r, OnProgress);
    SetSkipFileProc(r, OnSkip);
    SetOkToReplaceProc(r, OnReplace);
}

// The bytes behind the main header, whose stamps tell the time of writing.
Bytes Entries(const Bytes& archive) {
    if (archive.size() < 4) return archive;
    const size_t mainEnd = 4 + (archive[2] | archive[3] << 8) + 4 + 2;
    return Bytes(archive.begin() + static_cast<std::ptrdiff_t>(std::min(mainEnd, archive.size())), archive.end());
}

CompExtraFeatures Options(int32_t method, const std::string& sourceBase) {
    CompExtraFeatures record;
    std::memset(&record, 0, sizeof record);
    record.CompressionMethod = method;
    record.PathMode = 1;
    arj::CopyString(record.SourceBaseDir, sourceBase.c_str(), sizeof record.SourceBaseDir);
    return record;
}

// The listed paths: small files, a large one past what workers take, one
// that compresses to nothing (stored), an empty one, a directory, a file
// of several reads, and a path that is gone (the host skips it).
const std::vector<std::string> Listed = {
    "docs\\a.txt", "docs\\b.txt", "docs", "big.txt", "noise.bin", "empty.txt", "gone.txt",
    "mid.txt",     "docs\\c.txt", "tiny.txt"};

class AddThreads : public ::testing::Test {
protected:
    void SetUp() override {
        DoneArcFile();
        arj::CreateDirectoryTree(src.EngineFile("docs").c_str());
        Put("docs/a.txt", Text(3000, 1));
        Put("docs/b.txt", Text(70000, 2));
        Put("docs/c.txt", Text(40000, 3));
        Put("big.txt", Text(static_cast<size_t>(arj::WorkerFileLimit) + 100000, 4));
        Put("noise.bin", RandomBytes(100000, 5));
        Put("empty.txt", {});
        Put("mid.txt", Text(300000, 6));
        Put("tiny.txt", Text(2, 7));
    }
    void TearDown() override {
        SetAddThreads(0);
        SetSegmentedModeArc(0);
        arj::fault::Reset();
        DoneArcFile();
        CompExtraFeatures clean = Options(0, "");
        SetCompExtraFeatures(&clean);
    }

    void Put(const std::string& relative, const Bytes& bytes) {
        ASSERT_TRUE(arjtest::WriteWholeFile(src.NativeFile(relative), bytes));
    }

    struct Run {
        uint32_t Status;
        Bytes Archive;
        std::vector<std::string> Log;
        std::vector<std::string> Left;  // what the work folder holds afterwards
    };

    // Adds the listed paths with threads add threads: to a new archive, or
    // to the one in old when it is not empty.
    Run Add(int threads, const std::vector<std::string>& paths, const Bytes& old = {}, int cancelAt = -1,
            int32_t method = 1) {
        SetAddThreads(threads);
        std::remove(work.NativeFile("out.arj").c_str());
        if (old.empty()) {
            CreateArcFile(work.EngineFile("out.arj").c_str());
        } else {
            arjtest::WriteWholeFile(work.NativeFile("out.arj"), old);
            InitArcFile(work.EngineFile("out.arj").c_str());
        }
        Recorder recorder;
        recorder.CancelAt = cancelAt;
        Register(&recorder);
        CompExtraFeatures options = Options(method, src.Engine());
        SetCompExtraFeatures(&options);
        FileMaskList list;
        InitFileMaskList(&list);
        for (const std::string& p : paths) AppendFileMask(p.c_str(), &list);
        CompressFileMaskListArc(&list);
        const uint32_t status = GetArchiveStatus();
        DoneFileMaskList(&list);
        DoneArcFile();
        Bytes bytes;
        if (arjtest::FileExists(work.NativeFile("out.arj"))) bytes = arjtest::ReadWholeFile(work.NativeFile("out.arj"));
        return {status, bytes, recorder.Log, work.List()};
    }

    static int Count(const std::vector<std::string>& log, const std::string& prefix) {
        int n = 0;
        for (const std::string& line : log) n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    arjtest::TempDir work, src;
};

TEST_F(AddThreads, SeveralThreadsWriteWhatOneWrites) {
    for (const int32_t method : {1, 4, 0}) {
        const Run one = Add(1, Listed, {}, -1, method);
        ASSERT_EQ(one.Status, 0u) << method;
        // The run covers what it claims: every path named, the gone one
        // skipped, several reports per larger file (none when storing).
        EXPECT_EQ(Count(one.Log, "name "), static_cast<int>(Listed.size()));
        EXPECT_EQ(Count(one.Log, "skip "), 1);
        EXPECT_EQ(Count(one.Log, "progress ") > 100, method != 0);
        for (const int threads : {2, 8}) {
            SCOPED_TRACE("method " + std::to_string(method) + ", threads " + std::to_string(threads));
            const Run many = Add(threads, Listed, {}, -1, method);
            EXPECT_EQ(many.Status, 0u);
            EXPECT_EQ(Entries(many.Archive), Entries(one.Archive));
            EXPECT_EQ(many.Log, one.Log);
        }
    }
}

// Before each path the host is told the file-system path read (the source
// folder, then the path as listed) and, second, a backslash followed by the
// name handed to the header; in list order, however many threads compress.
TEST_F(AddThreads, TheHostIsToldTheSourcePathThenTheBackslashedName) {
    std::vector<std::string> expected;
    for (const std::string& p : Listed) expected.push_back("name " + src.Engine() + "\\" + p + " \\" + p);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const Run run = Add(threads, Listed);
        ASSERT_EQ(run.Status, 0u);
        std::vector<std::string> names;
        for (const std::string& line : run.Log)
            if (line.compare(0, 5, "name ") == 0) names.push_back(line);
        EXPECT_EQ(names, expected);
    }
}

TEST_F(AddThreads, ThreadsTheSystemRefusesAreDoneWithout) {
    const Run one = Add(1, Listed);
    ASSERT_EQ(one.Status, 0u);
    // None of eight workers, or only two of them, get a thread.
    for (const int32_t granted : {0, 2}) {
        SCOPED_TRACE("threads granted " + std::to_string(granted));
        arj::LimitWorkerThreadsForTest(granted);
        const Run many = Add(8, Listed);
        arj::LimitWorkerThreadsForTest(-1);
        EXPECT_EQ(many.Status, 0u);
        EXPECT_EQ(Entries(many.Archive), Entries(one.Archive));
        EXPECT_EQ(many.Log, one.Log);
    }
}

TEST_F(AddThreads, AnUpdateWritesWhatOneWrites) {
    SetAddThreads(1);
    const Run first = Add(1, {"docs\\a.txt", "mid.txt", "tiny.txt"});
    ASSERT_EQ(first.Status, 0u);
    Put("docs/a.txt", Text(5000, 8));  // replaced by the update
    const Run one = Add(1, Listed, first.Archive);
    ASSERT_EQ(one.Status, 0u);
    EXPECT_EQ(Count(one.Log, "replace "), 3);
    for (const int threads : {2, 8}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const Run many = Add(threads, Listed, first.Archive);
        EXPECT_EQ(many.Status, 0u);
        EXPECT_EQ(many.Archive, one.Archive);
        EXPECT_EQ(many.Log, one.Log);
        EXPECT_EQ(many.Left, std::vector<std::string>{"out.arj"});
    }
}

TEST_F(AddThreads, ACancelEndsAsWithOneThread) {
    const Run full = Add(1, Listed);
    ASSERT_EQ(full.Status, 0u);
    const int reports = Count(full.Log, "progress ");
    const Run first = Add(1, {"tiny.txt"});
    ASSERT_EQ(first.Status, 0u);
    // The first report (the search goes on to the next read), one inside
    // the first file, in the middle of the large file, and the last.
    for (const int cancelAt : {0, 1, reports / 2, reports - 1}) {
        for (const bool update : {false, true}) {
            SCOPED_TRACE("cancel at report " + std::to_string(cancelAt) + (update ? ", update" : ", new"));
            const Bytes old = update ? first.Archive : Bytes{};
            const Run one = Add(1, Listed, old, cancelAt);
            EXPECT_EQ(one.Status, static_cast<uint32_t>(StatusCancelled));
            if (update) {
                EXPECT_EQ(one.Archive, first.Archive);
                EXPECT_EQ(one.Left, std::vector<std::string>{"out.arj"});
            } else {
                EXPECT_TRUE(one.Left.empty());
            }
            for (const int threads : {2, 8}) {
                const Run many = Add(threads, Listed, old, cancelAt);
                EXPECT_EQ(many.Status, one.Status) << threads;
                EXPECT_EQ(many.Log, one.Log) << threads;
                EXPECT_EQ(many.Archive, one.Archive) << threads;
                EXPECT_EQ(many.Left, one.Left) << threads;
            }
        }
    }
}

// Segmented compression: the large file is compressed on the add threads
// too, and the archive, the callbacks and a cancel are still those of one
// thread; the default stays the classic stream.
TEST_F(AddThreads, SegmentedAddingWritesWhatOneThreadWrites) {
    const Run classic = Add(1, Listed, {}, -1, 4);
    ASSERT_EQ(classic.Status, 0u);
    EXPECT_EQ(SetSegmentedModeArc(7), 1);
    for (const int32_t method : {1, 4}) {
        const Run one = Add(1, Listed, {}, -1, method);
        ASSERT_EQ(one.Status, 0u) << method;
        if (method == 4) {
            EXPECT_NE(Entries(one.Archive), Entries(classic.Archive));
        }
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE("method " + std::to_string(method) + ", threads " + std::to_string(threads));
            const Run many = Add(threads, Listed, {}, -1, method);
            EXPECT_EQ(many.Status, 0u);
            EXPECT_EQ(Entries(many.Archive), Entries(one.Archive));
            EXPECT_EQ(many.Log, one.Log);
        }
    }
    const int reports = Count(Add(1, Listed).Log, "progress ");
    for (const int cancelAt : {0, 5, reports / 2, reports - 1}) {
        SCOPED_TRACE("cancel at report " + std::to_string(cancelAt));
        const Run one = Add(1, Listed, {}, cancelAt);
        EXPECT_EQ(one.Status, static_cast<uint32_t>(StatusCancelled));
        const Run many = Add(8, Listed, {}, cancelAt);
        EXPECT_EQ(many.Status, one.Status);
        EXPECT_EQ(many.Log, one.Log);
        EXPECT_EQ(many.Left, one.Left);
    }
    EXPECT_EQ(SetSegmentedModeArc(0), 0);
    EXPECT_EQ(Entries(Add(8, Listed, {}, -1, 4).Archive), Entries(classic.Archive));
}

TEST_F(AddThreads, FilesPastTheMemoryBoundWaitTheirTurn) {
    // A large file compressed at its turn while workers fill the memory
    // held ahead with files just below their size limit: those past the
    // bound wait until the calling thread has written others.
    std::vector<std::string> paths = {"big.txt"};
    const size_t each = static_cast<size_t>(arj::WorkerFileLimit) - 500000;
    for (int i = 0; static_cast<int64_t>(i) * static_cast<int64_t>(each) < arj::HeldBytesLimit + 3 * arj::WorkerFileLimit; ++i) {
        paths.push_back("held" + std::to_string(i) + ".txt");
        Put(paths.back(), Text(each, 100 + static_cast<uint32_t>(i)));
    }
    const Run one = Add(1, paths);
    ASSERT_EQ(one.Status, 0u);
    const Run many = Add(8, paths);
    EXPECT_EQ(many.Status, 0u);
    EXPECT_EQ(Entries(many.Archive), Entries(one.Archive));
    EXPECT_EQ(many.Log, one.Log);
}

// ---- A job written at its turn against the direct way ------------------------------

class JobReplay : public AddThreads {
protected:
    struct Outcome {
        int Result;
        uint32_t Status;
        std::vector<std::string> Log;
        Bytes Written;
    };

    // Adds source on its own into a fresh output the direct way, or through
    // a job compressed first, with failure armed only while writing; writes
    // receives the count of writes made then.
    Outcome AddOne(const std::string& source, bool throughJob, arj::FaultSite site, int64_t nth, int cancelAt,
                   int64_t* writes = nullptr) {
        std::remove(work.NativeFile("one.arj").c_str());
        CreateArcFile(work.EngineFile("one.arj").c_str());
        Recorder recorder;
        recorder.CancelAt = cancelAt;
        Register(&recorder);
        CompExtraFeatures options = Options(1, src.Engine());
        SetCompExtraFeatures(&options);
        EXPECT_EQ(arj::AllocateEncoderBuffers(), 1);
        const std::string path = src.EngineFile(source);
        const uint32_t attributes = arj::GetAttributes(path.c_str());

        arj::FileJob job;
        std::memset(&job, 0, sizeof job);
        arj::ClearFileJob(job);
        const std::atomic<bool> stop{false};
        if (throughJob) {
            arj::CopyString(job.SourcePath, path.c_str(), sizeof job.SourcePath);
            EXPECT_TRUE(arj::OpenFileJob(job, INT32_MAX));
            arj::CompressFileJob(job, arj::HeldEncoder(), 1, false, stop);
            EXPECT_NE(job.Outcome, arj::JobOutcome::AtTurn);
        }
        const arj::FileHandle output = arj::OpenFile(work.EngineFile("one.arj").c_str(), "wb");
        arj::SetStatus(StatusOk);
        if (writes != nullptr) arj::fault::StartCounting();
        arj::fault::FailAt(site, nth);
        const int result = throughJob ? arj::WriteFileJob(output, job, source.c_str(), attributes)
                                      : arj::AddFileEntry(output, path.c_str(), source.c_str(), attributes);
        if (writes != nullptr) *writes = arj::fault::Calls(arj::FaultSite::Write);
        arj::fault::Reset();
        const uint32_t status = arj::Status();
        arj::CloseFile(output);
        arj::ClearFileJob(job);
        arj::FreeEncoderBuffers();
        DoneArcFile();
        return {result, status, recorder.Log, arjtest::ReadWholeFile(work.NativeFile("one.arj"))};
    }
};

// An empty file never becomes a job: it is written at its turn, the direct
// way, which must store it (method 0) with the very header a run writes.
TEST_F(JobReplay, AnEmptyFileTheDirectWayIsStoredAsARunStoresIt) {
    const Outcome direct = AddOne("empty.txt", false, arj::FaultSite::Write, 0, -1);
    ASSERT_EQ(direct.Result, 1);
    ASSERT_GT(direct.Written.size(), 10u);
    EXPECT_EQ(direct.Written[4 + 5], 0) << "method";
    const Run run = Add(1, {"empty.txt"});
    ASSERT_EQ(run.Status, 0u);
    const Bytes entries = Entries(run.Archive);
    ASSERT_GT(entries.size(), 4u);
    EXPECT_EQ(direct.Written, Bytes(entries.begin(), entries.end() - 4));  // without the end marker
}

TEST_F(JobReplay, AFailingWriteOrACancelStopsWhereTheDirectWayStops) {
    for (const std::string source : {"mid.txt", "docs\\b.txt", "noise.bin", "tiny.txt"}) {
        SCOPED_TRACE(source);
        const Outcome direct = AddOne(source, false, arj::FaultSite::Write, 0, -1);
        const Outcome job = AddOne(source, true, arj::FaultSite::Write, 0, -1);
        ASSERT_EQ(direct.Result, 1);
        EXPECT_EQ(job.Result, 1);
        EXPECT_EQ(job.Log, direct.Log);
        EXPECT_EQ(job.Written, direct.Written);
        const int reports = Count(direct.Log, "progress ");
        for (int cancelAt = 0; cancelAt < reports; ++cancelAt) {
            const Outcome d = AddOne(source, false, arj::FaultSite::Write, 0, cancelAt);
            const Outcome j = AddOne(source, true, arj::FaultSite::Write, 0, cancelAt);
            EXPECT_EQ(j.Result, 0) << cancelAt;
            EXPECT_EQ(j.Status, d.Status) << cancelAt;
            EXPECT_EQ(j.Log, d.Log) << cancelAt;
        }
        // A stored file's compressed attempt is never written through a
        // job, so only a compressed entry's writes pair up one to one (the
        // direct way's last write rewrites the header).
        if (source == "noise.bin") continue;
        int64_t writes = 0;
        AddOne(source, true, arj::FaultSite::Write, 0, -1, &writes);
        ASSERT_GE(writes, 2);
        for (const arj::FaultSite site : {arj::FaultSite::Write, arj::FaultSite::ShortWrite}) {
            for (int64_t nth = 1; nth <= writes; ++nth) {
                int64_t directWrites = 0, jobWrites = 0;
                const Outcome d = AddOne(source, false, site, nth, -1, &directWrites);
                const Outcome j = AddOne(source, true, site, nth, -1, &jobWrites);
                EXPECT_EQ(j.Result, 0) << nth;
                EXPECT_NE(j.Status, 0u) << nth;
                EXPECT_EQ(j.Status, d.Status) << nth;
                EXPECT_EQ(j.Log, d.Log) << nth;
                EXPECT_EQ(jobWrites, directWrites) << "nothing is written after the failure, " << nth;
            }
        }
    }
}

// Segmented compression of a large file writes the archive from a worker:
// a write that fails or comes short anywhere (the first, in the middle, the
// last of the compressed stream, the header) gives the status one thread
// gives and leaves the very bytes one thread leaves, and nothing is written
// after it; so too for a file that does not compress, whose abandoned
// attempt is written over by the stored copy.
TEST_F(JobReplay, SegmentedWritesFailingAnywhereEndAsOnOneThread) {
    Put("bignoise.bin", RandomBytes(3 * 1048576 + 5000, 8));
    EXPECT_EQ(SetSegmentedModeArc(1), 1);
    for (const std::string source : {"big.txt", "bignoise.bin"}) {
        SCOPED_TRACE(source);
        int64_t writes = 0;
        SetAddThreads(1);
        const Outcome whole = AddOne(source, false, arj::FaultSite::Write, 0, -1, &writes);
        ASSERT_EQ(whole.Result, 1);
        ASSERT_GE(writes, 8);
        SetAddThreads(8);
        int64_t manyWrites = 0;
        const Outcome many = AddOne(source, false, arj::FaultSite::Write, 0, -1, &manyWrites);
        EXPECT_EQ(many.Result, 1);
        EXPECT_EQ(many.Written, whole.Written);
        EXPECT_EQ(manyWrites, writes);
        for (const arj::FaultSite site : {arj::FaultSite::Write, arj::FaultSite::ShortWrite}) {
            for (const int64_t nth : {int64_t{1}, int64_t{2}, writes / 2, writes - 2, writes - 1, writes}) {
                SCOPED_TRACE("write " + std::to_string(nth) + (site == arj::FaultSite::Write ? " fails" : " is short"));
                int64_t oneWrites = 0, eightWrites = 0;
                SetAddThreads(1);
                const Outcome one = AddOne(source, false, site, nth, -1, &oneWrites);
                SetAddThreads(8);
                const Outcome eight = AddOne(source, false, site, nth, -1, &eightWrites);
                EXPECT_EQ(one.Result, 0);
                EXPECT_NE(one.Status, 0u);
                EXPECT_EQ(eight.Result, one.Result);
                EXPECT_EQ(eight.Status, one.Status);
                EXPECT_EQ(eight.Written, one.Written);
                EXPECT_EQ(eightWrites, oneWrites);
            }
        }
    }
    EXPECT_EQ(SetSegmentedModeArc(0), 0);
}

}  // namespace
