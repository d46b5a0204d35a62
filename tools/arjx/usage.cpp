#include "usage.h"

#ifndef ARJX_VERSION
#define ARJX_VERSION "0.0.0"
#endif

namespace arjx {

void PrintHelp(std::FILE* out) {
    std::fputs(
        "arjx - an archive manager for ARJ archives, on the ArjEngine library\n"
        "\n"
        "Usage:\n"
        "  arjx l ARCHIVE [MASK...] [--chapter N|all]\n"
        "                                           list the entries, their totals and the comments\n"
        "  arjx t ARCHIVE [--chapter N|all] [-q]    test every entry\n"
        "  arjx x ARCHIVE [MASK...] [-o DIR] [-e] [-y] [--chapter N|all] [-q]\n"
        "                                           extract the entries\n"
        "  arjx a ARCHIVE PATH... [-m0..-m4] [-r] [-j N] [-sfx [-v SIZE]] [-q]\n"
        "                                           create the archive or add to it\n"
        "  arjx d ARCHIVE MASK...                   delete entries\n"
        "  arjx c ARCHIVE (-z FILE | -t TEXT | -z-) [MASK...]\n"
        "                                           set or remove the archive comment, or with\n"
        "                                           masks the comments of those entries\n"
        "  arjx s ARCHIVE PROGRAM [-v SIZE] [-y]    make a self-extracting program from the archive\n"
        "  arjx --help | --version\n"
        "Every command takes --code-page N.\n"
        "\n"
        "Options:\n"
        "  -o DIR   extract into DIR (default: the current folder)\n"
        "  -e       extract without the stored folders\n"
        "  -y       replace existing files without asking (s: an existing program or volume)\n"
        "  -m0..-m4 compression level: -m1 the most thorough, smallest archive (the default);\n"
        "           -m2 and -m3 in between; -m4 the fastest, larger archive; -m0 stores only\n"
        "  -r       add folders with everything below them; symbolic links are followed,\n"
        "           to folders too, but no folder is entered twice\n"
        "  -j N     a: compress on N threads, 1 to 64 (1: on arjx's own thread alone; 0: as\n"
        "           many as the processors, at most 8); without -j the environment variable\n"
        "           ARJ_ADD_THREADS (1 to 64) gives N, else 0.  The archive is the same for any N:\n"
        "           a file is compressed in 1 MB segments, so a large one uses every thread\n"
        "  --exact  a: compress each file as one search, without segments (the engine's\n"
        "           default stream; a large file then takes one thread)\n"
        "  -q       quiet: print only errors (every command but l)\n"
        "  -z FILE  take the comment from FILE; -z- removes it; -t TEXT gives it on the command line\n"
        "  -sfx     make the new archive a self-extracting program (PROGRAM.exe)\n"
        "  -v SIZE  split the self-extracting program into volumes of SIZE bytes (K or M after\n"
        "           the number for KiB or MiB, at least 1024): PROGRAM.exe, PROGRAM.e01, ...\n"
        "  --chapter N|all  l, t, x: take chapter N (1 to 250) of a chapter archive, or every\n"
        "           chapter; without it the archive's current (last) chapter\n"
        "  --code-page N  every command: the DOS code page of the archive's names, one of 437\n"
        "           (the default), 850, 852, 866 (Cyrillic), 737 (Greek), 857, 862 and 775\n"
        "\n"
        "Masks select entries by their stored names, DOS style and without regard to case:\n"
        "*.* selects every entry, *.txt every .txt file in any folder, docs/*.* everything\n"
        "below docs, readme.txt only the top-level readme.txt.  Without masks every entry is\n"
        "selected.  Added paths are stored relative to the current folder.\n"
        "\n"
        "Without -y, extraction asks before replacing an existing file (yes, no, all, quit)\n"
        "when standard input is a terminal, and refuses to replace it otherwise; -y also\n"
        "replaces read-only files.  x and t go on past an entry that fails, name it, and\n"
        "end with the count of failed entries.  Ctrl-C cancels cleanly.\n"
        "\n"
        "Volume sets: give l, t or x the first volume (NAME.arj); the later volumes\n"
        "(NAME.a01, NAME.a02, ...) are read from beside it.  A missing volume is asked for\n"
        "on a terminal (not with -y); otherwise the files whole in the volumes read are\n"
        "done, the missing volume is named and the exit code is 1.  l marks the files that\n"
        "are not whole.  Sets are never changed: d, c, a and s refuse them.\n"
        "\n"
        "Exit codes: 0 success, 1 archive error, 2 bad usage, 130 interrupted (Ctrl-C).\n",
        out);
}

void PrintVersion(std::FILE* out) {
    std::fputs("arjx " ARJX_VERSION " (ArjEngine)\n", out);
}

void PrintUsageError(const char* reason) {
    std::fprintf(stderr, "arjx: %s\nTry 'arjx --help' for the commands and options.\n", reason);
}

}  // namespace arjx
