// What the tests of self-extracting programs share: the stub as the build
// made it, and running a program a test assembled.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_data.h"
#include "support/test_files.h"
#include "tool_harness.h"

namespace arjtest {

// The stub as the build made it.
inline std::vector<uint8_t> StubProgram() {
#ifdef _WIN32
    return ReadWholeFile(EnginePath(ARJ_STUB_PROGRAM));
#else
    return ReadWholeFile(ARJ_STUB_PROGRAM);
#endif
}

// Runs a program the test built (executable on Linux once its mode says so).
inline ToolRun RunBuilt(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                        const std::string& input = "") {
#ifndef _WIN32
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
#endif
    return RunProgram(program, args, cwd, input);
}

}  // namespace arjtest
