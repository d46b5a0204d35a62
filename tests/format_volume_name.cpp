// The naming rule of the volumes of a set, which the volume writer of the
// sibling library follows and the engine reads sets by: each name must lead
// to the next one, and a later volume's own name must tell its place.
#include <gtest/gtest.h>

#include <string>

#include "format/volume_name.h"

namespace {

std::string Named(const char* path, uint32_t number) {
    char out[300];
    if (!arj::VolumeName(path, number, out, sizeof out)) return "(none)";
    return out;
}

TEST(VolumeNames, EachVolumeNamesItsPlaceAndItsSuccessor) {
    const struct { const char* path; uint32_t number; const char* next; } cases[] = {
        {"dir\\vol.arj", 1, "dir\\vol.a01"},
        {"dir\\vol.a01", 2, "dir\\vol.a02"},
        {"VOL.A09", 10, "VOL.A10"},
        {"vol.a99", 100, "vol.100"},   // two digits are used up: the extension becomes all digits
        {"vol.100", 101, "vol.101"},
        {"vol.999", 1000, "vol.1000"},
        {"SETUP", 1, "SETUP.001"},      // no extension: three digits from the start
        {"SETUP.001", 2, "SETUP.002"},
        {"x.a00", 1, "x.a01"},          // no volume has number 0: a first volume
        {"notes.txt", 1, "notes.t01"},
        {"a.b\\vol", 1, "a.b\\vol.001"},  // a dot in a folder is no extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const uint32_t number = arj::VolumeNumberOf(c.path);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(Named(c.path, number + 1), c.next);
    }
}

TEST(VolumeNames, TheWholeRunFromTheFirstVolume) {
    // From the first volume on, each name's successor is the rule's next one.
    std::string name = "set.arj";
    for (uint32_t number = 1; number <= 120; ++number) {
        SCOPED_TRACE(name);
        ASSERT_EQ(arj::VolumeNumberOf(name.c_str()), number);
        ASSERT_EQ(Named("set.arj", number), name);
        name = Named(name.c_str(), number + 1);
    }
    EXPECT_EQ(Named("set.arj", 0), "(none)");
}

}  // namespace
