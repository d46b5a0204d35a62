// The function-pointer types of arjengine.h, for hosts that load the library
// at run time: one for every export the library has, each the type of a
// pointer to that export as the header declares it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "arjengine.h"
#include "host_exports.h"
#include "support/test_files.h"

namespace {

#define ARJ_SAME_TYPE(name) \
    static_assert(std::is_same<PFN_##name, decltype(&name)>::value, "PFN_" #name " is not the type of &" #name)
ARJ_SAME_TYPE(AddDamageProtXionArc);
ARJ_SAME_TYPE(AppendFileMask);
ARJ_SAME_TYPE(BuildArcFileList);
ARJ_SAME_TYPE(BuildUnDamagedArc);
ARJ_SAME_TYPE(CompressFileMaskListArc);
ARJ_SAME_TYPE(CreateArcFile);
ARJ_SAME_TYPE(CreateDirectoryArc);
ARJ_SAME_TYPE(CreateExeArc);
ARJ_SAME_TYPE(DeleteFileMaskListArc);
ARJ_SAME_TYPE(DoneArcFile);
ARJ_SAME_TYPE(DoneArcFileList);
ARJ_SAME_TYPE(DoneFileMaskList);
ARJ_SAME_TYPE(ExtractFileMaskListArc);
ARJ_SAME_TYPE(GetArchiveStatus);
ARJ_SAME_TYPE(GetExtraInfoArc);
ARJ_SAME_TYPE(GetMainCommentArc);
ARJ_SAME_TYPE(GetSkippedRangeArc);
ARJ_SAME_TYPE(InitArcFile);
ARJ_SAME_TYPE(InitArcFileList);
ARJ_SAME_TYPE(InitFileMaskList);
ARJ_SAME_TYPE(SetArchiveStatus);
ARJ_SAME_TYPE(SetChapterArc);
ARJ_SAME_TYPE(SetCodePagesArc);
ARJ_SAME_TYPE(SetCompExtraFeatures);
ARJ_SAME_TYPE(SetCryptKey);
ARJ_SAME_TYPE(SetDecompExtraFeatures);
ARJ_SAME_TYPE(SetEntryFailedProc);
ARJ_SAME_TYPE(SetFileCommentsArc);
ARJ_SAME_TYPE(SetGetNextDiskProc);
ARJ_SAME_TYPE(SetMainCommentArc);
ARJ_SAME_TYPE(SetOkToReplaceProc);
ARJ_SAME_TYPE(SetOutputLimitArc);
ARJ_SAME_TYPE(SetOutputPath);
ARJ_SAME_TYPE(SetSegmentedModeArc);
ARJ_SAME_TYPE(SetSetCryptKeyProc);
ARJ_SAME_TYPE(SetSetFileNameProc);
ARJ_SAME_TYPE(SetSetProgressProc);
ARJ_SAME_TYPE(SetSetRenamedProc);
ARJ_SAME_TYPE(SetSetSfxProgressProc);
ARJ_SAME_TYPE(SetSetSignalProc);
ARJ_SAME_TYPE(SetSetWarningProc);
ARJ_SAME_TYPE(SetSkipFileProc);
ARJ_SAME_TYPE(SetThreadCountArc);
ARJ_SAME_TYPE(StripDamageProtXionArc);
ARJ_SAME_TYPE(TestArc);
ARJ_SAME_TYPE(arOptionsAreOn);
ARJ_SAME_TYPE(arOptionsOff);
ARJ_SAME_TYPE(arOptionsOn);

// Every name the .def file exports has its type in the header, so that a new
// export cannot come without one.
TEST(HostFunctionTypes, EveryExportHasItsPointerType) {
#ifdef _WIN32  // the build's paths are the Linux side's under Wine
    std::ifstream header(arjtest::EnginePath(ARJ_ENGINE_HEADER));
#else
    std::ifstream header(ARJ_ENGINE_HEADER);
#endif
    ASSERT_TRUE(header);
    std::stringstream text;
    text << header.rdbuf();
    const std::string declarations = text.str();
    std::set<std::string> typed;
    const std::regex typedefs(R"(typedef [^;]*\(ARJAPI \*PFN_(\w+)\))");
    for (std::sregex_iterator it(declarations.begin(), declarations.end(), typedefs), end; it != end; ++it)
        typed.insert((*it)[1]);
    const std::vector<std::string> exports = hosttest::ExportNames();
    for (const std::string& name : exports)
        EXPECT_EQ(typed.count(name), 1u) << "no PFN_" << name << " in arjengine.h";
    EXPECT_GT(exports.size(), 0u);
}

}  // namespace
