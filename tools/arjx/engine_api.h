// The engine as arjx sees it: the shared library loaded at run time from the
// tool's own folder, and one typed function pointer per export it uses.  The
// types come from arjengine.h, so a changed signature breaks the build here
// rather than the call at run time.
#pragma once

#include <string>

#include "arjengine.h"

namespace arjx {

struct EngineApi {
    decltype(&::InitArcFile) InitArcFile = nullptr;
    decltype(&::CreateArcFile) CreateArcFile = nullptr;
    decltype(&::DoneArcFile) DoneArcFile = nullptr;
    decltype(&::GetArchiveStatus) GetArchiveStatus = nullptr;
    decltype(&::SetArchiveStatus) SetArchiveStatus = nullptr;

    decltype(&::SetSetSignalProc) SetSetSignalProc = nullptr;
    decltype(&::SetSetFileNameProc) SetSetFileNameProc = nullptr;
    decltype(&::SetSetRenamedProc) SetSetRenamedProc = nullptr;
    decltype(&::SetEntryFailedProc) SetEntryFailedProc = nullptr;
    decltype(&::SetSkipFileProc) SetSkipFileProc = nullptr;
    decltype(&::SetSetWarningProc) SetSetWarningProc = nullptr;
    decltype(&::SetSetProgressProc) SetSetProgressProc = nullptr;
    decltype(&::SetOkToReplaceProc) SetOkToReplaceProc = nullptr;
    decltype(&::SetGetNextDiskProc) SetGetNextDiskProc = nullptr;
    decltype(&::SetSetSfxProgressProc) SetSetSfxProgressProc = nullptr;

    decltype(&::SetCompExtraFeatures) SetCompExtraFeatures = nullptr;
    decltype(&::SetDecompExtraFeatures) SetDecompExtraFeatures = nullptr;

    decltype(&::InitFileMaskList) InitFileMaskList = nullptr;
    decltype(&::AppendFileMask) AppendFileMask = nullptr;
    decltype(&::DoneFileMaskList) DoneFileMaskList = nullptr;

    decltype(&::InitArcFileList) InitArcFileList = nullptr;
    decltype(&::BuildArcFileList) BuildArcFileList = nullptr;
    decltype(&::DoneArcFileList) DoneArcFileList = nullptr;
    decltype(&::GetExtraInfoArc) GetExtraInfoArc = nullptr;
    decltype(&::GetMainCommentArc) GetMainCommentArc = nullptr;

    decltype(&::ExtractFileMaskListArc) ExtractFileMaskListArc = nullptr;
    decltype(&::TestArc) TestArc = nullptr;
    decltype(&::CompressFileMaskListArc) CompressFileMaskListArc = nullptr;
    decltype(&::DeleteFileMaskListArc) DeleteFileMaskListArc = nullptr;
    decltype(&::SetMainCommentArc) SetMainCommentArc = nullptr;
    decltype(&::SetFileCommentsArc) SetFileCommentsArc = nullptr;
    decltype(&::CreateExeArc) CreateExeArc = nullptr;
    decltype(&::SetChapterArc) SetChapterArc = nullptr;
    decltype(&::SetThreadCountArc) SetThreadCountArc = nullptr;
    decltype(&::SetSegmentedModeArc) SetSegmentedModeArc = nullptr;
    decltype(&::SetCodePagesArc) SetCodePagesArc = nullptr;
    decltype(&::GetSkippedRangeArc) GetSkippedRangeArc = nullptr;
    decltype(&::SetOutputLimitArc) SetOutputLimitArc = nullptr;
};

// Loads the engine library that lies beside the running program and resolves
// every export above.  On failure, error says what is missing.
bool LoadEngine(EngineApi* api, std::string* error);

}  // namespace arjx
