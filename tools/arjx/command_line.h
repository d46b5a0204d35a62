// The command line of arjx: a command letter, the archive, then operands
// (masks or paths) and the command's options in any order; "--" ends the
// options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arjengine.h"

namespace arjx {

enum class Command { Help, Version, List, Test, Extract, Print, Add, Delete, Comment, SelfExtracting };

enum class CommentSource { None, File, Text, Remove };

struct CommandLine {
    Command command = Command::Help;
    std::string archive;                 // native path
    std::vector<std::string> operands;   // masks (l, v, x, e, p, d, c), paths (a) or the program (s), native
    bool quiet = false;                  // -q: only errors (every command but l)
    // --code-page N: the DOS code page of the archive's names (every
    // command); 0 leaves the engine's default pair
    int32_t codePage = 0;
    // l, t, x: the chapter of a chapter archive (--chapter N or all); the
    // archive's current one unless given
    int32_t chapter = ARJ_CHAPTER_CURRENT;
    bool chapterGiven = false;
    // l: v lists every detail of each entry; --json writes the listing as JSON
    bool verbose = false;
    bool json = false;
    // x (e is x -e), p
    std::string outputDir;               // empty: the current directory; -o DIR, or a last operand DIR/
    bool withoutPaths = false;           // -e
    bool overwriteAll = false;           // -y (x, s)
    uint64_t maxOutput = 0;              // --max-output SIZE: 0 for no limit
    // a
    int level = 1;                       // -m0 (store), -m1 (most thorough) .. -m4 (fastest)
    bool recursive = false;              // -r
    bool selfExtracting = false;         // -sfx: a new self-extracting program
    // -j N: the threads to compress, test or extract on (0 the engine's
    // default); without it the environment's ARJ_ADD_THREADS, else the
    // default
    int32_t threads = 0;
    bool threadsGiven = false;
    // --exact: the classic single-search stream instead of the segmented
    // one (which is the same on any number of threads)
    bool exact = false;
    // a -sfx, s
    uint32_t volumeSize = 0;             // -v SIZE: 0 gives one file
    // c
    CommentSource commentSource = CommentSource::None;
    std::string commentArgument;         // the file of -z or the text of -t
};

// Fills line from the arguments after the program name.  False with a
// one-line reason in error when the command line is not valid.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line, std::string* error);
// The thread setting to hand the engine (SetThreadCountArc): -j N, else
// ARJ_ADD_THREADS when it holds a number from 1 to 64, else 0.
int32_t ThreadSetting(const CommandLine& line);

}  // namespace arjx
