/*
 * Holds the fixed texts of the command line: the help, the version line and the hint after a wrong
 * call. The functions only write; none ends the program or picks an exit code, which is left to
 * the caller. Help and version go to a stream the caller chooses, while a usage error goes to
 * standard error. The help repeats limits, defaults and names that are set elsewhere in the tool,
 * and nothing checks that they agree, so a changed option has to be changed here as well.
 */
#include "usage.h"

#ifndef ARJX_VERSION
// Used only when the build defines no version. A definition from the build must be a quoted string
// too, because PrintVersion joins it to the literals around it.
#define ARJX_VERSION "0.0.0"
#endif

namespace arjx {

// The text is one literal made of adjacent pieces, so each line needs its own \n and a missing
// comma goes unnoticed. It is written with fputs, not printf, so a percent sign would need no
// doubling.
void PrintHelp(std::FILE* out) {
    std::fputs(
        "arjx - an archive manager for ARJ archives, on the ArjEngine library\n"
        "\n"
        "Usage:\n"
        "  arjx l ARCHIVE [MASK...] [--chapter N|all] [--json]\n"
        "                                           list the entries, their totals and the comments\n"
        "  arjx v ARCHIVE [MASK...] [--chapter N|all]\n"
        "                                           list every detail of each entry\n"
        "  arjx t ARCHIVE [--chapter N|all] [-j N] [-q]\n"
        "                                           test every entry\n"
        "  arjx x ARCHIVE [MASK...] [-o DIR | DIR/] [-e] [-y] [--chapter N|all] [-j N]\n"
        "         [--max-output SIZE] [-q]\n"
        "                                           extract the entries\n"
        "  arjx e ARCHIVE [MASK...] [-o DIR | DIR/] [-y] [--chapter N|all] [-q]\n"
        "                                           extract without the stored folders (x -e)\n"
        "  arjx p ARCHIVE [MASK...] [--chapter N|all]\n"
        "                                           write the entries' contents to standard output\n"
        "  arjx a ARCHIVE PATH... [-m0..-m4] [-r] [-j N] [-sfx [-v SIZE]] [-q]\n"
        "                                           create the archive or add to it\n"
        "  arjx d ARCHIVE MASK... [-q]              delete entries\n"
        "  arjx c ARCHIVE (-z FILE | -t TEXT | -z-) [MASK...] [-q]\n"
        "                                           set or remove the archive comment, or with\n"
        "                                           masks the comments of those entries\n"
        "  arjx s ARCHIVE PROGRAM [-v SIZE] [-y] [-q]\n"
        "                                           make a self-extracting program from the archive\n"
        "  arjx --help | --version\n"
        "An ARCHIVE named without an extension that does not exist is ARCHIVE.arj.\n"
        "Every command takes --code-page N.\n"
        "\n"
        "Options:\n"
        "  -o DIR   extract into DIR (default: the current folder); a last operand that\n"
        "           ends with / (DIR/) says the same\n"
        "  -e       extract without the stored folders\n"
        "  -y       replace existing files without asking (s: an existing program or volume)\n"
        "  -m0..-m4 compression level: -m1 the most thorough, smallest archive (the default);\n"
        "           -m2 and -m3 in between; -m4 the fastest, larger archive; -m0 stores only\n"
        "  -r       add folders with everything below them; symbolic links are followed,\n"
        "           to folders too, but no folder is entered twice\n"
        "  -j N     a, t, x: compress, test or decode on N threads, 1 to 64 (1: on arjx's own\n"
        "           thread alone; 0: as many as the processors, at most 8); without -j the\n"
        "           environment variable ARJ_ADD_THREADS (1 to 64) gives N, else 0.  The\n"
        "           archive, the files and the messages are the same for any N: a: a file is\n"
        "           compressed in 1 MB segments, so a large one uses every thread\n"
        "  --exact  a: compress each file as one search, without segments (the engine's\n"
        "           default stream; a large file then takes one thread)\n"
        "  -q       quiet: print only errors (every command but l and v)\n"
        "  --json   l: the listing as one JSON document (UTF-8): each entry's name, sizes,\n"
        "           stamp, attributes, method, CRC-32, host and comment, then the summary\n"
        "  -z FILE  take the comment from FILE; -z- removes it; -t TEXT gives it on the command line\n"
        "  -sfx     make the new archive a self-extracting program (PROGRAM.exe)\n"
        "  -v SIZE  split the self-extracting program into volumes of SIZE bytes (K or M after\n"
        "           the number for KiB or MiB, at least 1024): PROGRAM.exe, PROGRAM.e01, ...\n"
        "  --chapter N|all  l, t, x: take chapter N (1 to 250) of a chapter archive, or every\n"
        "           chapter; without it the archive's current (last) chapter\n"
        "  --max-output SIZE  x: write at most SIZE bytes (K, M or G after the number for KiB,\n"
        "           MiB or GiB); the entry that would go past it is not left behind, and x\n"
        "           ends there\n"
        "  --code-page N  every command: the DOS code page of the archive's names, one of 437\n"
        "           (the default), 850, 852, 866 (Cyrillic), 737 (Greek), 857, 862 and 775\n"
        "\n"
        "Masks select entries by their stored names without regard to case, as archivers\n"
        "take them: * and *.* select every entry, *.txt every .txt file in any folder,\n"
        "*caf* every name that holds caf, docs/*.* everything below docs, readme.txt only\n"
        "the top-level readme.txt.  Without masks every entry is selected.  Paths to add\n"
        "may hold wildcards too (tree/*.txt), and are stored relative to the current folder.\n"
        "\n"
        "Without -y, extraction asks before replacing an existing file (yes, no, all, quit)\n"
        "when standard input is a terminal, and refuses to replace it otherwise; -y also\n"
        "replaces read-only files.  x and t go on past an entry that fails, name it, and\n"
        "end with the count of failed entries.  Ctrl-C (and SIGTERM, SIGHUP) cancels\n"
        "cleanly; a change the archive had taken already stands.\n"
        "\n"
        "Volume sets: give l, t or x the first volume (NAME.arj); the later volumes\n"
        "(NAME.a01, NAME.a02, ...) are read from beside it.  A missing volume is asked for\n"
        "on a terminal (not with -y); otherwise the files whole in the volumes read are\n"
        "done, the missing volume is named and the exit code is 1.  l marks the files that\n"
        "are not whole.  Sets are never changed: d, c, a and s refuse them.\n"
        "\n"
        "Exit codes: 0 success, 1 archive error, 2 bad usage, 128 + the signal when\n"
        "interrupted (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n",
        out);
}

void PrintVersion(std::FILE* out) {
    // The version is joined in by the compiler, so the line is a single constant string with
    // nothing to format.
    std::fputs("arjx " ARJX_VERSION " (ArjEngine)\n", out);
}

// The reason is passed as an argument and not as the format, so a percent sign in it prints as it
// is. It must not be null and needs no line end, since one follows it here. Standard error keeps
// the message out of output that is piped on, such as that of p or of l with --json.
void PrintUsageError(const char* reason) {
    std::fprintf(stderr, "arjx: %s\nTry 'arjx --help' for the commands and options.\n", reason);
}

}  // namespace arjx
