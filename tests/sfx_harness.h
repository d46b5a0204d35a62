// Shared by the self-extracting tests: a source archive in a fresh
// directory, the sibling library's folders (ours and the broken variants),
// the stub as the library writes it, and volumes joined again.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arjengine.h"
#include "support/arj_builder.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace sfxtest {

using arjtest::Bytes;

// The folder of a broken variant built for the tests, as an engine path.
std::string VariantFolder(const std::string& name);

// The stub the sibling library writes for kind and variant.
Bytes StubFor(int32_t kind, int32_t variant);

SfxOptions OptionsFor(int32_t kind, int32_t variant, uint32_t volumeSize = 0);


// The entries of the source archive: two files, a directory, a compressed
// one big enough to span pieces.
std::vector<arjtest::EntrySpec> SourceEntries();

class SfxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the source archive and attaches the engine to it.
    void AttachSource();
    std::string SourceNative() const { return dir.NativeFile("source.arj"); }
    std::string SourceEngine() const { return dir.EngineFile("source.arj"); }

    arjtest::TempDir dir;
    Bytes source;
};

}  // namespace sfxtest
