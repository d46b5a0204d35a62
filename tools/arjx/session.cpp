#include "session.h"

#include <cstdio>

#include "host_callbacks.h"
#include "paths.h"
#include "progress_bar.h"
#include "status_messages.h"
#include "text_encoding.h"

namespace arjx {

MaskList::MaskList(const EngineApi& api) : api_(api) { api_.InitFileMaskList(&list_); }

MaskList::~MaskList() { api_.DoneFileMaskList(&list_); }

bool MaskList::Append(const std::string& engineText) {
    return api_.AppendFileMask(engineText.c_str(), &list_) != 0;
}

Session::~Session() {
    // open_ is set as soon as the engine got the archive, before the status is looked at, so a
    // failed Attach or Create is closed here too. A path refused by CheckPath never reached the
    // engine and leaves open_ false.
    if (open_) api_.DoneArcFile();
}

bool Session::CheckPath(const std::string& nativeArchive) {
    // Measured after the conversion, since that is the text the engine receives: 259 characters
    // pass, 260 are refused.
    if (ToEngineForm(nativeArchive).size() > kMaxEnginePath) {
        PrintError(nullptr, nativeArchive, "the path is too long (at most 259 characters)");
        return false;
    }
    if (KindOf(nativeArchive) == PathKind::Directory) {
        PrintError(nullptr, nativeArchive, "this is a folder, not an archive");
        return false;
    }
    return true;
}

bool Session::Attach(const std::string& nativeArchive) {
    if (!CheckPath(nativeArchive)) return false;
    api_.InitArcFile(ToEngineForm(nativeArchive).c_str());
    open_ = true;
    const uint32_t status = api_.GetArchiveStatus();
    if (status == StatusOk) return true;
    // The reason is looked up for every failure, but ReportStatus uses it only for file errors and
    // short writes.
    ReportStatus(nullptr, nativeArchive, status, WhyCannotRead(nativeArchive));
    return false;
}

bool Session::Create(const std::string& nativeArchive) {
    if (!CheckPath(nativeArchive)) return false;
    api_.CreateArcFile(ToEngineForm(nativeArchive).c_str());
    open_ = true;
    const uint32_t status = api_.GetArchiveStatus();
    if (status == StatusOk) return true;
    ReportStatus(nullptr, nativeArchive, status, WhyCannotWrite(nativeArchive));
    return false;
}

void PrintError(ProgressBar* bar, const std::string& subject, const std::string& message) {
    const std::string line = "arjx: " + (subject.empty() ? message : subject + ": " + message);
    if (bar != nullptr) {
        bar->PrintLine(stderr, line);
    } else {
        std::fflush(stdout);  // the lines before it come first, wherever both streams go
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

int ReportStatus(ProgressBar* bar, const std::string& subject, uint32_t status) {
    PrintError(bar, subject, std::string(StatusMessage(status)) + " (engine status " + std::to_string(status) + ")");
    return kExitArchiveError;
}

int ReportStatus(ProgressBar* bar, const std::string& subject, uint32_t status, const std::string& reason) {
    if (reason.empty() || (status != StatusFileError && status != StatusWriteShort))
        return ReportStatus(bar, subject, status);
    PrintError(bar, subject, reason + " (engine status " + std::to_string(status) + ")");
    return kExitArchiveError;
}

std::string WhyArchiveCannotChange(const std::string& nativeArchive) {
    const std::string reason = WhyCannotWrite(nativeArchive);
    return reason.empty() ? reason : "cannot change the archive: " + reason;
}

int ReportRunStatus(ProgressBar* bar, const std::string& archive, const RunState& state, uint32_t status,
                    const std::string& reason) {
    // A garbled entry stops the run before it is named, and a cancelled run
    // is the user's doing: neither is the fault of the entry last named.
    const bool entryFault = state.named > 0 && status != StatusGarbled && status != StatusCancelled;
    // With archive "a.arj" and last entry "x.txt" the subject becomes "a.arj: x.txt"; before any
    // entry is named it is the archive alone.
    return ReportStatus(bar, entryFault ? archive + ": " + state.lastName : archive, status, reason);
}

int ReportVolumeMissing(const EngineApi& api, ProgressBar* bar, const std::string& archive, const RunState& state,
                        const char* notDone, int partialFiles) {
    const std::string code = " (engine status " + std::to_string(StatusVolumeMissing) + ")";
    if (!state.declinedVolume.empty())
        PrintError(bar, archive, std::string(StatusMessage(StatusVolumeMissing)) + ": " +
                                     PathForDisplay(state.declinedVolume) + code);
    else
        PrintError(bar, archive,
                   "the archive holds a piece of a file that begins in an earlier volume: give the first volume "
                   "of the set" + code);
    if (notDone == nullptr) return kExitArchiveError;
    if (partialFiles < 0) {
        // The summary of every entry counts the files the volumes read hold
        // only in part.
        ArchiveInfo info{};
        api.SetArchiveStatus(StatusOk);
        api.GetExtraInfoArc(&info);
        api.SetArchiveStatus(StatusOk);
        partialFiles = info.PartialFiles;
    }
    if (partialFiles > 0)
        PrintError(bar, archive,
                   std::to_string(partialFiles) + (partialFiles == 1 ? " file was" : " files were") + " not " +
                       notDone + ": not whole in the volumes read");
    return kExitArchiveError;
}

bool BuildMaskList(const std::vector<std::string>& nativeMasks, MaskList* masks) {
    if (nativeMasks.empty()) return masks->Append("*.*");
    for (const std::string& mask : nativeMasks) {
        if (!masks->Append(ToEngineForm(mask))) {
            PrintError(nullptr, mask, "the mask cannot be used (at most 255 characters)");
            return false;
        }
    }
    return true;
}

int CountSelected(const EngineApi& api, const MaskList& masks, const std::string& archive) {
    // The rewrites take every entry of every chapter, so the count does too.
    api.SetChapterArc(ARJ_CHAPTER_ALL, 0);
    ArcFileList entries;
    api.InitArcFileList(&entries);
    api.BuildArcFileList(&entries, masks.Get());
    uint32_t status = api.GetArchiveStatus();
    const int count = entries.Count;
    api.DoneArcFileList(&entries);
    if (status == StatusVolumeMissing) {
        // The entries read are listed: the command's own call says what it
        // makes of a volume set.
        api.SetArchiveStatus(StatusOk);
        status = StatusOk;
    }
    if (status != StatusOk) {
        ReportStatus(nullptr, archive, status);
        return -1;
    }
    return count;
}

}  // namespace arjx
