// A host that writes its paths with slashes, as every Linux program does:
// each path an export takes names the same file or folder as its backslash
// form, missing output folders included.  The library is loaded from the
// program's folder and called through the function-pointer types of
// arjengine.h alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "arjengine.h"
#include "support/loaded_library.h"
#include "support/test_files.h"

namespace {

// The library is loaded on the first call and stays loaded until the program ends, so the pointers
// looked up in it hold for every fixture. A failed load is not reported here; SetUp asks Loaded()
// and prints the error.
const arjtest::LoadedLibrary& Engine() {
    static arjtest::LoadedLibrary module(arjtest::ProgramFolder() + ARJ_ENGINE_LIBRARY);
    return module;
}

template <typename Fn>
Fn Find(const arjtest::LoadedLibrary& library, const char* name) {
    return reinterpret_cast<Fn>(library.Lookup(name));
}
// Builds the pointer type and the looked-up name from one token, so the two cannot drift apart:
// ARJ_FIND(InitArcFile) becomes Find<PFN_InitArcFile>(Engine(), "InitArcFile").
#define ARJ_FIND(name) Find<PFN_##name>(Engine(), #name)

struct Api {
    PFN_InitArcFile Init = ARJ_FIND(InitArcFile);
    PFN_CreateArcFile Create = ARJ_FIND(CreateArcFile);
    PFN_DoneArcFile Done = ARJ_FIND(DoneArcFile);
    PFN_GetArchiveStatus Status = ARJ_FIND(GetArchiveStatus);
    PFN_SetArchiveStatus SetStatus = ARJ_FIND(SetArchiveStatus);
    PFN_SetCompExtraFeatures SetComp = ARJ_FIND(SetCompExtraFeatures);
    PFN_SetDecompExtraFeatures SetDecomp = ARJ_FIND(SetDecompExtraFeatures);
    PFN_SetOutputPath SetOutput = ARJ_FIND(SetOutputPath);
    PFN_SetSetFileNameProc SetFileName = ARJ_FIND(SetSetFileNameProc);
    PFN_InitFileMaskList InitMasks = ARJ_FIND(InitFileMaskList);
    PFN_AppendFileMask AppendMask = ARJ_FIND(AppendFileMask);
    PFN_DoneFileMaskList DoneMasks = ARJ_FIND(DoneFileMaskList);
    PFN_CompressFileMaskListArc Compress = ARJ_FIND(CompressFileMaskListArc);
    PFN_ExtractFileMaskListArc Extract = ARJ_FIND(ExtractFileMaskListArc);
    PFN_InitArcFileList InitList = ARJ_FIND(InitArcFileList);
    PFN_BuildArcFileList BuildList = ARJ_FIND(BuildArcFileList);
    PFN_DoneArcFileList DoneList = ARJ_FIND(DoneArcFileList);
    PFN_CreateExeArc CreateExe = ARJ_FIND(CreateExeArc);
};

// The slash form of an engine path (Z:/tmp/... under Wine, /tmp/... on Linux).
std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The user pointer must be the vector that was registered together with this callback. A null
// destination is stored as an empty string, because a std::string cannot be built from null and
// the call should still be counted.
void ARJCALLBACK RecordDestination(void* user, const char*, const char* destination) {
    static_cast<std::vector<std::string>*>(user)->push_back(destination != nullptr ? destination : "");
}

class HostSlashPaths : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine().Loaded()) << Engine().Path() << ": " << Engine().Error();
        ASSERT_NE(api.CreateExe, nullptr);
        // The module outlives each fixture, so whatever is still attached and any status left set
        // are cleared before a test begins.
        api.Done();
        api.SetStatus(0);
        // The tree to add: src/g.txt and src/sub/f.txt.
        std::filesystem::create_directories(dir.NativeFile("src/sub"));
        ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("src/g.txt"), "gee\n", 4));
        ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("src/sub/f.txt"), "eff\n", 4));
    }
    void TearDown() override { api.Done(); }

    // Adds src/g.txt and src/sub/f.txt to a new archive, every path slashed.
    void WriteArchive(const std::string& archive) {
        api.Create(Slashed(archive).c_str());
        ASSERT_EQ(api.Status(), 0u);
        CompExtraFeatures features;
        // Zeroed first so that the fields not set below hold 0 rather than stack contents.
        std::memset(&features, 0, sizeof features);
        features.CompressionMethod = 1;
        features.PathMode = 1;
        const std::string source = Slashed(dir.EngineFile("src"));
        // The extra byte copies the terminating zero. Both masks below are relative to this
        // folder.
        std::memcpy(features.SourceBaseDir, source.c_str(), source.size() + 1);
        api.SetComp(&features);
        FileMaskList list;
        api.InitMasks(&list);
        api.AppendMask("g.txt", &list);
        api.AppendMask("sub/f.txt", &list);
        // EXPECT, not ASSERT: a failure here must not return before the mask list and the archive
        // are released.
        EXPECT_EQ(api.Compress(&list), 0u);
        api.DoneMasks(&list);
        api.Done();
    }

    // Needs an archive attached by Init. The names are copied into strings while walking the
    // linked list, before DoneList gives the items back, and they keep the order of the list.
    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        FileMaskList masks;
        api.InitMasks(&masks);
        api.AppendMask("*.*", &masks);
        ArcFileList items;
        api.InitList(&items);
        api.BuildList(&items, &masks);
        for (const ArcFileItem* item = items.Head; item != nullptr; item = item->Next) names.push_back(item->Name);
        api.DoneList(&items);
        api.DoneMasks(&masks);
        return names;
    }

    Api api;
    arjtest::TempDir dir;
};

TEST_F(HostSlashPaths, ArchivesSourcesAndOutputFoldersTakeSlashes) {
    const std::string archive = dir.EngineFile("new.arj");
    WriteArchive(archive);
    // An ASSERT inside WriteArchive returns only from that helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());

    api.Init(Slashed(archive).c_str());
    ASSERT_EQ(api.Status(), 0u);
    // The mask was added as sub/f.txt, yet the stored name carries a backslash.
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"g.txt", "sub\\f.txt"}));

    // Output folders two levels below one that exists, by either setting.
    for (const bool byRecord : {false, true}) {
        SCOPED_TRACE(byRecord ? "OutputDir" : "SetOutputPath");
        // The two settings use separate trees, so the second pass cannot find folders the first
        // one made.
        const std::string out = byRecord ? "rec/one/two" : "set/one/two";
        const std::string target = Slashed(dir.EngineFile(out));
        DecompExtraFeatures options;
        std::memset(&options, 0, sizeof options);
        options.PathMode = 2;
        if (byRecord) std::memcpy(options.OutputDir, target.c_str(), target.size() + 1);
        api.SetDecomp(&options);
        if (!byRecord) api.SetOutput(target.c_str());
        std::vector<std::string> destinations;
        // Registered anew in each pass with that pass's own vector, so the count of two below
        // covers one extraction only.
        api.SetFileName(&destinations, RecordDestination);
        FileMaskList masks;
        api.InitMasks(&masks);
        api.AppendMask("*.*", &masks);
        api.Extract(&masks);
        api.DoneMasks(&masks);
        EXPECT_EQ(api.Status(), 0u);
        // Read back through the native path, which shows that the file landed in the folder the
        // slashed target names. Four bytes is the length of "eff\n".
        EXPECT_EQ(arjtest::ReadWholeFile(dir.NativeFile(out + "/sub/f.txt")).size(), 4u);
        EXPECT_EQ(arjtest::ReadWholeFile(dir.NativeFile(out + "/g.txt")).size(), 4u);
        // Handed back in the engine's form.
        ASSERT_EQ(destinations.size(), 2u);
        for (const std::string& destination : destinations) EXPECT_EQ(destination.find('/'), std::string::npos) << destination;
        api.SetStatus(0);
    }

    // A self-extracting program written to a slashed path.
    SfxOptions sfx;
    std::memset(&sfx, 0, sizeof sfx);
    api.CreateExe(Slashed(dir.EngineFile("prog.exe")).c_str(), &sfx);
    EXPECT_EQ(api.Status(), 0u);
    api.Done();
    // Attaches the program itself as an archive, after Done has let go of new.arj. Two listed
    // names show that both entries went into it.
    api.Init(Slashed(dir.EngineFile("prog.exe")).c_str());
    EXPECT_EQ(api.Status(), 0u);
    EXPECT_EQ(ListedNames().size(), 2u);
}

}  // namespace
