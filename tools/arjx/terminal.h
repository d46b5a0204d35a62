// What the tool needs of the terminal: whether a stream is one, how wide it
// is, and the overwrite question.
#pragma once

#include <cstdio>
#include <string>

namespace arjx {

bool IsTerminal(std::FILE* stream);
// Columns of the terminal behind stream; 80 when it cannot be told.
int TerminalColumns(std::FILE* stream);

enum class ReplaceAnswer { Yes, No, All, Quit };

// Asks on standard error whether the existing file name is to be replaced and
// reads the answer from standard input, asking again until it is one of
// y, n, a, q or yes, no, all, quit (any case).  The end of input or Ctrl-C
// counts as quit.
ReplaceAnswer AskReplace(const std::string& name);

}  // namespace arjx
