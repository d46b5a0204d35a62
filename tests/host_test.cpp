// The engine as a host sees it: the shared library is loaded at run time from
// the folder of the running program (VkRov40.dll beside the .exe under Wine,
// libVkRov40.so on Linux), every export is looked up by name, and calls go
// through function pointers typed from arjengine.h.  The loaded library keeps
// its own engine state, separate from any engine code linked into this
// program, so everything checked here comes from the loaded module.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <cstring>

#ifdef _WIN32
#include <windows.h>  // GetACP, GetOEMCP
#else
#include <unistd.h>  // symlink
#endif

#include "arjengine.h"
#include "host_exports.h"
#include "support/arj_builder.h"
#include "support/loaded_library.h"
#include "support/test_files.h"

namespace {

// One loaded engine module for the whole program, as a host keeps it.
const arjtest::LoadedLibrary& Module() {
    static arjtest::LoadedLibrary module(arjtest::ProgramFolder() + ARJ_ENGINE_LIBRARY);
    return module;
}

using hosttest::ExportNames;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Module().Loaded()) << Module().Path() << ": " << Module().Error();
        // Every test starts from a clean status and no option bits.
        Export(setStatus_, "SetArchiveStatus");
        Export(optionsOff_, "arOptionsOff");
        ASSERT_FALSE(HasFatalFailure());
        setStatus_(0);
        optionsOff_(0xFFFF);
    }

    // Resolves an export into a pointer of the type arjengine.h declares it with.
    template <typename Fn>
    static void Export(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(Module().Lookup(name));
        ASSERT_NE(fn, nullptr) << name << " is not exported by " << Module().Path();
    }

    decltype(&SetArchiveStatus) setStatus_ = nullptr;
    decltype(&arOptionsOff) optionsOff_ = nullptr;
};

TEST_F(HostTest, EveryPinnedNameResolves) {
    const std::vector<std::string> names = ExportNames();
    ASSERT_FALSE(names.empty()) << "no names read from " << ARJ_ENGINE_DEF_FILE;
    for (const std::string& name : names)
        EXPECT_NE(Module().Lookup(name.c_str()), nullptr) << name;
}

TEST_F(HostTest, OptionBitsSetClearAndTest) {
    decltype(&arOptionsOn) optionsOn;
    decltype(&arOptionsAreOn) areOn;
    Export(optionsOn, "arOptionsOn");
    Export(areOn, "arOptionsAreOn");

    EXPECT_EQ(areOn(0), 1);  // the empty mask is always on
    optionsOn(0x10);
    EXPECT_EQ(areOn(0x10), 1);
    EXPECT_EQ(areOn(0x18), 0);  // every bit of the mask must be set
    EXPECT_EQ(areOn(0x08), 0);
    optionsOn(0x08);
    EXPECT_EQ(areOn(0x18), 1);
    optionsOff_(0x10);
    EXPECT_EQ(areOn(0x10), 0);
    EXPECT_EQ(areOn(0x08), 1);
    // Only 16 bits are kept: a bit above them is neither stored nor matched.
    optionsOn(0x10001);
    EXPECT_EQ(areOn(0x0001), 1);
    EXPECT_EQ(areOn(0), 1);
}

TEST_F(HostTest, ArchiveStatusKeepsLow16Bits) {
    decltype(&GetArchiveStatus) getStatus;
    Export(getStatus, "GetArchiveStatus");

    EXPECT_EQ(setStatus_(0x12345), 0x2345u);
    EXPECT_EQ(getStatus(), 0x2345u);
    EXPECT_EQ(setStatus_(0), 0u);
    EXPECT_EQ(getStatus(), 0u);
}

TEST_F(HostTest, DamageProtectionIsNotSupported) {
    decltype(&GetArchiveStatus) getStatus;
    decltype(&arOptionsOn) optionsOn;
    decltype(&arOptionsAreOn) areOn;
    Export(getStatus, "GetArchiveStatus");
    Export(optionsOn, "arOptionsOn");
    Export(areOn, "arOptionsAreOn");

    optionsOn(0x0101);
    for (const char* name : {"AddDamageProtXionArc", "BuildUnDamagedArc", "StripDamageProtXionArc"}) {
        SCOPED_TRACE(name);
        decltype(&AddDamageProtXionArc) damageProtection;
        Export(damageProtection, name);
        setStatus_(0);
        damageProtection();
        EXPECT_EQ(getStatus(), 32770u);
        EXPECT_EQ(areOn(0x0101), 1);  // nothing else changes
    }
}

TEST_F(HostTest, CryptKeyLengths) {
    decltype(&SetCryptKey) setCryptKey;
    Export(setCryptKey, "SetCryptKey");

    EXPECT_EQ(setCryptKey("abc"), 4);
    EXPECT_EQ(setCryptKey(""), 0);
    // At most 263 characters are kept: a longer key is cut, not refused.
    const std::string longKey(300, 'k');
    EXPECT_EQ(setCryptKey(longKey.c_str()), 264);
    EXPECT_EQ(setCryptKey(std::string(263, 'k').c_str()), 264);
    EXPECT_EQ(setCryptKey(std::string(262, 'k').c_str()), 263);
}

#ifdef _WIN32
// The engine's tests are written for a Western system: Windows-1252 as the
// ANSI and 437 as the OEM code page (scripts/test picks a locale for Wine
// that gives both).  Say so plainly rather than fail in name conversions.
TEST(HostEnvironment, AnsiAndOemCodePages) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
}
#endif

int ARJCALLBACK CountingProgress(void* user, int32_t, int32_t) {
    ++*static_cast<int*>(user);
    return 1;
}

TEST_F(HostTest, CallbackSettersReturnTheUserPointer) {
    decltype(&SetSetProgressProc) setProgress;
    decltype(&SetOkToReplaceProc) setReplace;
    Export(setProgress, "SetSetProgressProc");
    Export(setReplace, "SetOkToReplaceProc");

    int calls = 0;
    EXPECT_EQ(setProgress(&calls, &CountingProgress), &calls);
    EXPECT_EQ(setProgress(nullptr, nullptr), nullptr);
    EXPECT_EQ(setReplace(&calls, nullptr), &calls);
    EXPECT_EQ(calls, 0);  // registering calls nothing
}

// CreateExeArc writes the stub at exePath first: exePath naming the attached
// archive by any spelling, or through a link, is refused and the archive
// stays as it was.  What is compared is the file, not the text: on Linux a
// name that differs only in case is another file, and the program is made.
TEST_F(HostTest, CreateExeArcNeverWritesOverItsOwnArchive) {
    decltype(&InitArcFile) init;
    decltype(&DoneArcFile) done;
    decltype(&CreateExeArc) createExe;
    decltype(&GetArchiveStatus) status;
    Export(init, "InitArcFile");
    Export(done, "DoneArcFile");
    Export(createExe, "CreateExeArc");
    Export(status, "GetArchiveStatus");
    ASSERT_FALSE(HasFatalFailure());

    arjtest::TempDir dir;
    arjtest::EntrySpec entry;
    entry.Name = "inside.txt";
    entry.Data = {'k', 'e', 'p', 't'};
    const std::vector<uint8_t> archive = arjtest::MakeArchive({entry});
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("a.arj"), archive));
    std::vector<std::string> left = {"a.arj"};
    const std::string engineDir = dir.Engine();
    std::string slashed = engineDir;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    std::vector<std::string> spellings = {engineDir + "\\a.arj", engineDir + "\\.\\a.arj", slashed + "/a.arj",
                                          engineDir + "\\..\\" + engineDir.substr(engineDir.rfind('\\') + 1) +
                                              "\\a.arj"};
#ifdef _WIN32
    spellings.push_back(engineDir + "\\A.ARJ");
#else
    ASSERT_EQ(symlink("a.arj", dir.NativeFile("link.arj").c_str()), 0);
    spellings.push_back(engineDir + "\\link.arj");
    left = {"a.arj", "link.arj"};
#endif
    SfxOptions options;
    std::memset(&options, 0, sizeof options);
    options.StubKind = 2;
    options.StubVariant = 3;
    for (const std::string& exePath : spellings) {
        SCOPED_TRACE(exePath);
        init(dir.EngineFile("a.arj").c_str());
        ASSERT_EQ(status(), 0u);
        createExe(exePath.c_str(), &options);
        EXPECT_EQ(status(), static_cast<uint32_t>(StatusFileError));
        done();
        EXPECT_TRUE(arjtest::ReadWholeFile(dir.NativeFile("a.arj")) == archive);
        EXPECT_EQ(dir.List(), left);
    }
#ifndef _WIN32
    init(dir.EngineFile("a.arj").c_str());
    createExe((engineDir + "\\A.ARJ").c_str(), &options);
    EXPECT_EQ(status(), 0u);
    done();
    EXPECT_TRUE(arjtest::ReadWholeFile(dir.NativeFile("a.arj")) == archive);
    EXPECT_GT(arjtest::ReadWholeFile(dir.NativeFile("A.ARJ")).size(), archive.size());
#endif
}

}  // namespace
