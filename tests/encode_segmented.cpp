// Segmented compression: the stream, every read told and every write are
// the same on 1, 2, 3 and 8 threads, for files that cross the 1 MB piece
// starts in awkward places; the stream decodes to the file; a refused
// report or a file that does not compress ends as on one thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "arjengine.h"
#include "encode/encoder.h"
#include "encode/match_finder.h"
#include "encode/segment_encoder.h"
#include "encode_harness.h"
#include "platform/worker_thread.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t Mb = arj::SegmentSize;

struct Outcome {
    Bytes Packed;
    std::vector<std::string> Reads;   // "BytesDone StepBytes", in order
    std::vector<int32_t> Writes;      // sizes, in order
    uint32_t Status;
    int32_t Unpackable;
    int32_t BytesDone;
    uint32_t Crc;
};

// How the sink behaves: the write numbered FailWrite (1-based; 0 for none)
// fails, or writes half when Short; every write takes SlowWrite first.
struct Sink {
    int FailWrite = 0;
    bool Short = false;
    std::chrono::microseconds SlowWrite{0};
};

struct Log {
    Outcome* Out;
    int RefuseReport;  // 1-based; 0 for none
    int Reports;
    Sink Behaviour;
};

int32_t KeepWrite(void* context, const uint8_t* data, int32_t size) {
    Log& log = *static_cast<Log*>(context);
    if (log.Behaviour.SlowWrite.count() > 0) std::this_thread::sleep_for(log.Behaviour.SlowWrite);
    log.Out->Writes.push_back(size);
    if (static_cast<int>(log.Out->Writes.size()) == log.Behaviour.FailWrite) {
        if (!log.Behaviour.Short) return -1;
        size /= 2;
    }
    log.Out->Packed.insert(log.Out->Packed.end(), data, data + size);
    return size;
}

bool TellRead(void* context, const arj::TransferState& t) {
    Log& log = *static_cast<Log*>(context);
    log.Out->Reads.push_back(std::to_string(t.BytesDone) + " " + std::to_string(t.StepBytes));
    return ++log.Reports != log.RefuseReport;
}

// threads 0: the classic stream; 1: segmented on the calling thread alone;
// more: segmented on that many workers.  originalSize: the length the
// transfer is told (the file's own when negative).
Outcome Encode(const std::string& path, int method, int threads, int refuseReport = 0, int32_t originalSize = -1,
               Sink behaviour = {}) {
    Outcome out{};
    Log log{&out, refuseReport, 0, behaviour};
    arj::Encoder* encoder = arj::CreateEncoder();
    EXPECT_NE(encoder, nullptr);
    const arj::FileHandle input = arj::OpenFile(path.c_str(), "rb");
    EXPECT_NE(input, arj::InvalidHandle);
    arj::TransferState t{};
    t.OriginalSize = originalSize < 0 ? arj::GetFileLength(input) : originalSize;
    const arj::ByteSink sink{KeepWrite, &log};
    const arj::ReadObserver observer{TellRead, &log};
    out.Status = threads == 0 ? arj::EncodeSource(*encoder, input, method, t, sink, observer)
                              : arj::EncodeSegmented(*encoder, input, method, t, sink, observer, threads);
    arj::CloseFile(input);
    arj::DestroyEncoder(encoder);
    out.Unpackable = t.Unpackable;
    out.BytesDone = t.BytesDone;
    out.Crc = ~t.Crc;
    return out;
}

Bytes Text(size_t n, uint32_t seed) {
    static const char* const words[] = {"archive ", "entry ", "header ", "window ", "match ", "literal ",
                                        "stream\n", "block ", "code ", "table\n", "of ", "the ", "segment "};
    uint32_t x = seed * 2654435761u + 1;
    Bytes b;
    while (b.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % 13];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(n);
    return b;
}

// Noise in text, with a copy of earlier noise laid so that a run of long
// matches ends at `end`.
Bytes MatchEndingAt(size_t size, size_t end) {
    Bytes b = Text(size, 11);
    const Bytes noise = encodetest::RandomBytes(30000, 12);
    std::memcpy(b.data() + end - 24000, noise.data(), noise.size());
    std::memcpy(b.data() + end - 3000, b.data() + end - 20000, 3000);
    return b;
}

Bytes RunAcross(size_t size, size_t at, size_t length, uint8_t value) {
    Bytes b = Text(size, 12);
    std::memset(b.data() + at - length / 2, value, length);
    return b;
}

struct Case {
    const char* Name;
    Bytes Data;
    std::vector<int> Methods;
};

class EncodeSegmented : public ::testing::Test {
protected:
    std::string File(const std::string& name, const Bytes& data) {
        EXPECT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile(name), data));
        return dir_.EngineFile(name);
    }
    arjtest::TempDir dir_;
};

TEST_F(EncodeSegmented, EveryThreadCountWritesTheSameStream) {
    const Bytes book = encodetest::DataBytes("corpus/calgary/book1");
    Bytes books;
    while (books.size() < 3 * Mb + 5000) books.insert(books.end(), book.begin(), book.end());
    books.resize(3 * Mb + 5000);
    Bytes mixed = Text(3 * Mb, 13);
    const Bytes noise = encodetest::RandomBytes(Mb / 2, 14);
    std::memcpy(mixed.data() + Mb - Mb / 4, noise.data(), noise.size());
    const std::vector<Case> cases = {
        {"text crossing three starts, last read short", books, {1, 2, 3, 4}},
        {"long matches ending at a start", MatchEndingAt(2 * Mb + 40000, Mb), {1, 4}},
        {"long matches ending a byte past a start", MatchEndingAt(2 * Mb + 40000, Mb + 1), {1, 4}},
        {"long matches ending a byte before a start", MatchEndingAt(2 * Mb + 40000, Mb - 1), {1}},
        {"a run of one byte across a start", RunAcross(2 * Mb + 777, Mb, 9000, 'x'), {1, 4}},
        {"a run of zeros across two starts", RunAcross(3 * Mb + 10, 2 * Mb, 2 * Mb + 100000, 0), {1, 4}},
        {"noise across a start", mixed, {1}},
        {"just over one piece", Text(Mb + 1, 15), {1, 4}},
        {"a piece and one read", Text(Mb + 32768, 16), {1}},
        {"two pieces exactly (the last read gives nothing)", Text(2 * Mb, 17), {1}},
    };
    for (const Case& c : cases) {
        const std::string path = File("in.bin", c.Data);
        for (const int method : c.Methods) {
            SCOPED_TRACE(std::string(c.Name) + ", method " + std::to_string(method));
            const Outcome one = Encode(path, method, 1);
            ASSERT_EQ(one.Status, 0u);
            EXPECT_EQ(one.BytesDone, static_cast<int32_t>(c.Data.size()));
            EXPECT_EQ(one.Unpackable, 0);
            const encodetest::Decoded back = encodetest::DecodeBytes(one.Packed, static_cast<int32_t>(c.Data.size()));
            EXPECT_EQ(back.Status, 0u);
            EXPECT_TRUE(back.Bytes == c.Data);
            EXPECT_EQ(back.Crc, one.Crc);
            for (const int threads : {2, 3, 8}) {
                SCOPED_TRACE("threads " + std::to_string(threads));
                const Outcome many = Encode(path, method, threads);
                EXPECT_EQ(many.Status, 0u);
                EXPECT_TRUE(many.Packed == one.Packed) << many.Packed.size() << " against " << one.Packed.size();
                EXPECT_EQ(many.Reads, one.Reads);
                EXPECT_EQ(many.Writes, one.Writes);
                EXPECT_EQ(many.Crc, one.Crc);
                EXPECT_EQ(many.Unpackable, 0);
            }
        }
    }
}

// Within the first piece nothing differs from the classic stream; the marks
// cleared at 1 MB cost a little size at most.
TEST_F(EncodeSegmented, TheFirstPieceIsTheClassicStream) {
    const std::string small = File("small.bin", Text(Mb - 100, 21));
    const Outcome classic = Encode(small, 4, 0);
    EXPECT_TRUE(Encode(small, 4, 1).Packed == classic.Packed);
    EXPECT_TRUE(Encode(small, 4, 8).Packed == classic.Packed);
    const std::string large = File("large.bin", Text(4 * Mb, 22));
    const Outcome whole = Encode(large, 4, 0);
    const Outcome pieces = Encode(large, 4, 8);
    EXPECT_FALSE(pieces.Packed == whole.Packed);
    EXPECT_LT(pieces.Packed.size(), whole.Packed.size() + whole.Packed.size() / 100);
}

TEST_F(EncodeSegmented, AFileThatDoesNotCompressIsReadToTheEndAndLeftToStore) {
    const Bytes noise = encodetest::RandomBytes(3 * Mb + 100, 31);
    const std::string path = File("noise.bin", noise);
    const Outcome one = Encode(path, 1, 1);
    ASSERT_EQ(one.Status, 0u);
    EXPECT_EQ(one.Unpackable, 1);
    for (const int threads : {2, 8}) {
        const Outcome many = Encode(path, 1, threads);
        EXPECT_EQ(many.Status, 0u);
        EXPECT_EQ(many.Unpackable, 1);
        EXPECT_EQ(many.Reads, one.Reads);
        EXPECT_EQ(many.BytesDone, one.BytesDone);
        EXPECT_EQ(many.Crc, one.Crc);
    }
}

// A file that grew past the length it had when its adding began: the output
// passes that length while the reads are pieces ahead of the joins, and the
// CRC of everything read (from the pieces not joined, then from each read)
// is still that of one thread.
TEST_F(EncodeSegmented, AFileLongerThanItsLengthIsReadToTheEndWithItsCrc) {
    const std::string path = File("grown.bin", encodetest::RandomBytes(9 * Mb + 4321, 32));
    const int32_t told = static_cast<int32_t>(2 * Mb + 77);
    const Outcome one = Encode(path, 4, 1, 0, told);
    ASSERT_EQ(one.Status, 0u);
    EXPECT_EQ(one.Unpackable, 1);
    for (const int threads : {2, 8}) {
        const Outcome many = Encode(path, 4, threads, 0, told);
        EXPECT_EQ(many.Status, 0u) << threads;
        EXPECT_EQ(many.Unpackable, 1) << threads;
        EXPECT_EQ(many.Reads, one.Reads) << threads;
        EXPECT_EQ(many.Crc, one.Crc) << threads;
    }
}

TEST_F(EncodeSegmented, ThreadsTheSystemRefusesAreDoneWithout) {
    const std::string path = File("text.bin", Text(2 * Mb + 999, 51));
    const Outcome one = Encode(path, 4, 1);
    for (const int32_t granted : {0, 1}) {
        arj::LimitWorkerThreadsForTest(granted);
        const Outcome many = Encode(path, 4, 8);
        arj::LimitWorkerThreadsForTest(-1);
        EXPECT_EQ(many.Status, 0u) << granted;
        EXPECT_TRUE(many.Packed == one.Packed) << granted;
        EXPECT_EQ(many.Reads, one.Reads) << granted;
    }
}

// A refused report ends the reads where one thread ends them: after the
// refused one, or one read later for the first (the search runs through
// the first window).
TEST_F(EncodeSegmented, ARefusedReportEndsTheReadsAsOnOneThread) {
    const std::string path = File("text.bin", Text(3 * Mb + 12345, 41));
    for (const int refuse : {1, 2, 31, 32, 33, 60, 95, 96}) {
        SCOPED_TRACE("refused report " + std::to_string(refuse));
        const Outcome one = Encode(path, 1, 1, refuse);
        EXPECT_EQ(one.Status, static_cast<uint32_t>(StatusCancelled));
        for (const int threads : {2, 8}) {
            const Outcome many = Encode(path, 1, threads, refuse);
            EXPECT_EQ(many.Status, one.Status);
            EXPECT_EQ(many.Reads, one.Reads);
        }
    }
}

// On two threads the reads soon run a full ring of pieces ahead of the
// searches, and the calling thread waits for the workers between reads: a
// refusal after such waits, or at the last report, still ends as on one
// thread, with the workers stopped in the middle of their pieces.
TEST_F(EncodeSegmented, ARefusalAfterWaitingForTheWorkersEndsAsOnOneThread) {
    const std::string path = File("long.bin", Text(12 * Mb + 999, 42));
    const int lastReport = static_cast<int>(Encode(path, 4, 1).Reads.size());
    for (const int refuse : {300, lastReport}) {
        SCOPED_TRACE("refused report " + std::to_string(refuse));
        const Outcome one = Encode(path, 4, 1, refuse);
        EXPECT_EQ(one.Status, static_cast<uint32_t>(StatusCancelled));
        for (const int threads : {2, 8}) {
            const Outcome many = Encode(path, 4, threads, refuse);
            EXPECT_EQ(many.Status, one.Status) << threads;
            EXPECT_EQ(many.Reads, one.Reads) << threads;
        }
    }
}

// The blocks are written by a worker: a write that fails or comes short,
// the first, one in the middle, the last a worker makes or the last of all
// (the calling thread's, at the end), ends the coding with the status one
// thread gives, after the very writes and bytes one thread makes.
TEST_F(EncodeSegmented, AFailedWriteEndsAfterTheWritesOfOneThread) {
    const std::string path = File("text.bin", Text(4 * Mb + 4321, 61));
    const int writes = static_cast<int>(Encode(path, 4, 1).Writes.size());
    ASSERT_GE(writes, 8);
    for (const bool isShort : {false, true}) {
        for (const int nth : {1, writes / 2, writes - 1, writes}) {
            SCOPED_TRACE("write " + std::to_string(nth) + (isShort ? " is short" : " fails"));
            Sink failing;
            failing.FailWrite = nth;
            failing.Short = isShort;
            const Outcome one = Encode(path, 4, 1, 0, -1, failing);
            EXPECT_EQ(one.Status, static_cast<uint32_t>(isShort ? StatusWriteShort : StatusFileError));
            for (const int threads : {2, 8}) {
                const Outcome many = Encode(path, 4, threads, 0, -1, failing);
                EXPECT_EQ(many.Status, one.Status) << threads;
                EXPECT_EQ(many.Writes, one.Writes) << threads;
                EXPECT_TRUE(many.Packed == one.Packed) << threads;
            }
        }
    }
}

// A refusal while the writer is far behind (every write is slow, so coded
// blocks wait for it): the reads end as on one thread, the writer stops, and
// what it had written is the start of the stream, nothing after the blocks
// dropped.
TEST_F(EncodeSegmented, ARefusalWhileBlocksWaitForTheWriterDropsThem) {
    const std::string path = File("long.bin", Text(12 * Mb + 999, 62));
    const Outcome whole = Encode(path, 4, 8);
    ASSERT_EQ(whole.Status, 0u);
    const int refuse = static_cast<int>(whole.Reads.size()) * 2 / 3;
    const Outcome one = Encode(path, 4, 1, refuse);
    Sink slow;
    slow.SlowWrite = std::chrono::microseconds(3000);
    const Outcome many = Encode(path, 4, 8, refuse, -1, slow);
    EXPECT_EQ(many.Status, static_cast<uint32_t>(StatusCancelled));
    EXPECT_EQ(many.Reads, one.Reads);
    EXPECT_LT(many.Packed.size(), whole.Packed.size());
    EXPECT_TRUE(std::equal(many.Packed.begin(), many.Packed.end(), whole.Packed.begin()));
}

}  // namespace
