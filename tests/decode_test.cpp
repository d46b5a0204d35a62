// The decoders on the reference archives, their window flush (writes that
// fail or come short, progress, cancellation), damaged and truncated data,
// and the progress arithmetic and source reader they share with the encoder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/progress.h"
#include "decode_harness.h"
#include "core/engine_state.h"
#include "extract/extraction.h"
#include "platform/crc32.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "support/fixture_entries.h"
#include "support/manifest.h"
#include "support/test_files.h"

using arj::Engine;
using arj::FaultSite;
using namespace arjtest;

namespace {

// The number of bytes the decoders gather before they write and report. Most expected counts below
// follow from it: the 152,089 bytes of alice29.txt make five windows (133,120 bytes) and a tail of
// 18,969.
constexpr int32_t Window = 26624;

class Decode : public ::testing::Test {
protected:
    void TearDown() override { arj::fault::Reset(); }
};

// Returns a reference into the list, so the list must outlive it. An unknown name records a
// failure but does not stop the test; the first entry stands in so that there is something to
// refer to, which requires a list that is not empty.
const FixtureEntry& EntryNamed(const std::vector<FixtureEntry>& entries, const std::string& name) {
    for (const FixtureEntry& e : entries)
        if (e.Name == name) return e;
    ADD_FAILURE() << "no entry " << name;
    return entries.front();
}

// Finds the entry by walking the archive's headers, then decodes from its data offset with the
// sizes the header gives. The plan goes through unchanged: its first value says whether a progress
// callback is installed, its second which report gets refused, counted from 1.
DecodeOutcome DecodeFixture(const std::string& archive, const std::string& name, DecodeMode mode,
                            const ProgressPlan& plan = {}) {
    // The list needs a name of its own, because the entry below is a reference into it.
    const std::vector<FixtureEntry> entries = ReadFixtureEntries(ReadWholeFile(FixtureArchive(archive)));
    const FixtureEntry& e = EntryNamed(entries, name);
    return DecodeFileData(FixtureArchive(archive), e.DataOffset, e.Method, static_cast<int32_t>(e.CompressedSize),
                          static_cast<int32_t>(e.OriginalSize), mode, plan);
}

// n must not exceed the size of bytes; nothing here clamps it.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t n) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// ---- The reference archives ------------------------------------------------------

class Fixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(Fixtures, EveryCompressedEntryDecodesExactly) {
    const std::string archive = GetParam();
    const std::vector<FixtureEntry> entries = ReadFixtureEntries(ReadWholeFile(FixtureArchive(archive)));

    // The header walk agrees with the manifest, so the data offsets are right.
    std::vector<ManifestRow> rows;
    // The main header has a manifest row but is not among the entries the header walk returns, so
    // its row is dropped before the two lists are compared by index.
    for (const ManifestRow& row : LoadManifest())
        if (row.Archive == archive && !row.IsMain) rows.push_back(row);
    // This has to stop the test, because the loop uses the index of an entry for its manifest row
    // as well.
    ASSERT_EQ(entries.size(), rows.size());

    int decoded = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const FixtureEntry& e = entries[i];
        SCOPED_TRACE(archive + ": " + e.Name);
        EXPECT_EQ(e.Name, rows[i].Name);
        EXPECT_EQ(e.Method, rows[i].Method);
        EXPECT_EQ(e.CompressedSize, rows[i].Compressed);
        // Entries with other methods have had their header fields checked by now, and only the
        // decoding is skipped.
        if (e.Method < 1 || e.Method > 4) continue;

        const std::vector<uint8_t> original = ReadWholeFile(FixtureOriginal(e.Name));
        ASSERT_EQ(original.size(), e.OriginalSize);
        const int32_t size = static_cast<int32_t>(e.OriginalSize);
        const int32_t packed = static_cast<int32_t>(e.CompressedSize);

        const DecodeOutcome x = DecodeFileData(FixtureArchive(archive), e.DataOffset, e.Method, packed, size,
                                               DecodeMode::Extract);
        EXPECT_EQ(x.Status, 0u);
        EXPECT_EQ(x.Crc, e.Crc);
        EXPECT_TRUE(x.Output == original) << "output differs";
        // The decoder has taken exactly the compressed size the header promised, with nothing left
        // unread.
        EXPECT_EQ(x.PackedLeft, 0);
        // One progress report per full window, none for the tail.
        EXPECT_EQ(x.BytesDone, size / Window * Window);
        // Fatal, since the loop below works out the expected values from the number of reports.
        ASSERT_EQ(x.Progress.size(), static_cast<size_t>(size / Window));
        for (size_t k = 0; k < x.Progress.size(); ++k) {
            EXPECT_EQ(x.Progress[k].second, Window);
            // The percentage is rounded down from the bytes done so far. For 152,089 bytes the
            // first report is 2,662,400 / 152,089 = 17 and the fifth 13,312,000 / 152,089 = 87, so
            // a file with a tail never reports 100.
            EXPECT_EQ(x.Progress[k].first, static_cast<int32_t>((k + 1) * Window * 100 / size));
        }

        // Test mode has to reach the same CRC and byte count as extraction, so the counters cannot
        // depend on anything being written.
        const DecodeOutcome t = DecodeFileData(FixtureArchive(archive), e.DataOffset, e.Method, packed, size,
                                               DecodeMode::Test);
        EXPECT_EQ(t.Status, 0u);
        EXPECT_EQ(t.Crc, e.Crc);
        EXPECT_EQ(t.BytesDone, x.BytesDone);
        ++decoded;
    }
    // Without this, an archive whose entries are all skipped by the method check would pass with
    // no decoder having run.
    EXPECT_GT(decoded, 0);
}

INSTANTIATE_TEST_SUITE_P(Archives, Fixtures,
                         ::testing::Values("method1.arj", "method2.arj", "method3.arj", "method4.arj",
                                           "comments.arj", "dos-headers.arj", "behind-50000.arj", "dirs-dos.arj"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so behind-50000.arj becomes behind_50000_arj. Names that
                             // differ only in a dot or a dash would collide.
                             std::string name = param.param;
                             for (char& c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

TEST_F(Decode, TestingWritesNothing) {
    arj::fault::StartCounting();
    const DecodeOutcome t = DecodeFixture("method1.arj", "alice29.txt", DecodeMode::Test);
    EXPECT_EQ(t.Status, 0u);
    EXPECT_EQ(arj::fault::Calls(FaultSite::Write), 0);
    // The input is read in whole blocks of the decoder's input buffer.
    EXPECT_EQ(arj::fault::Calls(FaultSite::Read), (55124 + arj::InputBufferSize - 1) / arj::InputBufferSize);
}

// The decoders and the stored copy read, write and count only through what
// they are given: a session whose transfer record and test flag say
// otherwise is left as it was, and the output still follows the parameters.
// (The session holds no file handles for them to reach.)
TEST_F(Decode, CodersWorkOnTheirParametersAlone) {
    const arj::TransferState sentinel = {0x12345678u, 3, 77, 88, 99, 1234};
    Engine.Transfer = sentinel;
    Engine.NoOutput = Engine.Testing = 1;

    const std::vector<uint8_t> original = ReadWholeFile(FixtureOriginal("alice29.txt"));
    for (const char* archive : {"method1.arj", "method4.arj"}) {
        SCOPED_TRACE(archive);
        const DecodeOutcome x = DecodeFixture(archive, "alice29.txt", DecodeMode::Extract);
        EXPECT_EQ(x.Status, 0u);
        EXPECT_TRUE(x.Output == original);
    }

    TempDir dir;
    WriteWholeFile(dir.NativeFile("stored"), original);
    const arj::FileHandle input = arj::OpenFile(dir.EngineFile("stored").c_str(), "rb");
    const arj::FileHandle output = arj::OpenFile(dir.EngineFile("copy").c_str(), "wb");
    ASSERT_NE(input, arj::InvalidHandle);
    ASSERT_NE(output, arj::InvalidHandle);
    arj::TransferState t{};
    t.Crc = 0xFFFFFFFFu;
    t.OriginalSize = static_cast<int32_t>(original.size());
    t.PackedLeft = t.OriginalSize;
    Engine.ArchiveStatus = 0;
    arj::CopyStoredEntry(t, input, arj::OutputToFile(output));
    arj::CloseFile(input);
    arj::CloseFile(output);
    EXPECT_EQ(Engine.ArchiveStatus, 0u);
    EXPECT_EQ(~t.Crc, arj::Crc32Of(original.data(), original.size()));
    EXPECT_EQ(t.BytesDone, t.OriginalSize);
    EXPECT_TRUE(ReadWholeFile(dir.NativeFile("copy")) == original);

    EXPECT_EQ(std::memcmp(&Engine.Transfer, &sentinel, sizeof sentinel), 0);
    Engine.NoOutput = Engine.Testing = 0;
    arj::ClearTransferCounters(&Engine.Transfer);
    Engine.Transfer.StepBytes = 0;
}

TEST_F(Decode, WindowSizedEntriesFlushOnceWithOneReport) {
    for (const char* archive : {"method1.arj", "method4.arj"}) {
        SCOPED_TRACE(archive);
        arj::fault::StartCounting();
        const DecodeOutcome exact = DecodeFixture(archive, "window26624.txt", DecodeMode::Extract);
        EXPECT_EQ(arj::fault::Calls(FaultSite::Write), 1);
        // 26,624 of 26,624 bytes is 100 percent. One byte more in the file makes the same window
        // 2,662,400 / 26,625 = 99, and the 1-byte tail sends no report that would bring it to 100.
        EXPECT_EQ(exact.Progress, (std::vector<std::pair<int32_t, int32_t>>{{100, Window}}));
        arj::fault::Reset();
        arj::fault::StartCounting();
        const DecodeOutcome more = DecodeFixture(archive, "window26625.txt", DecodeMode::Extract);
        EXPECT_EQ(arj::fault::Calls(FaultSite::Write), 2);  // the window and a 1-byte tail
        EXPECT_EQ(more.Progress, (std::vector<std::pair<int32_t, int32_t>>{{99, Window}}));
        EXPECT_EQ(more.Output.size(), 26625u);
        arj::fault::Reset();
    }
}

// ---- Writes that fail or come short -----------------------------------------------

struct WriteFault {
    const char* Archive;
    const char* Entry;
    FaultSite Site;
    int Nth;           // which write of the entry
    // The archive status expected afterwards: the rows below pair 5 with a write that fails and
    // 101 with one that comes short.
    uint32_t Status;
    size_t Kept;       // bytes of the entry on disk afterwards
};

// Needs a fixture of its own because the tests take a parameter, so it repeats the reset that
// Decode does.
class FlushFaults : public ::testing::TestWithParam<WriteFault> {
protected:
    void TearDown() override { arj::fault::Reset(); }
};

TEST_P(FlushFaults, EndTheEntryWithTheirStatus) {
    const WriteFault& f = GetParam();
    // Armed before the decode starts. Nth counts from 1 over the writes of this one entry.
    arj::fault::FailAt(f.Site, f.Nth);
    const DecodeOutcome x = DecodeFixture(f.Archive, f.Entry, DecodeMode::Extract);
    EXPECT_EQ(x.Status, f.Status);
    // Earlier windows stay on disk, and a short write adds its half. A short second write leaves
    // 26,624 + 13,312 = 39,936 bytes; a third write that fails outright leaves 53,248.
    EXPECT_EQ(x.Output.size(), f.Kept);
    // The decoder stops at the failed write: no report for it, and the
    // bytes it did not write are not counted.
    EXPECT_EQ(x.Progress.size(), static_cast<size_t>(f.Nth - 1));
    // Counted in whole windows: even the half that a short write did put on disk is left out.
    EXPECT_EQ(x.BytesDone, (f.Nth - 1) * Window);
}

// A short write writes half of what it was asked.
INSTANTIATE_TEST_SUITE_P(
    Writes, FlushFaults,
    ::testing::Values(WriteFault{"method1.arj", "alice29.txt", FaultSite::Write, 1, 5, 0},
                      WriteFault{"method1.arj", "alice29.txt", FaultSite::Write, 3, 5, 2 * Window},
                      WriteFault{"method1.arj", "alice29.txt", FaultSite::ShortWrite, 2, 101, Window + Window / 2},
                      WriteFault{"method1.arj", "docs/sub/xargs.1", FaultSite::Write, 1, 5, 0},
                      WriteFault{"method1.arj", "docs/sub/xargs.1", FaultSite::ShortWrite, 1, 101, 4227 / 2},
                      WriteFault{"method4.arj", "alice29.txt", FaultSite::Write, 2, 5, Window},
                      WriteFault{"method4.arj", "alice29.txt", FaultSite::ShortWrite, 1, 101, Window / 2},
                      WriteFault{"method4.arj", "docs/sub/xargs.1", FaultSite::Write, 1, 5, 0},
                      WriteFault{"method4.arj", "docs/sub/xargs.1", FaultSite::ShortWrite, 1, 101, 4227 / 2}));

// The tail write of the last window counts too: alice29.txt takes five full
// windows and a tail.
TEST_F(Decode, FailedTailWriteIsReported) {
    // Writes 1 to 5 are the full windows and the sixth is the tail. By then all five reports have
    // gone out, so the status is the only sign of the failure besides the missing 18,969 bytes.
    arj::fault::FailAt(FaultSite::Write, 6);
    const DecodeOutcome x = DecodeFixture("method1.arj", "alice29.txt", DecodeMode::Extract);
    EXPECT_EQ(x.Status, 5u);
    EXPECT_EQ(x.Output.size(), 5u * Window);
    EXPECT_EQ(x.Progress.size(), 5u);
}

// ---- The host cancels ------------------------------------------------------------------

TEST_F(Decode, RefusedProgressStopsAfterThatWindow) {
    for (const char* archive : {"method1.arj", "method3.arj", "method4.arj"}) {
        SCOPED_TRACE(archive);
        // Refuses the first report. The window is written and counted before the host is asked, so
        // it remains in the output and in BytesDone even though the answer cancels the run.
        const DecodeOutcome first = DecodeFixture(archive, "alice29.txt", DecodeMode::Extract, {true, 1});
        EXPECT_EQ(first.Status, 2926u);
        EXPECT_EQ(first.Progress.size(), 1u);
        EXPECT_EQ(first.BytesDone, Window);
        EXPECT_EQ(first.Output, Prefix(ReadWholeFile(FixtureOriginal("alice29.txt")), Window));

        // Test mode has no file to compare, so the place of the stop shows only in the counters:
        // three reports and 79,872 bytes.
        const DecodeOutcome third = DecodeFixture(archive, "alice29.txt", DecodeMode::Test, {true, 3});
        EXPECT_EQ(third.Status, 2926u);
        EXPECT_EQ(third.Progress.size(), 3u);
        EXPECT_EQ(third.BytesDone, 3 * Window);
    }
}

TEST_F(Decode, WithoutProgressProcNothingIsReported) {
    const DecodeOutcome x = DecodeFixture("method2.arj", "alice29.txt", DecodeMode::Test, {false, 0});
    EXPECT_EQ(x.Status, 0u);
    EXPECT_TRUE(x.Progress.empty());
    // The byte count goes on without a callback; only the reports are missing.
    EXPECT_EQ(x.BytesDone, 5 * Window);
}

// ---- Damaged and truncated data --------------------------------------------------

// The archive file ends inside the entry: the decoder goes on with zeros,
// stops after the original size, and the CRC (or a table) gives it away.
TEST_F(Decode, ArchiveEndingInsideTheEntryTerminates) {
    for (const char* archive : {"method1.arj", "method4.arj"}) {
        SCOPED_TRACE(archive);
        const std::vector<uint8_t> bytes = ReadWholeFile(FixtureArchive(archive));
        // Copied rather than held by reference, because the list it comes from is a temporary that
        // is gone after this statement.
        const FixtureEntry e = EntryNamed(ReadFixtureEntries(bytes), "alice29.txt");
        // The small values cut the data within its first few bytes. 8,000 and 8,001 lie at the
        // edge of the first input block, where the next read brings nothing or a single byte.
        for (uint32_t keep : {0u, 1u, 2u, 7u, 8u, 9u, 8000u, 8001u, e.CompressedSize / 2, e.CompressedSize - 100}) {
            SCOPED_TRACE(keep);
            TempDir dir;
            WriteWholeFile(dir.NativeFile("cut.arj"), Prefix(bytes, e.DataOffset + keep));
            const DecodeOutcome x = DecodeFileData(dir.NativeFile("cut.arj"), e.DataOffset, e.Method,
                                                   static_cast<int32_t>(e.CompressedSize),
                                                   static_cast<int32_t>(e.OriginalSize), DecodeMode::Extract);
            EXPECT_TRUE(x.Status == 0 || x.Status == 9964) << x.Status;
            // Required for both outcomes: a run that ends with status 0 must still be recognisable
            // as damaged by its CRC.
            EXPECT_NE(x.Crc, e.Crc);
            if (x.Status == 0) {
                EXPECT_EQ(x.Output.size(), e.OriginalSize);
            }
            // Bytes that the file could not supply are counted as taken too. If they were not, the
            // packed count would never reach zero on a cut file.
            EXPECT_EQ(x.PackedLeft, 0);
        }
    }
}

// A compressed size that lies: too small feeds zeros early; too large reads
// the next header as data.  Either way the run ends.
TEST_F(Decode, WrongCompressedSizeTerminates) {
    for (const char* archive : {"method2.arj", "method4.arj"}) {
        const FixtureEntry e = EntryNamed(ReadFixtureEntries(ReadWholeFile(FixtureArchive(archive))), "sum.bin");
        for (int32_t packed : {0, 100, static_cast<int32_t>(e.CompressedSize) + 5000, 0x7FFFFFFF}) {
            SCOPED_TRACE(std::string(archive) + " " + std::to_string(packed));
            const DecodeOutcome x = DecodeFileData(FixtureArchive(archive), e.DataOffset, e.Method, packed,
                                                   static_cast<int32_t>(e.OriginalSize), DecodeMode::Test);
            EXPECT_TRUE(x.Status == 0 || x.Status == 9964) << x.Status;
            // Only a size that is too small must spoil the CRC. With one that is too large the
            // real data is all there and the decoder stops at the original size, so the result may
            // well be right.
            if (packed < static_cast<int32_t>(e.CompressedSize)) {
                EXPECT_NE(x.Crc, e.Crc);
            }
        }
    }
}

TEST_F(Decode, FailedArchiveReadIsAFileError) {
    for (const char* archive : {"method1.arj", "method4.arj"}) {
        // The first read and the last one the entry takes (they are the
        // same when one read takes it whole).
        arj::fault::StartCounting();
        ASSERT_EQ(DecodeFixture(archive, "alice29.txt", DecodeMode::Extract).Status, 0u);
        const int reads = static_cast<int>(arj::fault::Calls(FaultSite::Read));
        arj::fault::Reset();
        for (int nth : {1, reads}) {
            SCOPED_TRACE(std::string(archive) + " read " + std::to_string(nth));
            arj::fault::FailAt(FaultSite::Read, nth);
            const DecodeOutcome x = DecodeFixture(archive, "alice29.txt", DecodeMode::Extract);
            EXPECT_EQ(x.Status, 5u);
            // Nothing decoded from the zeros that followed reaches the file:
            // it keeps whole windows of the original, none after a failed
            // first read.
            EXPECT_EQ(x.Output.size() % Window, 0u);
            if (nth == 1) {
                EXPECT_TRUE(x.Output.empty());
            }
            EXPECT_EQ(x.Output, Prefix(ReadWholeFile(FixtureOriginal("alice29.txt")), x.Output.size()));
            arj::fault::Reset();
        }
    }
}

// Bit flips anywhere in real data: every outcome is a status or a wrong
// CRC, never an access outside a buffer (the sanitizer build checks) or a
// hang.
TEST_F(Decode, BitFlipsEndInAStatusOrACrcMismatch) {
    for (const char* archive : {"method1.arj", "method3.arj", "method4.arj"}) {
        const std::vector<uint8_t> bytes = ReadWholeFile(FixtureArchive(archive));
        const FixtureEntry e = EntryNamed(ReadFixtureEntries(bytes), "docs/fields.c");
        // A fixed seed gives the same 150 flips on each run, so a failing bit number can be
        // reproduced.
        uint32_t seed = 12345;
        for (int round = 0; round < 150; ++round) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of this kind of generator repeat after a short cycle, so the lowest
            // eight are dropped. The remainder keeps the position inside the compressed data.
            const uint32_t bit = (seed >> 8) % (e.CompressedSize * 8);
            DecodeRun run;
            run.Method = e.Method;
            // A fresh copy each round, so flips do not add up and each run has exactly one wrong
            // bit.
            run.Data.assign(bytes.begin() + e.DataOffset, bytes.begin() + e.DataOffset + e.CompressedSize);
            // Bits are counted from the top of each byte: bit 10 is in byte 1 with mask 0x80 >> 2
            // = 0x20.
            run.Data[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            run.OriginalSize = static_cast<int32_t>(e.OriginalSize);
            run.Mode = DecodeMode::Test;
            const DecodeOutcome x = DecodeBytes(run);
            EXPECT_TRUE(x.Status == 0 || x.Status == 9964) << archive << " bit " << bit << ": " << x.Status;
        }
    }
}

TEST_F(Decode, EmptyAndNegativeSizesDecodeNothing) {
    for (int method : {1, 4}) {
        // The last value is the smallest 32-bit integer. It is written as a difference because
        // 2147483648 does not fit an int and cannot simply be negated.
        for (int32_t size : {0, -1, -2147483647 - 1}) {
            DecodeRun run;
            run.Method = method;
            run.Data = {0x12, 0x34, 0x56};
            run.OriginalSize = size;
            const DecodeOutcome x = DecodeBytes(run);
            EXPECT_EQ(x.Status, 0u);
            EXPECT_EQ(x.Crc, 0u);  // the register stayed all ones
            EXPECT_TRUE(x.Output.empty());
        }
    }
}

// ---- Progress arithmetic ----------------------------------------------------------

struct ProgressCase {
    int32_t Done, Total, Percent;
};

class ProgressNumbers : public ::testing::TestWithParam<ProgressCase> {};

// Stores each report as two numbers in a row, percent and then bytes, so the vector that user
// points to grows by two per call. The 7 shows that an answer other than 0 or 1 also lets the run
// go on.
int32_t ARJCALLBACK KeepProgress(void* user, int32_t percent, int32_t bytes) {
    auto* seen = static_cast<std::vector<int32_t>*>(user);
    seen->push_back(percent);
    seen->push_back(bytes);
    return 7;
}

// Checks the percentage for totals at which done * 100 would overflow 32 bits. 30,000,000 * 100 is
// 3,000,000,000, above 2,147,483,647, so both numbers are halved before multiplying and the ratio
// stays at 60.
TEST_P(ProgressNumbers, HalveUntilTheProductFits) {
    const ProgressCase& c = GetParam();
    std::vector<int32_t> seen;
    Engine.Callbacks.ProgressProc = {&seen, KeepProgress};
    Engine.ArchiveStatus = 0;
    arj::TransferState t{};
    t.BytesDone = c.Done;
    t.OriginalSize = c.Total;
    // An arbitrary step, unrelated to the other numbers, that must reach the callback unchanged.
    t.StepBytes = 4321;
    arj::ReportProgress(t);
    // The callback holds the address of the local vector, so it has to go before the test returns.
    Engine.Callbacks.ProgressProc = {nullptr, nullptr};
    EXPECT_EQ(seen, (std::vector<int32_t>{c.Percent, 4321}));
    EXPECT_EQ(Engine.ArchiveStatus, 0u);
}

// 20,971,519 * 100 = 2,097,151,900 still fits without halving. For 40,000,000 of 1, a check for
// zero made only before the halving would miss the 0 it produces and divide by it. A negative
// total is divided as it is: 100,000 / -2,000 = -50.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressNumbers,
    ::testing::Values(ProgressCase{30000000, 50000000, 60},  // halved once: 15,000,000 / 25,000,000
                      ProgressCase{20971519, 41943038, 50},  // just below the threshold: no halving
                      ProgressCase{0, 152089, 0}, ProgressCase{26624, 152089, 17},
                      ProgressCase{2147483647, 2147483647, 100},
                      ProgressCase{0, 0, 0},         // an empty file: no division
                      ProgressCase{5, 0, 0},
                      ProgressCase{40000000, 1, 0},  // the total halves to 0
                      ProgressCase{1000, -2000, -50}));

// Counts its calls through user, answers 0 (stop) to the first and 1 (go on) to those after it.
int32_t ARJCALLBACK RefuseProgress(void* user, int32_t, int32_t) {
    ++*static_cast<int*>(user);
    return *static_cast<int*>(user) == 1 ? 0 : 1;
}

TEST_F(Decode, RefusedReportSetsCancelledAndLaterAnswersKeepIt) {
    int calls = 0;
    Engine.ArchiveStatus = 0;
    Engine.Callbacks.ProgressProc = {&calls, RefuseProgress};
    const arj::TransferState t{};
    arj::ReportProgress(t);
    EXPECT_EQ(Engine.ArchiveStatus, 2926u);
    arj::ReportProgress(t);
    // The second report still reached the host: ReportProgress does not look at the status first,
    // so ending the run is up to its caller.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Engine.ArchiveStatus, 2926u);
    Engine.Callbacks.ProgressProc = {nullptr, nullptr};
    Engine.ArchiveStatus = 0;
    // With no callback there is no one to refuse, and the status stays as it was.
    arj::ReportProgress(t);
    EXPECT_EQ(Engine.ArchiveStatus, 0u);
}

// ---- The source reader ----------------------------------------------------------

TEST_F(Decode, SourceChunksCountCrcAndReportEachStep) {
    TempDir dir;
    const std::vector<uint8_t> data = Repeat("source bytes ", 10);  // 130 bytes
    WriteWholeFile(dir.NativeFile("src"), data);
    const arj::FileHandle source = arj::OpenFile(dir.EngineFile("src").c_str(), "rb");
    ASSERT_NE(source, arj::InvalidHandle);
    std::vector<int32_t> seen;
    Engine.Callbacks.ProgressProc = {&seen, KeepProgress};
    Engine.ArchiveStatus = 0;
    arj::TransferState t{};
    t.Crc = 0xFFFFFFFFu;
    // The reader does not need the size to find the end of the file; it is the total for the
    // percentages.
    t.OriginalSize = 130;

    uint8_t buffer[100];
    EXPECT_EQ(arj::ReadSourceChunk(source, t, buffer, 100), 100);
    EXPECT_EQ(arj::ReadSourceChunk(source, t, buffer, 100), 30);
    EXPECT_EQ(arj::ReadSourceChunk(source, t, buffer, 100), 0);  // the end: a step of 0 is reported too
    // Pairs of percent and step: 100 of 130 bytes is 76 percent, then 30 more make 100, and the
    // empty read at the end repeats 100 with a step of 0.
    EXPECT_EQ(seen, (std::vector<int32_t>{76, 100, 100, 30, 100, 0}));
    EXPECT_EQ(t.BytesDone, 130);
    EXPECT_EQ(~t.Crc, arj::Crc32Of(data.data(), data.size()));

    // A failed read: status 5, counters untouched, no report.
    arj::SeekFile(source, 0, 0);
    // The file has just been rewound, so 130 bytes lie ahead again and the 0 returned below comes
    // from the failure, not from the end of the file.
    arj::fault::FailAt(FaultSite::Read, 1);
    const uint32_t crc = t.Crc;
    EXPECT_EQ(arj::ReadSourceChunk(source, t, buffer, 100), 0);
    EXPECT_EQ(Engine.ArchiveStatus, 5u);
    EXPECT_EQ(t.Crc, crc);
    EXPECT_EQ(t.BytesDone, 130);
    EXPECT_EQ(t.StepBytes, 0);
    // Still the three reports of two numbers each from before the failure.
    EXPECT_EQ(seen.size(), 6u);

    arj::CloseFile(source);
    Engine.Callbacks.ProgressProc = {nullptr, nullptr};
    Engine.ArchiveStatus = 0;
}

}  // namespace
