// What both ways of making a self-extracting program share: the options
// handed to the engine and the support library, and the messages of its
// statuses.
#pragma once

#include <cstdint>
#include <string>

#include "arjengine.h"
#include "engine_api.h"

namespace arjx {

class ProgressBar;
struct RunState;

// The sealed stub (it checks its file before it extracts), one file when
// volumeSize is 0, else volumes of volumeSize bytes.
SfxOptions SelfExtractingOptions(uint32_t volumeSize);

// The message of a status that ended the making of program; returns
// kExitArchiveError.  A volume size too small is told with the smallest
// one the program takes, for which the engine makes a small program in a
// scratch folder (which ends its session).
int ReportSelfExtractingStatus(const EngineApi& api, ProgressBar* bar, const std::string& program,
                               const RunState& state, uint32_t status);

// "Made PROGRAM" with the volume size when it was split.
void PrintMadeProgram(const std::string& program, uint32_t volumeSize);

}  // namespace arjx
