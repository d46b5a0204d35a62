// The texts of --help and --version, and the hint after a usage error.
#pragma once

#include <cstdio>

namespace arjx {

void PrintHelp(std::FILE* out);
void PrintVersion(std::FILE* out);
// "arjx: REASON" and where to find the help, on standard error.
void PrintUsageError(const char* reason);

}  // namespace arjx
