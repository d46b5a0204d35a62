// The commands of arjx; each returns the program's exit code.
#pragma once

#include "command_line.h"
#include "engine_api.h"

namespace arjx {

int ListArchive(const EngineApi& api, const CommandLine& line);
// arjx v: the listing with every detail of each entry.
int ListArchiveInDetail(const EngineApi& api, const CommandLine& line);
// arjx l --json: the listing as one JSON document.
int ListArchiveAsJson(const EngineApi& api, const CommandLine& line);
// arjx p: the selected entries' contents on standard output.
int PrintEntries(const EngineApi& api, const CommandLine& line);
int TestArchive(const EngineApi& api, const CommandLine& line);
int ExtractArchive(const EngineApi& api, const CommandLine& line);
int AddToArchive(const EngineApi& api, const CommandLine& line);
int DeleteFromArchive(const EngineApi& api, const CommandLine& line);
int SetComment(const EngineApi& api, const CommandLine& line);
int MakeSelfExtractingProgram(const EngineApi& api, const CommandLine& line);

}  // namespace arjx
