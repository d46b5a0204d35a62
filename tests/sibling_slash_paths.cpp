// The sibling library's paths written with slashes, as a Linux host writes
// them.  The library is loaded by path and called through vkvod40.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vkvod40.h"
#include "support/loaded_library.h"
#include "support/test_files.h"

namespace {

const arjtest::LoadedLibrary& Sibling() {
    static arjtest::LoadedLibrary module(arjtest::ProgramFolder() + "VkVod40.vkl");
    return module;
}

std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A copy split into volumes in a folder whose name has a dot, which must not
// be taken for the file's extension.
TEST(SiblingSlashPaths, VolumesGoBesideASlashedDestination) {
    ASSERT_TRUE(Sibling().Loaded()) << Sibling().Path() << ": " << Sibling().Error();
    const auto resize = reinterpret_cast<decltype(&ResizeFile)>(Sibling().Lookup("ResizeFile"));
    ASSERT_NE(resize, nullptr);
    arjtest::TempDir dir;
    std::filesystem::create_directories(dir.NativeFile("v.d"));
    const std::vector<uint8_t> data(2500, 0x5A);
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile("data.bin"), data));
    EXPECT_EQ(resize(Slashed(dir.EngineFile("data.bin")).c_str(), Slashed(dir.EngineFile("v.d/part.exe")).c_str(), 1000), 0);
    std::vector<std::string> volumes;
    size_t total = 0;
    for (const std::string& name : dir.Files())
        if (name.rfind("v.d/", 0) == 0) {
            volumes.push_back(name);
            total += arjtest::ReadWholeFile(dir.NativeFile(name)).size();
        }
    EXPECT_EQ(volumes, (std::vector<std::string>{"v.d/part.e01", "v.d/part.e02", "v.d/part.exe"}));
    EXPECT_EQ(total, data.size());
}

}  // namespace
