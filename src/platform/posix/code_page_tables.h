// The code page pairs of the posix backend that are made from a standard
// source (scripts/make-code-page-tables writes code_page_tables.cpp): one
// record per pair of an OEM page (the archive's names) and an ANSI page (the
// host's strings), each table over the upper half 0x80-0xFF (0x00-0x7F are
// ASCII in every page and map to themselves).  The 437/1252 pair is not
// here: code_page_posix.cpp keeps its hand-made tables.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

struct CodePageTables {
    int32_t Oem;
    int32_t Ansi;
    uint8_t OemToAnsi[128];       // the same character, else a look-alike that stays a name
    uint8_t AnsiToOem[128];       // the same character, else '_'
    uint16_t AnsiToUnicode[128];  // every byte has a character (see the script)
    uint8_t AnsiUpper[128];       // the upper case, or the byte itself
};

extern const CodePageTables kGeneratedCodePages[];
extern const size_t kGeneratedCodePageCount;

}  // namespace arj
