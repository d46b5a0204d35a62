// EncodeSource as its callers see it: the order of reads, reports and writes,
// where a failure stops them, and encoders running on several threads at
// once giving exactly what one gives alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_state.h"
#include "encode/encoder.h"
#include "encode_harness.h"
#include "platform/fault_injection.h"

namespace {

using encodetest::Logged;

class EncodeSourceTest : public ::testing::Test {
protected:
    void SetUp() override { encodetest::ResetCoderState(); }
    void TearDown() override { encodetest::ResetCoderState(); }

    // data as a file of the test's directory, by its engine path.
    std::string SourceFile(const std::string& name, const std::vector<uint8_t>& data) {
        EXPECT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile(name), data));
        return dir_.EngineFile(name);
    }

    arjtest::TempDir dir_;
};

int CountEvents(const std::vector<std::string>& events, size_t from, char kind) {
    return static_cast<int>(std::count_if(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(),
                                          [kind](const std::string& e) { return e[0] == kind; }));
}

TEST_F(EncodeSourceTest, ReadsAreToldAndOutputWrittenInBufferSizedPieces) {
    const std::vector<uint8_t> data = encodetest::DataBytes("corpus/calgary/book1");
    const std::string source = SourceFile("book1", data);
    arj::Encoder* encoder = arj::CreateEncoder();
    ASSERT_NE(encoder, nullptr);
    const Logged run = encodetest::EncodeLogged(*encoder, source, 1, static_cast<int32_t>(data.size()));
    arj::DestroyEncoder(encoder);

    ASSERT_EQ(run.Status, 0u);
    EXPECT_EQ(run.Packed, encodetest::EncodeBytes(data, 1).Packed);  // as through a file
    EXPECT_EQ(run.PackedLeft, static_cast<int32_t>(run.Packed.size()));
    EXPECT_EQ(run.BytesDone, static_cast<int32_t>(data.size()));
    // 65,536 bytes first, then 32,768 per slide, the last read short.
    std::vector<std::string> reads, writes;
    for (const std::string& e : run.Events) (e[0] == 'R' ? reads : writes).push_back(e);
    ASSERT_EQ(reads.size(), 1 + (data.size() - 65536) / 32768 + 1);
    EXPECT_EQ(reads[0], "R 65536 65536");
    EXPECT_EQ(reads[1], "R 98304 32768");
    EXPECT_EQ(reads.back(), "R " + std::to_string(data.size()) + " " + std::to_string((data.size() - 65536) % 32768));
    for (size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i], "W 16384") << i;
    EXPECT_EQ(writes.back(), "W " + std::to_string(run.Packed.size() % 16384));
    EXPECT_EQ(arj::Status(), 0u);
}

// After a failure nothing more is written.  One at a refill (its read or
// its report) ends the coding there; one elsewhere (a write, the first
// report) lets the search run to the window's end and read (and tell) once
// more there.
TEST_F(EncodeSourceTest, AFailureStopsWritesAndEndsTheCodingAtARefill) {
    const std::vector<uint8_t> data = encodetest::DataBytes("corpus/calgary/book1");
    const std::string source = SourceFile("book1", data);
    struct Case {
        const char* Name;
        int RefuseReport;
        int FailWrite;
        int FailRead;
        uint32_t Status;
        int ReadsAfter;  // reads told after the failure (or in all, for a failed read)
    };
    const Case cases[] = {
        {"first report refused", 1, 0, 0, StatusCancelled, 1},
        {"third report refused", 3, 0, 0, StatusCancelled, 0},
        {"second write fails", 0, 2, 0, StatusFileError, 1},
        {"second read fails", 0, 0, 2, StatusFileError, 1},
        {"first report refused, then the refill fails", 1, 0, 2, StatusFileError, 1},
    };
    arj::Encoder* encoder = arj::CreateEncoder();
    ASSERT_NE(encoder, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        encodetest::ResetCoderState();
        if (c.FailRead != 0) arj::fault::FailAt(arj::FaultSite::Read, c.FailRead);
        const Logged run =
            encodetest::EncodeLogged(*encoder, source, 1, static_cast<int32_t>(data.size()), c.RefuseReport, c.FailWrite);
        arj::fault::Reset();
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_EQ(arj::Status(), 0u);
        const auto failed = std::find_if(run.Events.begin(), run.Events.end(), [](const std::string& e) {
            return e.find(" refused") != std::string::npos || e.find(" failed") != std::string::npos;
        });
        const size_t after = static_cast<size_t>(failed - run.Events.begin()) + 1;
        if (c.FailRead == 0) {
            ASSERT_NE(failed, run.Events.end());
            EXPECT_EQ(CountEvents(run.Events, after, 'W'), 0);
            EXPECT_EQ(CountEvents(run.Events, after, 'R'), c.ReadsAfter);
        } else {
            EXPECT_EQ(CountEvents(run.Events, 0, 'R'), c.ReadsAfter);  // the failed read is not told
        }
        // Only full buffers went out, before the failure: the end of the
        // stream never does.  What went out is counted.
        for (const std::string& e : run.Events) {
            if (e[0] == 'W') {
                EXPECT_EQ(e.substr(0, 7), "W 16384") << e;
            }
        }
        EXPECT_EQ(run.PackedLeft, static_cast<int32_t>(run.Packed.size()));
    }
    // The same encoder is whole again for the next source.
    encodetest::ResetCoderState();
    EXPECT_EQ(encodetest::EncodeLogged(*encoder, source, 1, static_cast<int32_t>(data.size())).Packed,
              encodetest::EncodeBytes(data, 1).Packed);
    arj::DestroyEncoder(encoder);
}

// Encoders on several threads at once, each over different inputs and
// methods in a different order and reused from one source to the next: every
// run gives the bytes, the events and the counters of the same run alone.
TEST_F(EncodeSourceTest, EncodersOnSeveralThreadsGiveWhatOneGivesAlone) {
    struct Input {
        std::string Name;
        std::vector<uint8_t> Data;
    };
    std::vector<Input> inputs = {
        {"alice29.txt", encodetest::DataBytes("corpus/cantrbry/alice29.txt")},
        {"obj2", encodetest::DataBytes("corpus/calgary/obj2")},
        {"pic", encodetest::DataBytes("corpus/calgary/pic")},
        {"random", encodetest::RandomBytes(100000, 11)},  // stored: Unpackable
        {"short", encodetest::RandomBytes(3000, 12)},
    };
    struct Job {
        std::string Source;
        int Method;
        int32_t Size;
    };
    std::vector<Job> jobs;
    for (const Input& input : inputs) {
        const std::string source = SourceFile(input.Name, input.Data);
        for (int method = 1; method <= 4; ++method) jobs.push_back({source, method, static_cast<int32_t>(input.Data.size())});
    }
    std::vector<Logged> alone;
    {
        arj::Encoder* encoder = arj::CreateEncoder();
        ASSERT_NE(encoder, nullptr);
        for (const Job& job : jobs) alone.push_back(encodetest::EncodeLogged(*encoder, job.Source, job.Method, job.Size));
        arj::DestroyEncoder(encoder);
    }

    constexpr int ThreadCount = 6;
    std::vector<std::vector<Logged>> results(ThreadCount, std::vector<Logged>(jobs.size()));
    std::vector<std::thread> threads;
    for (int k = 0; k < ThreadCount; ++k) {
        threads.emplace_back([&, k] {
            arj::Encoder* encoder = arj::CreateEncoder();
            if (encoder == nullptr) return;
            for (size_t n = 0; n < jobs.size(); ++n) {
                const size_t j = (n * 7 + static_cast<size_t>(k) * 3) % jobs.size();
                results[k][j] = encodetest::EncodeLogged(*encoder, jobs[j].Source, jobs[j].Method, jobs[j].Size);
            }
            arj::DestroyEncoder(encoder);
        });
    }
    for (std::thread& t : threads) t.join();

    for (int k = 0; k < ThreadCount; ++k) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            SCOPED_TRACE("thread " + std::to_string(k) + ", " + jobs[j].Source + " method " + std::to_string(jobs[j].Method));
            const Logged& got = results[k][j];
            const Logged& want = alone[j];
            ASSERT_EQ(want.Status, 0u);
            EXPECT_EQ(got.Status, want.Status);
            EXPECT_TRUE(got.Packed == want.Packed);
            EXPECT_EQ(got.Events, want.Events);
            EXPECT_EQ(got.Unpackable, want.Unpackable);
            EXPECT_EQ(got.PackedLeft, want.PackedLeft);
            EXPECT_EQ(got.Crc, want.Crc);
        }
    }
    EXPECT_EQ(alone[3 * 4].Unpackable, 1);  // the random input took the stored path
}

}  // namespace
