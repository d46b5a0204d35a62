// arjx s: makes a self-extracting program from an existing archive (the
// engine's CreateExeArc), optionally split into volumes; and what the -sfx
// option of a shares with it.  The archive itself is left unchanged.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "host_callbacks.h"
#include "interrupt.h"
#include "paths.h"
#include "progress_bar.h"
#include "self_extracting.h"
#include "session.h"
#include "terminal.h"
#include "text_encoding.h"

namespace arjx {

// The whole structure is zeroed first, so every field not set here reaches the engine as zero. A
// volumeSize of 0 asks for one unsplit program, which is how MeasureStubBytes and PrintMadeProgram
// use it.
SfxOptions SelfExtractingOptions(uint32_t volumeSize) {
    SfxOptions options;
    std::memset(&options, 0, sizeof options);
    options.StubKind = 2;
    options.StubVariant = 2;
    options.VolumeSize = volumeSize;
    return options;
}

namespace {

// The bytes of the stub the support library writes, measured on a program
// made from an archive of one byte in a scratch folder: the program less
// its archive.  -1 when it cannot be made.  Ends the engine's session.
int64_t MeasureStubBytes(const EngineApi& api) {
    // The folder name is used as a bare prefix below, so it has to end in a separator; the last
    // line of the function cuts that separator off again.
    const std::string folder = MakeScratchFolder();
    if (folder.empty()) return -1;
    int64_t stub = -1;
    const std::string file = folder + "x", archive = folder + "m.arj", program = folder + "m.exe";
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fputc('x', out);
        std::fclose(out);
        // Lets go of whatever archive the session holds before the scratch one is created. It is
        // not opened again, so the caller's archive is no longer attached on return.
        api.DoneArcFile();
        api.CreateArcFile(ToEngineForm(archive).c_str());
        CompExtraFeatures features{};
        features.PathMode = 0;
        api.SetCompExtraFeatures(&features);
        MaskList list(api);
        if (api.GetArchiveStatus() == StatusOk && list.Append(ToEngineForm(file))) api.CompressFileMaskListArc(list.Get());
        if (api.GetArchiveStatus() == StatusOk) {
            api.DoneArcFile();
            api.InitArcFile(ToEngineForm(archive).c_str());
            // Volume size 0 keeps the program in one file that holds the whole archive. Only then
            // is the difference of the two sizes the size of the stub.
            const SfxOptions options = SelfExtractingOptions(0);
            if (api.GetArchiveStatus() == StatusOk) api.CreateExeArc(ToEngineForm(program).c_str(), &options);
            // A program of 20000 bytes made from an archive of 150 gives a stub of 19850. Without
            // a program larger than its archive the result stays -1.
            if (api.GetArchiveStatus() == StatusOk && FileSize(program) > FileSize(archive))
                stub = FileSize(program) - FileSize(archive);
        }
        api.DoneArcFile();
        // A failure while measuring is told by the -1 alone; the engine's status is reset so that
        // it does not outlast the measurement.
        api.SetArchiveStatus(StatusOk);
    }
    RemoveTree(folder.substr(0, folder.size() - 1));
    return stub;
}

}  // namespace

// Explains a failed CreateExeArc and gives the exit code: causes that need wording of their own
// come first, the rest goes to ReportStatus. The status is a parameter because measuring the stub
// overwrites the engine's own.
int ReportSelfExtractingStatus(const EngineApi& api, ProgressBar* bar, const std::string& program,
                               const RunState& state, uint32_t status) {
    if (status == StatusNotFound) {
        PrintError(bar, program, "the support library VkVod40.vkl was not found beside the engine");
        return kExitArchiveError;
    }
    if (status == StatusVolumeTooSmall) {
        const int64_t stub = MeasureStubBytes(api);
        // With a stub of 19850 bytes the advice is -v 20874. When the stub could not be measured,
        // both the advice and the byte count are left out of the message.
        const std::string smallest =
            stub > 0 ? ": give -v " + std::to_string(stub + 1024) + " or more (bytes)" : std::string();
        PrintError(bar, program,
                   "the volume size is too small: the first volume must hold the whole program "
                   "(the stub" + (stub > 0 ? ", " + std::to_string(stub) + " bytes" : std::string()) +
                       ") and 1024 bytes of its archive" + smallest + " (engine status " +
                       std::to_string(StatusVolumeTooSmall) + ")");
        return kExitArchiveError;
    }
    // A cancel with keptVolume filled in came from a file that was not to be replaced, so that
    // file is named instead of the program. A cancel without one gets the general message.
    if (status == StatusCancelled && !state.keptVolume.empty()) {
        PrintError(bar, PathForDisplay(state.keptVolume), "exists; not replaced (give -y to replace it)");
        return kExitArchiveError;
    }
    return ReportStatus(bar, program, status);
}

void PrintMadeProgram(const std::string& program, uint32_t volumeSize) {
    if (volumeSize == 0)
        std::printf("Made %s\n", PathForDisplay(program).c_str());
    else
        std::printf("Made %s in volumes of at most %u bytes\n", PathForDisplay(program).c_str(),
                    static_cast<unsigned>(volumeSize));
}

int MakeSelfExtractingProgram(const EngineApi& api, const CommandLine& line) {
    const std::string& program = line.operands[0];
    const PathKind kind = KindOf(program);
    if (kind == PathKind::Directory) {
        PrintError(nullptr, program, "this is a folder");
        return kExitArchiveError;
    }
    // Tested before the -y check, so that even -y cannot overwrite the archive that is about to be
    // read.
    if (kind != PathKind::Missing && SameFile(program, line.archive)) {
        PrintError(nullptr, program, "the program cannot take the place of its own archive");
        return kExitArchiveError;
    }
    if (kind != PathKind::Missing && !line.overwriteAll) {
        PrintError(nullptr, program, "exists; give -y to replace it");
        return kExitArchiveError;
    }
    if (ToEngineForm(program).size() > kMaxEnginePath) {
        PrintError(nullptr, program, "the path is too long (at most 259 characters)");
        return kExitArchiveError;
    }

    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;

    ProgressBar bar(IsTerminal(stderr) && !line.quiet);
    RunState state;
    state.bar = &bar;
    // There is no asking here: without -y an existing file is refused.
    state.replace = line.overwriteAll ? ReplacePolicy::ReplaceAll : ReplacePolicy::Refuse;
    RegisterVolumeCallbacks(api, &state);

    const SfxOptions options = SelfExtractingOptions(line.volumeSize);
    // Cleared so that the status read after the call belongs to CreateExeArc and not to an earlier
    // step.
    api.SetArchiveStatus(0);
    api.CreateExeArc(ToEngineForm(program).c_str(), &options);
    const uint32_t status = api.GetArchiveStatus();
    bar.Hide();
    // A volume set is the archive's refusal, not the program's.
    if (status == StatusVolumeSet) return ReportStatus(&bar, line.archive, status);
    if (status != StatusOk) return ReportSelfExtractingStatus(api, &bar, program, state, status);
    if (!line.quiet) PrintMadeProgram(program, line.volumeSize);
    return kExitSuccess;
}

}  // namespace arjx
