/*
 * Turns the argument list of arjx into one filled CommandLine, or into a one-line reason why it is
 * refused. The command word is read first, because it decides which options are accepted
 * afterwards. Then a single pass sorts the other arguments into options, the archive and operands;
 * an option's value is consumed by moving the shared index past it. What depends on several
 * arguments together is checked after that pass, so options and operands may come in any order.
 * The thread setting is worked out separately from the finished CommandLine and the environment.
 */
#include "command_line.h"

#include <cstdlib>

#include "text_encoding.h"

namespace arjx {

namespace {

// The words v and e are not commands of their own: they become List and Extract with a flag set.
// An unknown word leaves the line as it was.
bool CommandFromWord(const std::string& word, CommandLine* line) {
    Command* command = &line->command;
    if (word == "l") *command = Command::List;
    else if (word == "v") { *command = Command::List; line->verbose = true; }
    else if (word == "t") *command = Command::Test;
    else if (word == "x") *command = Command::Extract;
    else if (word == "e") { *command = Command::Extract; line->withoutPaths = true; }
    else if (word == "p") *command = Command::Print;
    else if (word == "a") *command = Command::Add;
    else if (word == "d") *command = Command::Delete;
    else if (word == "c") *command = Command::Comment;
    else if (word == "s") *command = Command::SelfExtracting;
    else return false;
    return true;
}

// Takes the value of an option that has one: glued to it (-oDIR) or the next
// argument (-o DIR).
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& option,
               std::string* value, std::string* error) {
    const std::string& arg = args[*i];
    // Only the length is compared, so the caller must already have matched the option's letters.
    // With option -o, -oout gives out.
    if (arg.size() > option.size()) {
        *value = arg.substr(option.size());
        return true;
    }
    if (*i + 1 >= args.size()) {
        *error = "option " + option + " needs a value";
        return false;
    }
    *value = args[++*i];
    // The next argument is taken as it stands, even when it begins with a dash or is empty: -o -y
    // names a folder -y. Callers that can't use an empty value must check for it.
    return true;
}

// A volume size: bytes, or KiB and MiB with a K or M after the number.
// Sizes below 1024 are refused, which also keeps them clear of the engine's
// preset numbers 1 to 13.
bool TakeVolumeSize(const std::vector<std::string>& args, size_t* i, CommandLine* line, std::string* error) {
    std::string value;
    if (!TakeValue(args, i, "-v", &value, error)) return false;
    uint64_t size = 0;
    size_t at = 0;
    // The limit is tested before each multiplication, so size stays below about 43 billion and
    // even the factor for M fits in 64 bits. A number with more digits stops the loop early and is
    // refused below, for its size or for the characters left over.
    while (at < value.size() && value[at] >= '0' && value[at] <= '9' && size <= 0xFFFFFFFFull) {
        size = size * 10 + static_cast<uint64_t>(value[at] - '0');
        ++at;
    }
    const bool digits = at > 0;
    if (at + 1 == value.size() && (value[at] == 'k' || value[at] == 'K')) {
        size *= 1024;
        ++at;
    } else if (at + 1 == value.size() && (value[at] == 'm' || value[at] == 'M')) {
        size *= 1024 * 1024;
        ++at;
    }
    // Characters left after the number and its one suffix leave at short of the end. 64K passes as
    // 65536 and 2047M as 2146435072, while 2048M is 2147483648, one over the limit. A lone K has
    // no digits and is refused.
    if (!digits || at != value.size() || size < 1024 || size > 0x7FFFFFFFull) {
        *error = "the volume size of -v is a number of bytes from 1024 to 2147483647, or with K or M after it";
        return false;
    }
    line->volumeSize = static_cast<uint32_t>(size);
    return true;
}

// --max-output SIZE, also written --max-output=SIZE: bytes, or KiB, MiB and
// GiB with K, M or G after the number; at least 1.
bool TakeMaxOutput(const std::vector<std::string>& args, size_t* i, CommandLine* line, std::string* error) {
    const std::string& arg = args[*i];
    std::string value;
    // TakeValue doesn't fit here, as it would keep the equals sign in a glued value. An empty
    // value after the sign is caught later, since it has no digits.
    if (arg.compare(0, 13, "--max-output=") == 0) {
        value = arg.substr(13);
    } else if (*i + 1 < args.size()) {
        value = args[++*i];
    } else {
        *error = "option --max-output needs a size";
        return false;
    }
    uint64_t size = 0;
    size_t at = 0;
    while (at < value.size() && value[at] >= '0' && value[at] <= '9' && size < (1ull << 40)) {
        size = size * 10 + static_cast<uint64_t>(value[at] - '0');
        ++at;
    }
    const bool digits = at > 0;
    if (at + 1 == value.size()) {
        const char unit = value[at];
        // Any other character gives -1, so at isn't moved on and the check for leftover characters
        // refuses the value. For 2M the shift is 20, which makes 2097152.
        const int shift = unit == 'k' || unit == 'K' ? 10 : unit == 'm' || unit == 'M' ? 20 : unit == 'g' || unit == 'G' ? 30 : -1;
        if (shift > 0) {
            size <<= shift;
            ++at;
        }
    }
    if (!digits || at != value.size() || size == 0 || size >= (1ull << 50)) {
        *error = "the size of --max-output is a number of bytes from 1, or with K, M or G after it";
        return false;
    }
    // Zero never arrives here from the option, because a maxOutput of 0 stands for no limit.
    line->maxOutput = size;
    return true;
}

// -j N: the threads adding, testing and extracting work on, 0 (the
// engine's default) to 64.
bool TakeThreads(const std::vector<std::string>& args, size_t* i, CommandLine* line, std::string* error) {
    std::string value;
    if (!TakeValue(args, i, "-j", &value, error)) return false;
    int32_t threads = 0;
    // Two characters at most keep the sum at 99 or below, so it can't overflow; this also refuses
    // 064.
    bool number = !value.empty() && value.size() <= 2;
    for (const char c : value) {
        // Once a character isn't a digit, number stays false for the rest of the loop and the
        // value is refused.
        number = number && c >= '0' && c <= '9';
        if (number) threads = threads * 10 + (c - '0');
    }
    if (!number || threads > 64) {
        *error = "the thread count of -j is a number from 0 (the default) to 64";
        return false;
    }
    line->threads = threads;
    // Recorded apart from the count, so that -j 0 differs from no -j at all: ThreadSetting then
    // doesn't look at the environment.
    line->threadsGiven = true;
    return true;
}

// --chapter N (1 to 250) or --chapter all, also written --chapter=N.
bool TakeChapter(const std::vector<std::string>& args, size_t* i, CommandLine* line, std::string* error) {
    const std::string& arg = args[*i];
    std::string value;
    if (arg.compare(0, 10, "--chapter=") == 0) {
        value = arg.substr(10);
    } else if (*i + 1 < args.size()) {
        value = args[++*i];
    } else {
        *error = "option --chapter needs a chapter number or all";
        return false;
    }
    int32_t chapter = 0;
    bool number = !value.empty() && value.size() <= 3;
    for (const char c : value) {
        number = number && c >= '0' && c <= '9';
        if (number) chapter = chapter * 10 + (c - '0');
    }
    // The word all has failed the digit test above, so it must be recognised before number is
    // looked at. It is matched in lower case only.
    if (value == "all") {
        chapter = ARJ_CHAPTER_ALL;
    } else if (!number || chapter < 1 || chapter > 250) {
        *error = "the chapter of --chapter is a number from 1 to 250, or all";
        return false;
    }
    line->chapter = chapter;
    line->chapterGiven = true;
    return true;
}

// --code-page N, also written --code-page=N: one of the DOS code pages the
// engine pairs with a Windows code page.
bool TakeCodePage(const std::vector<std::string>& args, size_t* i, CommandLine* line, std::string* error) {
    const std::string& arg = args[*i];
    std::string value;
    if (arg.compare(0, 12, "--code-page=") == 0) {
        value = arg.substr(12);
    } else if (*i + 1 < args.size()) {
        value = args[++*i];
    } else {
        *error = "option --code-page needs a code page number";
        return false;
    }
    int32_t page = 0;
    bool number = !value.empty() && value.size() <= 4;
    for (const char c : value) {
        number = number && c >= '0' && c <= '9';
        if (number) page = page * 10 + (c - '0');
    }
    // The lookup needs somewhere to put the paired page, but only its yes or no is used here. It
    // is asked only when the value was a number of one to four digits.
    int32_t ansi = 0;
    if (!number || !AnsiPageOfOemPage(page, &ansi)) {
        *error = "the code page of --code-page is one of " + std::string(kKnownOemPages);
        return false;
    }
    line->codePage = page;
    return true;
}

// A second comment option is refused even when it repeats the first, unlike options such as -o,
// where the last one given wins.
bool SetCommentSource(CommandLine* line, CommentSource source, const std::string& argument,
                      std::string* error) {
    if (line->commentSource != CommentSource::None) {
        *error = "give only one of -z FILE, -t TEXT and -z-";
        return false;
    }
    line->commentSource = source;
    line->commentArgument = argument;
    return true;
}

// One option of the command; i may advance past its value.
bool TakeOption(const std::vector<std::string>& args, size_t* i, CommandLine* line, std::string* error) {
    // Returning false must come with a reason in error, since the caller stops and passes it on.
    // The options shared by several commands are tried first, then those of the single command.
    const std::string& arg = args[*i];
    // A listing is the output asked for: -q would leave nothing of it.
    if (arg == "-q" && line->command != Command::List) {
        line->quiet = true;
        return true;
    }
    if (arg == "--code-page" || arg.compare(0, 12, "--code-page=") == 0) return TakeCodePage(args, i, line, error);
    const bool reads = line->command == Command::List || line->command == Command::Test ||
                       line->command == Command::Extract || line->command == Command::Print;
    if (reads && (arg == "--chapter" || arg.compare(0, 10, "--chapter=") == 0))
        return TakeChapter(args, i, line, error);
    const bool threaded = line->command == Command::Add || line->command == Command::Test ||
                          line->command == Command::Extract;
    if (threaded && arg.compare(0, 2, "-j") == 0) return TakeThreads(args, i, line, error);
    switch (line->command) {
        case Command::List:
            // The word v has already set verbose, so --json after it falls through to the unknown
            // option message.
            if (arg == "--json" && !line->verbose) { line->json = true; return true; }
            break;
        case Command::Extract:
            if (arg == "-e") { line->withoutPaths = true; return true; }
            if (arg == "-y") { line->overwriteAll = true; return true; }
            if (arg == "--max-output" || arg.compare(0, 13, "--max-output=") == 0)
                return TakeMaxOutput(args, i, line, error);
            // Every argument that begins with -o counts as this option, so -out means the folder
            // ut.
            if (arg.compare(0, 2, "-o") == 0) {
                if (!TakeValue(args, i, "-o", &line->outputDir, error)) return false;
                // An empty outputDir means the current directory, so an empty value would pass
                // unnoticed as if -o had not been given.
                if (line->outputDir.empty()) { *error = "option -o needs a folder"; return false; }
                return true;
            }
            break;
        case Command::Add:
            if (arg == "-r") { line->recursive = true; return true; }
            if (arg == "-sfx") { line->selfExtracting = true; return true; }
            if (arg == "--exact") { line->exact = true; return true; }
            if (arg.compare(0, 2, "-v") == 0) return TakeVolumeSize(args, i, line, error);
            if (arg.size() == 3 && arg[0] == '-' && arg[1] == 'm' && arg[2] >= '0' && arg[2] <= '4') {
                line->level = arg[2] - '0';
                return true;
            }
            // Reached only by what the exact test above turned down, such as -m5, -m10 or a bare
            // -m, so it has to stay below that test.
            if (arg.compare(0, 2, "-m") == 0) {
                *error = "the compression level is one of -m0 (store), -m1 (smallest) to -m4 (fastest)";
                return false;
            }
            break;
        case Command::Comment: {
            // Must come before the -z prefix test, which would take this as a file named with a
            // single dash. Such a file can still be given as two arguments, -z and then the dash.
            if (arg == "-z-") return SetCommentSource(line, CommentSource::Remove, std::string(), error);
            std::string value;
            if (arg.compare(0, 2, "-z") == 0)
                return TakeValue(args, i, "-z", &value, error) &&
                       SetCommentSource(line, CommentSource::File, value, error);
            // An empty text is accepted: commentSource, not the argument, tells whether a comment
            // was given.
            if (arg.compare(0, 2, "-t") == 0)
                return TakeValue(args, i, "-t", &value, error) &&
                       SetCommentSource(line, CommentSource::Text, value, error);
            break;
        }
        case Command::SelfExtracting:
            if (arg == "-y") { line->overwriteAll = true; return true; }
            if (arg.compare(0, 2, "-v") == 0) return TakeVolumeSize(args, i, line, error);
            break;
        default:
            break;
    }
    *error = "unknown option " + arg + " for this command";
    return false;
}

// Runs after all arguments are read, because only then is it known, for example, whether -sfx
// followed a -v. For Extract it also changes the line, moving a trailing folder operand to
// outputDir.
bool CheckOperands(CommandLine* line, std::string* error) {
    if (line->archive.empty()) {
        *error = "no archive given";
        return false;
    }
    switch (line->command) {
        case Command::Extract: {
            // A last operand that ends with a separator is the folder to
            // extract into, as archivers take it.
            if (line->operands.empty()) break;
            const std::string& last = line->operands.back();
            // Calling back() on an empty string is undefined, so an empty operand gets a character
            // that matches no separator.
            const char end = last.empty() ? '\0' : last.back();
#ifdef _WIN32
            const bool folder = end == '/' || end == '\\';
#else
            // Here a backslash is an ordinary character in a name, so only the slash marks a
            // folder.
            const bool folder = end == '/';
#endif
            if (!folder) break;
            if (!line->outputDir.empty()) {
                *error = "give the folder to extract into once: with -o or as the last operand";
                return false;
            }
            // Copied before the pop, since last refers to the element that pop_back destroys.
            // Removing it keeps the folder from being taken as a mask: with *.txt out/ only *.txt
            // remains.
            line->outputDir = last;
            line->operands.pop_back();
            break;
        }
        case Command::Test:
            if (!line->operands.empty()) { *error = "t takes no masks: it tests every entry"; return false; }
            break;
        case Command::Add:
            if (line->operands.empty()) { *error = "nothing to add: give files or folders"; return false; }
            // Zero can only mean that -v was absent, as TakeVolumeSize refuses sizes below 1024.
            if (line->volumeSize != 0 && !line->selfExtracting) {
                *error = "-v splits a self-extracting program: give it with -sfx";
                return false;
            }
            break;
        case Command::SelfExtracting:
            if (line->operands.size() != 1) {
                *error = "s takes the archive and the self-extracting program to make from it";
                return false;
            }
            break;
        case Command::Delete:
            if (line->operands.empty()) { *error = "give the masks of the entries to delete (*.* for all)"; return false; }
            break;
        case Command::Comment:
            if (line->commentSource == CommentSource::None) { *error = "give -z FILE, -t TEXT or -z-"; return false; }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line, std::string* error) {
    *line = CommandLine();
    error->clear();
    // Looks through all arguments before anything is checked, so help wins over any error
    // elsewhere. It also wins after -- and where the word was meant as an option's value.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") { line->command = Command::Help; return true; }
    }
    if (args.empty()) {
        *error = "no command given";
        return false;
    }
    if (args[0] == "--version") {
        if (args.size() > 1) { *error = "--version takes no arguments"; return false; }
        line->command = Command::Version;
        return true;
    }
    // Has to precede the loop, because TakeOption chooses the allowed options by line->command
    // and, for --json, by the verbose flag set here.
    if (!CommandFromWord(args[0], line)) {
        *error = "unknown command '" + args[0] + "'";
        return false;
    }

    bool optionsEnded = false;
    bool haveArchive = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first -- is dropped; a second one is taken as the archive or an operand.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // TakeOption may leave i on the option's value, and the loop's own step then passes
            // it. In x a.arj -o out *.txt, i goes from 2 to 3 inside the call and the loop goes on
            // at 4.
            if (!TakeOption(args, &i, line, error)) return false;
        } else if (!haveArchive) {
            line->archive = arg;
            // A flag rather than a test for an empty name: an empty first argument still counts as
            // the archive, and CheckOperands then refuses it instead of the next operand sliding
            // into its place.
            haveArchive = true;
        } else {
            line->operands.push_back(arg);
        }
    }
    return CheckOperands(line, error);
}

// The threads the engine works on: -j N, else the environment's
// ARJ_ADD_THREADS when it holds a number from 1 to 64, else 0 (the
// engine's default).  The engine itself reads no environment.
int32_t ThreadSetting(const CommandLine& line) {
    if (line.threadsGiven) return line.threads;
    const char* setting = std::getenv("ARJ_ADD_THREADS");
    if (setting == nullptr) return 0;
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    // The first test refuses a setting without a number, the second one with text after it, such
    // as 8x. A number too large for long comes back as the type's limit and fails the range test,
    // which also makes the cast lossless.
    return end != setting && *end == '\0' && value >= 1 && value <= 64 ? static_cast<int32_t>(value) : 0;
}

}  // namespace arjx
