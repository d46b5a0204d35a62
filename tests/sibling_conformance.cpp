// The volume writer of VkVod40.vkl as the one that judges a volume size: a
// self-extracting program it wrote the stub of is never split so that its
// first volume lacks part of the stub or the start of the archive; any other
// file splits at any size.  The library is loaded by path and called through
// the types of vkvod40.h, as the engine calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vkvod40.h"
#include "support/loaded_library.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

const arjtest::LoadedLibrary& Sibling() {
    static arjtest::LoadedLibrary module(arjtest::ProgramFolder() + "VkVod40.vkl");
    return module;
}

Bytes Pattern(size_t size) {
    Bytes bytes(size);
    uint32_t seed = 7;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

TEST(SiblingVolumeSizes, AProgramsFirstVolumeHoldsItsWholeStubAndTheArchiveStart) {
    ASSERT_TRUE(Sibling().Loaded()) << Sibling().Path() << ": " << Sibling().Error();
    const auto getSfxHead = reinterpret_cast<decltype(&GetSfxHead2)>(Sibling().Lookup("GetSfxHead2"));
    const auto resize = reinterpret_cast<decltype(&ResizeFile)>(Sibling().Lookup("ResizeFile"));
    ASSERT_NE(getSfxHead, nullptr);
    ASSERT_NE(resize, nullptr);
    const Bytes archive = Pattern(3000);  // what follows the stub; its bytes do not matter
    // The plain stub (the program alone) and the sealed one (with its block
    // and trailing area), and a file that begins with no stub at all.
    const struct {
        const char* What;
        int32_t Kind, Variant;
        bool Program;
    } forms[] = {{"plain", 0, 0, true}, {"sealed", 2, 3, true}, {"no program", 0, 0, false}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.What);
        arjtest::TempDir dir;
        Bytes source;
        size_t stub = 0;
        if (form.Program) {
            SfxOptions options;
            std::memset(&options, 0, sizeof options);
            options.StubKind = form.Kind;
            options.StubVariant = form.Variant;
            ASSERT_EQ(getSfxHead(dir.EngineFile("stub.exe").c_str(), 1, &options), 1);
            source = arjtest::ReadWholeFile(dir.NativeFile("stub.exe"));
            stub = source.size();
            std::remove(dir.NativeFile("stub.exe").c_str());
        }
        source.insert(source.end(), archive.begin(), archive.end());
        ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("built.bin"), source));
        const size_t smallest = stub + VKVOD40_MIN_ARCHIVE_PART;
        for (const size_t size : {size_t{1000}, stub, smallest - 1, smallest, source.size()}) {
            SCOPED_TRACE(size);
            if (size == 0) continue;  // 0 is one file whatever the length
            const int32_t status =
                resize(dir.EngineFile("built.bin").c_str(), dir.EngineFile("setup.exe").c_str(), static_cast<uint32_t>(size));
            const bool refused = form.Program && size < smallest;
            if (refused) {
                EXPECT_EQ(status, static_cast<int32_t>(StatusVolumeTooSmall));
                EXPECT_EQ(dir.List(), std::vector<std::string>{"built.bin"});
            } else {
                ASSERT_EQ(status, 0);
                // The first volume is as long as asked, and the volumes join
                // back to the file.
                Bytes joined = arjtest::ReadWholeFile(dir.NativeFile("setup.exe"));
                EXPECT_EQ(joined.size(), std::min(size, source.size()));
                for (int n = 1; arjtest::FileExists(dir.NativeFile("setup.e" + std::string(n < 10 ? "0" : "") +
                                                                    std::to_string(n)));
                     ++n) {
                    const Bytes more = arjtest::ReadWholeFile(
                        dir.NativeFile("setup.e" + std::string(n < 10 ? "0" : "") + std::to_string(n)));
                    joined.insert(joined.end(), more.begin(), more.end());
                }
                EXPECT_TRUE(joined == source);
            }
            for (const std::string& name : dir.List())
                if (name != "built.bin") std::remove(dir.NativeFile(name).c_str());
        }
        EXPECT_TRUE(arjtest::ReadWholeFile(dir.NativeFile("built.bin")) == source);  // only read
    }
}

}  // namespace
