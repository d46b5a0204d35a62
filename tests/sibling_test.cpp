// The sibling support library VkVod40.vkl as the engine uses it: loaded by
// path from the test program's folder, every function looked up by name and
// called through the types of vkvod40.h.  Checks the stub file GetSfxHead2
// writes, ResizeFile's volumes and its questions, and the broken test builds
// of the library that the engine's failure paths are tested with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vkvod40.h"
#include "support/loaded_library.h"
#include "support/test_files.h"

namespace {

using arjtest::TempDir;

// Where one build of the library lies: the real one in the program's
// folder, or a broken one in sibling-variants/<name>/.
std::string SiblingPath(const std::string& variant) {
#ifdef _WIN32
    const char* separator = "\\";
#else
    const char* separator = "/";
#endif
    std::string path = arjtest::ProgramFolder();
    if (!variant.empty()) path += std::string("sibling-variants") + separator + variant + separator;
    return path + "VkVod40.vkl";
}

// Loaded on the first call and then shared by the tests of this program, which is why callbacks
// set in one test would still be there in the next.
const arjtest::LoadedLibrary& Library() {
    static arjtest::LoadedLibrary module(SiblingPath(""));
    return module;
}

// The stub program read straight from its own file, not through the library, so the tests can tell
// which bytes the library adds to it.
std::vector<uint8_t> StubProgramBytes() {
#ifdef _WIN32
    return arjtest::ReadWholeFile(arjtest::EnginePath(ARJ_SIBLING_STUB));
#else
    return arjtest::ReadWholeFile(ARJ_SIBLING_STUB);
#endif
}

// A linear congruential generator: the same size and seed give the same bytes on every platform,
// as unsigned overflow wraps. Bits 16 to 23 are taken because the lowest bits of such a generator
// repeat after very few steps.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

// Reads a little-endian word; at + 3 must lie inside bytes. The top byte is widened to unsigned
// before its shift, since a value of 0x80 or more would otherwise move into the sign bit of an
// int.
uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// What the callbacks saw; each test hands one to the library as user pointer.
struct Recorder {
    std::vector<std::pair<std::string, int32_t>> nextDisks;
    // 1 lets the library go on to the next volume, 0 refuses the disk and cancels the run.
    int32_t nextDiskAnswer = 1;
    std::vector<std::pair<int32_t, int32_t>> sfxProgress;
    int32_t cancelSfxProgressAt = -1;  // call index that answers 0
    std::vector<std::pair<int32_t, int32_t>> progress;
    std::vector<std::pair<std::string, std::string>> fileNames;
    struct Question {
        FindDataRecord existing;
        FindDataRecord replacement;
    };
    std::vector<Question> questions;
    // 0 and 3 let the existing file be replaced; 1 and 2 keep it and end the run with
    // StatusCancelled.
    int32_t replaceAnswer = 0;
};

int32_t ARJCALLBACK RecordNextDisk(void* user, const char* path, int32_t number) {
    auto* r = static_cast<Recorder*>(user);
    r->nextDisks.emplace_back(path, number);
    return r->nextDiskAnswer;
}
int32_t ARJCALLBACK RecordSfxProgress(void* user, int32_t percent, int32_t bytes) {
    auto* r = static_cast<Recorder*>(user);
    r->sfxProgress.emplace_back(percent, bytes);
    // The call has already been recorded, so size - 1 is its own index: with cancelSfxProgressAt =
    // 3 the fourth call answers 0. The default of -1 matches no call.
    return static_cast<int32_t>(r->sfxProgress.size()) - 1 == r->cancelSfxProgressAt ? 0 : 1;
}
int32_t ARJCALLBACK RecordProgress(void* user, int32_t percent, int32_t bytes) {
    static_cast<Recorder*>(user)->progress.emplace_back(percent, bytes);
    return 1;
}
void ARJCALLBACK RecordFileName(void* user, const char* source, const char* destination) {
    static_cast<Recorder*>(user)->fileNames.emplace_back(source, destination);
}
int32_t ARJCALLBACK RecordReplace(void* user, const FindDataRecord* existing, const FindDataRecord* replacement) {
    auto* r = static_cast<Recorder*>(user);
    // Copies both records, so that the test can look at them after the library has returned.
    r->questions.push_back({*existing, *replacement});
    return r->replaceAnswer;
}

class SiblingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Library().Loaded()) << Library().Path();
        Export(getSfxHead_, "GetSfxHead2");
        Export(resize_, "ResizeFile");
        Export(setNextDisk_, "SetGetNextDiskProc");
        Export(setReplace_, "SetOkToReplaceProc");
        Export(setSfxProgress_, "SetSetSfxProgressProc");
        Export(setProgress_, "SetSetProgressProc");
        Export(setFileName_, "SetSetFileNameProc");
        // A failed ASSERT inside Export returns only from Export. This check stops SetUp here,
        // before ClearCallbacks would call through a null pointer.
        ASSERT_FALSE(HasFatalFailure());
        ClearCallbacks();
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed. If the library did not load, nothing was looked up
        // and there is no setter to call.
        if (setFileName_ != nullptr) ClearCallbacks();
#ifndef _WIN32
        // The environment belongs to the whole process; a value left behind would change which
        // directories later tests see as removable.
        unsetenv("VKVOD40_REMOVABLE_ROOTS");
#endif
    }

    // The library keeps its callbacks between calls: each test starts and
    // ends without any.
    void ClearCallbacks() {
        setNextDisk_(nullptr, nullptr);
        setReplace_(nullptr, nullptr);
        setSfxProgress_(nullptr, nullptr);
        setProgress_(nullptr, nullptr);
        setFileName_(nullptr, nullptr);
    }

    // Fn is deduced from the member passed in, so the cast always yields the type declared in
    // vkvod40.h. It has to return void, because ASSERT_NE leaves the function with a plain return.
    template <typename Fn>
    static void Export(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(Library().Lookup(name));
        ASSERT_NE(fn, nullptr) << name << " is not exported by " << Library().Path();
    }

    // The library keeps r as its user pointer until the setters are called again, so r must
    // outlive each library call made in between.
    void RecordAll(Recorder* r) {
        setNextDisk_(r, RecordNextDisk);
        setReplace_(r, RecordReplace);
        setSfxProgress_(r, RecordSfxProgress);
        setProgress_(r, RecordProgress);
        setFileName_(r, RecordFileName);
    }

    // Splits bytes from source "SRC.BIN" into destination name in dir_; returns the status.
    int32_t Split(const std::vector<uint8_t>& bytes, const std::string& name, uint32_t volumeSize) {
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // SRC.BIN is rewritten on each call.
        EXPECT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile("SRC.BIN"), bytes));
        return resize_(dir_.EngineFile("SRC.BIN").c_str(), dir_.EngineFile(name).c_str(), volumeSize);
    }

    // Googletest builds a new fixture object for each test, so every test starts with its own
    // directory.
    TempDir dir_;
    // decltype only takes the type from the header and does not refer to the function itself, so
    // the test program need not link against the library.
    decltype(&GetSfxHead2) getSfxHead_ = nullptr;
    decltype(&ResizeFile) resize_ = nullptr;
    decltype(&SetGetNextDiskProc) setNextDisk_ = nullptr;
    decltype(&SetOkToReplaceProc) setReplace_ = nullptr;
    decltype(&SetSetSfxProgressProc) setSfxProgress_ = nullptr;
    decltype(&SetSetProgressProc) setProgress_ = nullptr;
    decltype(&SetSetFileNameProc) setFileName_ = nullptr;
};

// ---- GetSfxHead2 ----------------------------------------------------------------

TEST_F(SiblingTest, StubFileIsTheProgramAloneOrSealedWithBlockAndTrailer) {
    const std::vector<uint8_t> program = StubProgramBytes();
    ASSERT_GT(program.size(), 512u);
    // The finished stub must leave room in the engine's 92,160-byte search window.
    EXPECT_LT(program.size() + VKVOD40_BLOCK_SIZE + VKVOD40_TRAILER_SIZE, 48u * 1024u);
    // A stub is sealed only when the kind is at least 2 and the variant is neither 0 nor 1.
    // Variants 3 and 5 therefore change nothing for kinds 0 and 1, while 7 with -1 is sealed.
    struct Case {
        int32_t kind, variant;
        bool sealed;
    } cases[] = {{0, 0, false}, {0, 3, false}, {1, 5, false}, {2, 0, false}, {2, 1, false},
                 {2, 2, true},  {2, 3, true},  {7, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " variant " + std::to_string(c.variant));
        SfxOptions options;
        std::memset(&options, 0, sizeof options);
        options.StubKind = c.kind;
        options.StubVariant = c.variant;
        options.VolumeSize = 12345;  // not the stub's business
        const std::string path = dir_.EngineFile("STUB.EXE");
        ASSERT_EQ(getSfxHead_(path.c_str(), 1, &options), 1);
        const std::vector<uint8_t> stub = arjtest::ReadWholeFile(dir_.NativeFile("STUB.EXE"));
        ASSERT_EQ(stub.size(), program.size() + (c.sealed ? VKVOD40_BLOCK_SIZE + VKVOD40_TRAILER_SIZE : 0));
        // The program's bytes come first and unchanged in both forms; sealing only appends to
        // them.
        EXPECT_TRUE(std::equal(program.begin(), program.end(), stub.begin()));
        if (!c.sealed) continue;

        const size_t block = program.size();
        EXPECT_EQ(std::memcmp(&stub[block], VKVOD40_BLOCK_SIGNATURE, 16), 0);
        EXPECT_EQ(WordAt(stub, block + 16), static_cast<uint32_t>(c.kind));
        // The cast makes the variant -1 compare as 0xFFFFFFFF, the way it is stored.
        EXPECT_EQ(WordAt(stub, block + 20), static_cast<uint32_t>(c.variant));
        size_t nonZero = 0;
        // Starts at 24, past the 16 signature bytes and the words for kind and variant. Counting
        // the nonzero bytes gives one readable failure in place of one per byte.
        for (size_t i = block + 24; i < block + VKVOD40_BLOCK_SIZE; ++i) nonZero += stub[i] != 0;
        EXPECT_EQ(nonZero, 0u) << "the template block is zero beyond its signature";

        const size_t trailer = block + VKVOD40_BLOCK_SIZE;
        EXPECT_EQ(std::memcmp(&stub[trailer], VKVOD40_TRAILER_SIGNATURE, 8), 0);
        // The program's size is also the offset at which the block starts, so the trailer's first
        // two words locate the block and give its length.
        EXPECT_EQ(WordAt(stub, trailer + 8), program.size());
        EXPECT_EQ(WordAt(stub, trailer + 12), static_cast<uint32_t>(VKVOD40_BLOCK_SIZE));
        EXPECT_EQ(WordAt(stub, trailer + 16), static_cast<uint32_t>(c.kind));
        EXPECT_EQ(WordAt(stub, trailer + 20), static_cast<uint32_t>(c.variant));
        EXPECT_EQ(WordAt(stub, trailer + 24), 0u);
    }
    // No options: the plain stub; an older, longer file is replaced whole.
    ASSERT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile("STUB.EXE"), PatternBytes(200000, 1)));
    ASSERT_EQ(getSfxHead_(dir_.EngineFile("STUB.EXE").c_str(), 1, nullptr), 1);
    EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("STUB.EXE")), program);
}

// Refused are a second argument other than 1, a null path and a folder that does not exist. The
// options are ones that would give a sealed stub, so the refusals cannot come from them.
TEST_F(SiblingTest, StubWriterRefusesWithoutLeavingAFile) {
    SfxOptions options;
    std::memset(&options, 0, sizeof options);
    options.StubKind = 2;
    options.StubVariant = 3;
    EXPECT_EQ(getSfxHead_(dir_.EngineFile("A.EXE").c_str(), 0, &options), 0);
    EXPECT_EQ(getSfxHead_(dir_.EngineFile("A.EXE").c_str(), 2, &options), 0);
    EXPECT_EQ(getSfxHead_(nullptr, 1, &options), 0);
    EXPECT_EQ(getSfxHead_(dir_.EngineFile("MISSING\\A.EXE").c_str(), 1, &options), 0);
    EXPECT_TRUE(dir_.List().empty());
}

// ---- ResizeFile: copies and volumes ------------------------------------------------

TEST_F(SiblingTest, FileThatFitsIsCopiedAsOne) {
    const std::vector<uint8_t> bytes = PatternBytes(70000, 2);
    // 0 means no splitting, 70000 is the exact size and 71024 leaves room to spare; none of them
    // may start a second volume.
    for (uint32_t volumeSize : {0u, 70000u, 71024u}) {
        SCOPED_TRACE(volumeSize);
        ASSERT_EQ(Split(bytes, "OUT.EXE", volumeSize), 0);
        EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("OUT.EXE")), bytes);
        EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("SRC.BIN")), bytes) << "the source is only read";
        EXPECT_EQ(dir_.List(), (std::vector<std::string>{"OUT.EXE", "SRC.BIN"}));
        // Without this the next round would replace an existing file and not create a new one.
        std::remove(dir_.NativeFile("OUT.EXE").c_str());
    }
    // An empty file gives one empty file.
    ASSERT_EQ(Split({}, "EMPTY.EXE", 10), 0);
    EXPECT_TRUE(arjtest::FileExists(dir_.NativeFile("EMPTY.EXE")));
    EXPECT_TRUE(arjtest::ReadWholeFile(dir_.NativeFile("EMPTY.EXE")).empty());
}

TEST_F(SiblingTest, VolumesJoinBackToTheFileByteForByte) {
    // Names follow the last dot and keep the case of the extension's first letter: data.arj gives
    // data.a01, v1.2.x gives v1.2.x01, and DATA, having no extension, gives DATA.001. 100000 bytes
    // at 40000 make volumes of 40000, 40000 and 20000, while 65536 at 32768 fill exactly two.
    struct Case {
        size_t size;
        uint32_t volumeSize;
        const char* destination;
        std::vector<std::string> names;
    } cases[] = {
        {100000, 40000, "SETUP.EXE", {"SETUP.EXE", "SETUP.E01", "SETUP.E02"}},
        {65536, 32768, "SETUP.EXE", {"SETUP.EXE", "SETUP.E01"}},  // no empty third volume
        {10, 4, "data.arj", {"data.arj", "data.a01", "data.a02"}},
        {9, 4, "DATA", {"DATA", "DATA.001", "DATA.002"}},
        {7, 5, "v1.2.x", {"v1.2.x", "v1.2.x01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination + std::string(" ") + std::to_string(c.size));
        // A directory for each case, so the listing at the end holds this case's volumes and the
        // source only.
        TempDir dir;
        const std::vector<uint8_t> bytes = PatternBytes(c.size, 3);
        ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("SRC.BIN"), bytes));
        ASSERT_EQ(resize_(dir.EngineFile("SRC.BIN").c_str(), dir.EngineFile(c.destination).c_str(), c.volumeSize), 0);
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < c.names.size(); ++i) {
            const std::vector<uint8_t> part = arjtest::ReadWholeFile(dir.NativeFile(c.names[i]));
            // Every volume but the last must be exactly full; the last may be shorter, but never
            // longer.
            if (i + 1 < c.names.size()) {
                EXPECT_EQ(part.size(), c.volumeSize) << c.names[i];
            }
            EXPECT_LE(part.size(), c.volumeSize) << c.names[i];
            joined.insert(joined.end(), part.begin(), part.end());
        }
        EXPECT_EQ(joined, bytes);
        std::vector<std::string> expected = c.names;
        expected.push_back("SRC.BIN");
        // The listing is compared in sorted order, where upper case comes before lower: SRC.BIN
        // lies before data.arj but after SETUP.EXE.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.List(), expected);
    }
}

TEST_F(SiblingTest, VolumeNumbersPastNinetyNineTakeThreeDigits) {
    // 203 bytes at 2 each make 101 full volumes and one of a single byte. The volume with number k
    // starts at byte 2 * k, so E99 holds bytes 198 and 199, 100 holds 200 and 201, and 101 holds
    // only byte 202.
    const std::vector<uint8_t> bytes = PatternBytes(203, 4);
    ASSERT_EQ(Split(bytes, "BIG.EXE", 2), 0);  // 102 volumes
    EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("BIG.E99")), std::vector<uint8_t>(&bytes[198], &bytes[200]));
    EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("BIG.100")), std::vector<uint8_t>(&bytes[200], &bytes[202]));
    EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("BIG.101")), std::vector<uint8_t>(1, bytes[202]));
    // The first volume has the plain name and numbering goes on with 01, so 00 is never used.
    EXPECT_FALSE(arjtest::FileExists(dir_.NativeFile("BIG.E00")));
    // 102 volumes and SRC.BIN.
    EXPECT_EQ(dir_.List().size(), 103u);
}

TEST_F(SiblingTest, ProgressCountsPiecesThatStopAtVolumeEnds) {
    Recorder r;
    RecordAll(&r);
    ASSERT_EQ(Split(PatternBytes(100000, 5), "P.EXE", 40000), 0);
    // Data moves in pieces of at most 32768 bytes that are cut at a volume's end, so 40000 becomes
    // 32768 + 7232. Percentages are of the whole file and rounded down: 72768 of 100000 bytes
    // gives 72. The second number is the size of the piece, not a running total.
    const std::vector<std::pair<int32_t, int32_t>> whole = {
        {32, 32768}, {40, 7232}, {72, 32768}, {80, 7232}, {100, 20000}};
    EXPECT_EQ(r.sfxProgress, whole);
    // The same pieces measured against their own volume: 32768 of 40000 is 81.92, reported as 81.
    // The last volume counts against its real 20000 bytes, so its single piece gives 100.
    const std::vector<std::pair<int32_t, int32_t>> perVolume = {
        {81, 32768}, {100, 7232}, {81, 32768}, {100, 7232}, {100, 20000}};
    EXPECT_EQ(r.progress, perVolume);
    const std::string source = dir_.EngineFile("SRC.BIN");
    // Reported once for each volume, not for each piece, and always with the same source.
    const std::vector<std::pair<std::string, std::string>> names = {
        {source, dir_.EngineFile("P.EXE")}, {source, dir_.EngineFile("P.E01")}, {source, dir_.EngineFile("P.E02")}};
    EXPECT_EQ(r.fileNames, names);
    EXPECT_TRUE(r.nextDisks.empty()) << "a fixed drive is not asked for disks";
    EXPECT_TRUE(r.questions.empty());

    Recorder empty;
    RecordAll(&empty);
    ASSERT_EQ(Split({}, "E.EXE", 0), 0);
    // An empty source still gives one final report, so a progress display reaches 100.
    EXPECT_EQ(empty.sfxProgress, (std::vector<std::pair<int32_t, int32_t>>{{100, 0}}));
}

TEST_F(SiblingTest, CancelledProgressTakesAwayEveryVolumeOnAFixedDrive) {
    Recorder r;
    r.cancelSfxProgressAt = 3;  // in the second volume
    RecordAll(&r);
    // Index 3 is the report with which the second volume reaches its 40000 bytes. The first volume
    // is long complete by then, yet it is removed as well.
    EXPECT_EQ(Split(PatternBytes(100000, 6), "C.EXE", 40000), StatusCancelled);
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"SRC.BIN"}));
}

// ---- ResizeFile: replacing existing files ------------------------------------------

TEST_F(SiblingTest, ExistingDestinationIsReplacedOnlyWhenTheAnswerSaysSo) {
    const std::vector<uint8_t> old = PatternBytes(1234, 7);
    const std::vector<uint8_t> bytes = PatternBytes(3000, 8);
    struct Case {
        int32_t answer;
        int32_t status;
        bool replaced;
    } cases[] = {{0, 0, true}, {3, 0, true}, {1, StatusCancelled, false}, {2, StatusCancelled, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Written anew in each round, because the round before may have replaced it.
        ASSERT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile("R.EXE"), old));
        Recorder r;
        r.replaceAnswer = c.answer;
        RecordAll(&r);
        EXPECT_EQ(Split(bytes, "R.EXE", 0), c.status);
        EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("R.EXE")), c.replaced ? bytes : old);
        // One question for the one file, whatever the answer; the fresh Recorder keeps the count
        // to this round.
        ASSERT_EQ(r.questions.size(), 1u);
        EXPECT_STREQ(r.questions[0].existing.FileName, "R.EXE");
        EXPECT_EQ(r.questions[0].existing.FileSizeLow, old.size());
        EXPECT_STREQ(r.questions[0].replacement.FileName, "R.EXE");
        EXPECT_EQ(r.questions[0].replacement.FileSizeLow, bytes.size());
        EXPECT_EQ(r.questions[0].existing.FileAttributes & 0x10, 0u);
    }
    // Without the callback the file is replaced without asking.
    ClearCallbacks();
    ASSERT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile("R.EXE"), old));
    EXPECT_EQ(Split(bytes, "R.EXE", 0), 0);
    EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("R.EXE")), bytes);
}

// K.EXE does not exist and is written without a question; the run then meets K.E01 and is told to
// keep it. K.EXE is removed again, while the old K.E01 stays as it was.
TEST_F(SiblingTest, KeepingAnExistingVolumeEndsTheRunAndTakesAwayTheOnesBefore) {
    const std::vector<uint8_t> old = PatternBytes(10, 9);
    ASSERT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile("K.E01"), old));
    Recorder r;
    r.replaceAnswer = 1;
    RecordAll(&r);
    EXPECT_EQ(Split(PatternBytes(2500, 10), "K.EXE", 1000), StatusCancelled);
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_STREQ(r.questions[0].replacement.FileName, "K.E01");
    // The replacement is described by the size of this volume, not by the 2500 bytes of the whole
    // source.
    EXPECT_EQ(r.questions[0].replacement.FileSizeLow, 1000u);
    EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("K.E01")), old);
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"K.E01", "SRC.BIN"}));
}

// ---- ResizeFile: refusals -----------------------------------------------------------

TEST_F(SiblingTest, UnreadableSourceOrUnwritableDestinationIsAFileError) {
    const std::vector<uint8_t> bytes = PatternBytes(5000, 11);
    EXPECT_EQ(resize_(dir_.EngineFile("NONE.BIN").c_str(), dir_.EngineFile("X.EXE").c_str(), 0), StatusFileError);
    EXPECT_EQ(Split(bytes, "MISSING\\X.EXE", 0), StatusFileError);
    // This has to be refused before the destination is opened for writing, which would empty the
    // source; the next check shows that its bytes are intact.
    EXPECT_EQ(Split(bytes, "SRC.BIN", 0), StatusFileError) << "source and destination are one file";
    EXPECT_EQ(arjtest::ReadWholeFile(dir_.NativeFile("SRC.BIN")), bytes);
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"SRC.BIN"}));
    EXPECT_EQ(resize_(nullptr, dir_.EngineFile("X.EXE").c_str(), 0), StatusFileError);
    EXPECT_EQ(resize_(dir_.EngineFile("SRC.BIN").c_str(), nullptr, 0), StatusFileError);
}

// ---- ResizeFile: removable drives ------------------------------------------------------

#ifndef _WIN32
// Linux has no drive types: the library takes the directories named in
// VKVOD40_REMOVABLE_ROOTS as removable drives.
TEST_F(SiblingTest, RemovableDriveAsksForEachFurtherDiskAndKeepsTheFullOnes) {
    TempDir floppy;
    // The list is separated by colons. An entry that does not exist must do no harm, and a
    // trailing slash must not keep a directory from matching.
    setenv("VKVOD40_REMOVABLE_ROOTS", ("/nonexistent:" + floppy.Native() + "/").c_str(), 1);
    const std::vector<uint8_t> bytes = PatternBytes(2500, 12);
    ASSERT_TRUE(arjtest::WriteWholeFile(dir_.NativeFile("SRC.BIN"), bytes));
    const std::string source = dir_.EngineFile("SRC.BIN");

    Recorder r;
    RecordAll(&r);
    ASSERT_EQ(resize_(source.c_str(), floppy.EngineFile("F.EXE").c_str(), 1000), 0);
    // The first volume goes to the disk already in place, so questions begin with number 2. The
    // callback receives the path of the volume about to be written.
    const std::vector<std::pair<std::string, int32_t>> asked = {{floppy.EngineFile("F.E01"), 2},
                                                                {floppy.EngineFile("F.E02"), 3}};
    EXPECT_EQ(r.nextDisks, asked);
    EXPECT_EQ(arjtest::ReadWholeFile(floppy.NativeFile("F.E02")).size(), 500u);

    // Refusing the third disk ends the run; the full disks keep their volumes.
    TempDir floppy2;
    // Changed within the same process, so the library must not hold on to the list from the run
    // before.
    setenv("VKVOD40_REMOVABLE_ROOTS", floppy2.Native().c_str(), 1);
    Recorder refuse;
    // Answers 0 to the first question, the one for volume 2. Only one question is therefore
    // recorded, and F.EXE with its 1000 bytes is the only volume left.
    refuse.nextDiskAnswer = 0;
    RecordAll(&refuse);
    EXPECT_EQ(resize_(source.c_str(), floppy2.EngineFile("F.EXE").c_str(), 1000), StatusCancelled);
    EXPECT_EQ(refuse.nextDisks.size(), 1u);
    EXPECT_EQ(floppy2.List(), (std::vector<std::string>{"F.EXE"}));

    // Outside the listed directories nobody is asked.
    Recorder fixed;
    RecordAll(&fixed);
    // The variable still names floppy2, so dir_ counts as a fixed drive although this run also
    // makes three volumes.
    ASSERT_EQ(resize_(source.c_str(), dir_.EngineFile("F.EXE").c_str(), 1000), 0);
    EXPECT_TRUE(fixed.nextDisks.empty());
}
#endif

// ---- Setters and the broken builds ----------------------------------------------------

TEST_F(SiblingTest, SettersReturnTheUserPointer) {
    // Only its address matters: no library call here runs a callback, so the int is never used as
    // a Recorder.
    int user = 0;
    EXPECT_EQ(setNextDisk_(&user, RecordNextDisk), &user);
    EXPECT_EQ(setReplace_(&user, RecordReplace), &user);
    EXPECT_EQ(setSfxProgress_(&user, RecordSfxProgress), &user);
    EXPECT_EQ(setProgress_(&user, RecordProgress), &user);
    EXPECT_EQ(setFileName_(&user, RecordFileName), &user);
    EXPECT_EQ(setNextDisk_(nullptr, nullptr), nullptr);
}

TEST(SiblingVariants, BrokenBuildsFailTheWayTheirNamesSay) {
    struct Case {
        const char* name;
        bool hasResize;
        int32_t headAnswer;
        size_t filesLeft;  // by GetSfxHead2
    } cases[] = {{"no-resize", false, 1, 1}, {"head-0", true, 0, 0}, {"head-7", true, 7, 0}, {"head-0-written", true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arjtest::LoadedLibrary module(SiblingPath(c.name));
        ASSERT_TRUE(module.Loaded()) << module.Path();
        EXPECT_EQ(module.Lookup("ResizeFile") != nullptr, c.hasResize);
        for (const char* name : {"SetGetNextDiskProc", "SetOkToReplaceProc", "SetSetSfxProgressProc",
                                 "SetSetProgressProc", "SetSetFileNameProc"})
            EXPECT_NE(module.Lookup(name), nullptr) << name;
        auto head = reinterpret_cast<decltype(&GetSfxHead2)>(module.Lookup("GetSfxHead2"));
        ASSERT_NE(head, nullptr);
        TempDir dir;
        EXPECT_EQ(head(dir.EngineFile("S.EXE").c_str(), 1, nullptr), c.headAnswer);
        EXPECT_EQ(dir.List().size(), c.filesLeft);
    }
}

}  // namespace
