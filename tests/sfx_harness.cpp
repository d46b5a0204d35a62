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
    // Zeroes the whole structure first, so that fields not set below reach the library as 0 and
    // not as stack garbage.
    std::memset(&options, 0, sizeof options);
    options.StubKind = kind;
    options.StubVariant = variant;
    options.VolumeSize = volumeSize;
    return options;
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
    // i * 7 alone would repeat every 256 bytes; the i >> 9 term shifts the pattern every 512.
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
