// The commands of arjx; each returns the program's exit code.
#pragma once

#include "command_line.h"
#include "engine_api.h"

namespace arjx {

int ListArchive(const EngineApi& api, const CommandLine& line);
int TestArchive(const EngineApi& api, const CommandLine& line);
int ExtractArchive(const EngineApi& api, const CommandLine& line);
int AddToArchive(const EngineApi& api, const CommandLine& line);
int DeleteFromArchive(const EngineApi& api, const CommandLine& line);
int SetComment(const EngineApi& api, const CommandLine& line);
int MakeSelfExtractingProgram(const EngineApi& api, const CommandLine& line);

}  // namespace arjx
