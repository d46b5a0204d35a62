#include "sfx_harness.h"

#include <cstdio>
#include <cstring>

#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "sfx/sibling_library.h"

namespace sfxtest {

std::string VariantFolder(const std::string& name) {
    return arjtest::EnginePath(arjtest::ProgramFolder() + "sibling-variants/" + name);
}

Bytes StubFor(int32_t kind, int32_t variant) {
    typedef int32_t(ARJCALLBACK * HeadFn)(const char*, int32_t, const SfxOptions*);
    arjtest::TempDir scratch;
    const std::string library = arjtest::EnginePath(arjtest::ProgramFolder() + arj::SiblingLibraryName);
    void* module = arj::LoadModule(library.c_str());
    EXPECT_NE(module, nullptr) << library;
    if (module == nullptr) return {};
    const HeadFn head = reinterpret_cast<HeadFn>(arj::FindModuleFunction(module, "GetSfxHead2"));
    const SfxOptions options = OptionsFor(kind, variant);
    Bytes stub;
    if (head != nullptr && head(scratch.EngineFile("stub.exe").c_str(), 1, &options) == 1)
        stub = arjtest::ReadWholeFile(scratch.NativeFile("stub.exe"));
    arj::UnloadModule(module);
    EXPECT_FALSE(stub.empty());
    return stub;
}

SfxOptions OptionsFor(int32_t kind, int32_t variant, uint32_t volumeSize) {
    SfxOptions options;
    std::memset(&options, 0, sizeof options);
    options.StubKind = kind;
    options.StubVariant = variant;
    options.VolumeSize = volumeSize;
    return options;
}

std::string VolumeName(const std::string& destination, int n) {
    if (n == 1) return destination;
    const size_t slash = destination.find_last_of("/\\");
    const size_t dot = destination.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                        dot + 1 < destination.size();
    const std::string stem = hasExt ? destination.substr(0, dot) : destination;
    char suffix[32];
    if (n - 1 < 100 && hasExt)
        std::snprintf(suffix, sizeof suffix, ".%c%02d", destination[dot + 1], n - 1);
    else
        std::snprintf(suffix, sizeof suffix, ".%03d", n - 1);
    return stem + suffix;
}

Bytes JoinVolumes(const std::string& destination, int* count) {
    Bytes joined;
    int n = 1;
    for (; arjtest::FileExists(VolumeName(destination, n)); ++n)
        arjtest::Append(joined, arjtest::ReadWholeFile(VolumeName(destination, n)));
    *count = n - 1;
    return joined;
}

std::vector<arjtest::EntrySpec> SourceEntries() {
    arjtest::EntrySpec a;
    a.Name = "a.txt";
    a.Data = Bytes{'a', 'l', 'p', 'h', 'a'};
    arjtest::EntrySpec dirEntry;
    dirEntry.Name = "docs";
    dirEntry.FileType = 3;
    dirEntry.AccessMode = 0x10;
    arjtest::EntrySpec big;
    big.Name = "docs/big.bin";
    for (int i = 0; i < 70000; ++i) big.Data.push_back(static_cast<uint8_t>(i * 7 + (i >> 9)));
    return {a, dirEntry, big};
}

void SfxTest::SetUp() { arj::fault::Reset(); }

void SfxTest::TearDown() {
    arj::fault::Reset();
    arj::SetSiblingFolder(nullptr);
    arj::SetRemovableDirectory(nullptr);
    DoneArcFile();
}

void SfxTest::AttachSource() {
    source = arjtest::MakeArchive(SourceEntries(), "source comment");
    ASSERT_TRUE(arjtest::WriteWholeFile(SourceNative(), source));
    InitArcFile(SourceEngine().c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
}

}  // namespace sfxtest
