// The engine frame: option bits, the archive status, the password, the
// callback setters with the resets, and the option records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arjengine.h"
#include "core/engine_state.h"
#include "core/option_records.h"
#include "support/test_files.h"

using arj::Engine;

namespace {

// Drives the exported setters and reads the result back from the one global Engine, which all the
// tests in the process share. The fixture therefore calls DoneArcFile before and after each of its
// tests. That reset is not total: the copies of the compression and extraction records outlive it,
// so a test that depends on a record field has to pass its own record first. The closing layout
// test uses no engine state and only compares record sizes and offsets.
class EngineFrame : public ::testing::Test {
protected:
    void SetUp() override { DoneArcFile(); }
    void TearDown() override { DoneArcFile(); }
};

TEST_F(EngineFrame, OptionBitsAreSixteenBitsAndAreOnNeedsEveryBit) {
    arOptionsOn(0x10);
    // Only 0x10 of the 0x18 mask is set here, so the answer is 0; a partial match does not count.
    EXPECT_EQ(arOptionsAreOn(0x18), 0);
    arOptionsOn(0x08);
    EXPECT_EQ(arOptionsAreOn(0x18), 1);
    EXPECT_EQ(arOptionsAreOn(0), 1);
    arOptionsOn(0x30000);  // bits above 16 are dropped
    // An exact comparison: 0x10 and 0x08 give 0x18, and 0x30000 adds nothing. It also needs the
    // option bits to be clear when the test starts.
    EXPECT_EQ(Engine.Options, 0x18);
    arOptionsOff(0x10);
    EXPECT_EQ(arOptionsAreOn(0x10), 0);
    EXPECT_EQ(arOptionsAreOn(0x08), 1);
}

TEST_F(EngineFrame, StatusKeepsLowSixteenBits) {
    // The return value is the stored status after the cut: 0x12345 loses its top digit and leaves
    // 0x2345.
    EXPECT_EQ(SetArchiveStatus(0x12345u), 0x2345u);
    EXPECT_EQ(GetArchiveStatus(), 0x2345u);
    SetArchiveStatus(0);
    for (auto fn : {AddDamageProtXionArc, BuildUnDamagedArc, StripDamageProtXionArc}) {
        // Cleared on each pass, so that 32770 left by the previous function cannot satisfy the
        // check for this one.
        SetArchiveStatus(0);
        arOptionsOn(0x4);
        fn();
        EXPECT_EQ(GetArchiveStatus(), 32770u);
        EXPECT_EQ(arOptionsAreOn(0x4), 1);  // nothing else touched
    }
}

TEST_F(EngineFrame, PasswordIsStoredAndLongKeysAreCut) {
    EXPECT_EQ(SetCryptKey(""), 0);
    EXPECT_EQ(Engine.CryptKeySet, 0);
    // The result counts the terminator: three characters plus one.
    EXPECT_EQ(SetCryptKey("abc"), 4);
    EXPECT_EQ(Engine.CryptKeySet, 1);
    EXPECT_STREQ(Engine.CryptKey, "abc");
    // An empty key clears the flag but leaves the stored text.
    EXPECT_EQ(SetCryptKey(""), 0);
    EXPECT_EQ(Engine.CryptKeySet, 0);
    EXPECT_STREQ(Engine.CryptKey, "abc");

    const std::string longKey(600, 'k');
    // 600 characters are cut to 263, which with the terminator makes the 264 returned.
    EXPECT_EQ(SetCryptKey(longKey.c_str()), 264);
    EXPECT_EQ(std::strlen(Engine.CryptKey), 263u);
    EXPECT_EQ(Engine.CryptKeySet, 1);
}

int signalCalls;
void* signalUser;
void ARJCALLBACK RecordSignal(void* user, int64_t, int32_t) {
    ++signalCalls;
    signalUser = user;
}
void ARJCALLBACK IgnoreFileName(void*, const char*, const char*) {}

TEST_F(EngineFrame, SettersReturnUserReplaceTheSlotAndResetsClearThem) {
    int a = 0, b = 0;
    EXPECT_EQ(SetSetSignalProc(&a, RecordSignal), &a);
    // The setter hands back the pointer just passed in, not the one it replaces, so this gives &b
    // although &a was registered.
    EXPECT_EQ(SetSetSignalProc(&b, RecordSignal), &b);
    EXPECT_EQ(Engine.Callbacks.SignalProc.User, &b);
    EXPECT_EQ(SetSetFileNameProc(&a, IgnoreFileName), &a);
    EXPECT_EQ(SetSetFileNameProc(&a, nullptr), &a);  // a null proc unregisters
    EXPECT_EQ(Engine.Callbacks.FileNameProc.Proc, nullptr);

    SetSetFileNameProc(&a, IgnoreFileName);
    SetSetWarningProc(&a, nullptr);
    SetSetProgressProc(&a, [](void*, int32_t, int32_t) -> int32_t { return 1; });
    // The archive does not exist, yet the callback slots are reset all the same.
    InitArcFile("no such archive");
    // The signal function survives with a null user pointer; the rest is gone.
    EXPECT_EQ(Engine.Callbacks.SignalProc.Proc, &RecordSignal);
    EXPECT_EQ(Engine.Callbacks.SignalProc.User, nullptr);
    EXPECT_EQ(Engine.Callbacks.FileNameProc.Proc, nullptr);
    EXPECT_EQ(Engine.Callbacks.FileNameProc.User, nullptr);
    EXPECT_EQ(Engine.Callbacks.ProgressProc.Proc, nullptr);
    SetSetSignalProc(nullptr, nullptr);
}

// Zeroes the whole record, so a test fills in just the field it is about and every string in it
// starts out empty.
CompExtraFeatures ZeroComp() {
    CompExtraFeatures record;
    std::memset(&record, 0, sizeof record);
    return record;
}

TEST_F(EngineFrame, CompressionMethodFallsBackToOne) {
    // 7 and -1 fall back to 1, while 0, 2 and 4 are taken as given. The row with 2 must stay last,
    // because the check after the loop expects that value.
    const struct { int32_t given, taken; } cases[] = {{7, 1}, {0, 0}, {-1, 1}, {4, 4}, {2, 2}};
    for (const auto& c : cases) {
        CompExtraFeatures record = ZeroComp();
        record.CompressionMethod = c.given;
        SetCompExtraFeatures(&record);
        EXPECT_EQ(Engine.Compression.CompressionMethod, c.taken) << c.given;
        EXPECT_EQ(Engine.ReadComments, 1);
    }
    DoneArcFile();  // survives the full reset
    EXPECT_EQ(Engine.Compression.CompressionMethod, 2);
}

TEST_F(EngineFrame, PasswordOfTheRecordNeedsGarbleFilesAndStaysInsideCryptKey) {
    const struct { int32_t garble; const char* password; int32_t set; } cases[] = {
        {1, "", 0}, {0, "secret", 0}, {1, "secret", 1}};
    for (const auto& c : cases) {
        // Starts each pass from a reset engine, so the flags checked below come from this record
        // alone.
        DoneArcFile();
        CompExtraFeatures record = ZeroComp();
        record.GarbleFiles = c.garble;
        std::strcpy(record.Password, c.password);
        SetCompExtraFeatures(&record);
        EXPECT_EQ(Engine.CryptKeySet, c.set) << c.garble << c.password;
        EXPECT_EQ(Engine.GarbleFlag, c.set);
    }
    DoneArcFile();
    CompExtraFeatures record = ZeroComp();
    record.GarbleFiles = 1;
    // With no terminator in the field, the copy has to stop by length. It ends at 263 characters,
    // the same limit SetCryptKey keeps.
    std::memset(record.Password, 'p', sizeof record.Password);  // not even terminated
    SetCompExtraFeatures(&record);
    EXPECT_EQ(std::strlen(Engine.CryptKey), 263u);
    EXPECT_EQ(Engine.CryptKeySet, 1);
}

TEST_F(EngineFrame, SourceBaseDirGetsABackslashWhenLongerThanThree) {
    // Only the length decides. The six characters of the first path gain a backslash and the three
    // of the drive root do not; the third path, at seven, gains a second one although it already
    // ends in one.
    const struct { const char* given; const char* kept; } cases[] = {
        {"C:\\src", "C:\\src\\"}, {"C:\\", "C:\\"}, {"C:\\src\\", "C:\\src\\\\"}};
    for (const auto& c : cases) {
        CompExtraFeatures record = ZeroComp();
        std::strcpy(record.SourceBaseDir, c.given);
        SetCompExtraFeatures(&record);
        EXPECT_STREQ(Engine.SourceBaseDir, c.kept);
    }
    CompExtraFeatures record = ZeroComp();  // empty strings keep what was set
    SetCompExtraFeatures(&record);
    EXPECT_STREQ(Engine.SourceBaseDir, "C:\\src\\\\");
}

TEST_F(EngineFrame, VolumePresetsAreTranslated) {
    // Small numbers select a preset size, so 1 becomes 362496 bytes and 13 becomes 723517440. From
    // 14 up, the rows expect the number itself as the byte count; 0 stays 0.
    const struct { uint32_t given, bytes; } cases[] = {
        {1, 362496}, {4, 1457664}, {13, 723517440}, {14, 14}, {5000000, 5000000}, {0, 0}};
    for (const auto& c : cases) {
        CompExtraFeatures record = ZeroComp();
        record.Sfx.VolumeSize = c.given;
        // A neighbouring field, to show that translating the size leaves the rest of the Sfx
        // options as given.
        record.Sfx.StubKind = 3;
        SetCompExtraFeatures(&record);
        EXPECT_EQ(Engine.Sfx.VolumeSize, c.bytes) << c.given;
        EXPECT_EQ(Engine.Sfx.StubKind, 3);
    }
}

TEST_F(EngineFrame, OutputDirectoryFromBothSources) {
    SetOutputPath("D:\\out");
    EXPECT_STREQ(Engine.OutputPath, "D:\\out\\");
    // Unlike SourceBaseDir, a path that already ends in a backslash does not get another.
    SetOutputPath("D:\\out\\");
    EXPECT_STREQ(Engine.OutputPath, "D:\\out\\");

    DecompExtraFeatures record;
    std::memset(&record, 0, sizeof record);
    record.OverwriteAll = 1;
    SetDecompExtraFeatures(&record);  // an empty OutputDir keeps it
    EXPECT_STREQ(Engine.OutputPath, "D:\\out\\");
    EXPECT_EQ(Engine.Decomp.OverwriteAll, 1);
    std::strcpy(record.OutputDir, "E:\\x");
    std::strcpy(record.BasePath, "docs");
    SetDecompExtraFeatures(&record);
    EXPECT_STREQ(Engine.OutputPath, "E:\\x\\");
    EXPECT_STREQ(Engine.BasePath, "docs");

    // The reset empties the working paths but not Engine.Decomp, so OverwriteAll stays set until
    // another record is passed.
    DoneArcFile();
    EXPECT_STREQ(Engine.OutputPath, "");
    EXPECT_STREQ(Engine.BasePath, "");
    EXPECT_EQ(Engine.Decomp.OverwriteAll, 1);  // the record copy survives
}

// The sizes catch a field that was added or resized; the offsets also catch fields that moved
// while the total stayed the same.
TEST(RecordLayout, FieldsSitAtTheirInterfaceOffsets) {
    // Checked at compile time on 32-bit targets; on 64-bit Linux the records
    // without pointers keep the same layout too.
    EXPECT_EQ(sizeof(CompExtraFeatures), 3788u);
    EXPECT_EQ(sizeof(DecompExtraFeatures), 1420u);
    EXPECT_EQ(sizeof(FindDataRecord), 320u);
    EXPECT_EQ(sizeof(ArchiveInfo), 384u);
    // Sfx is a nested record, so its own offset and that of VolumeSize inside it are added to get
    // the position from the start of the outer record.
    EXPECT_EQ(offsetof(CompExtraFeatures, Sfx) + offsetof(SfxOptions, VolumeSize), 1456u);
    EXPECT_EQ(offsetof(DecompExtraFeatures, OverwriteAll), 1380u);
}

}  // namespace
