// The two code pages on POSIX: by default Windows-1252 as ANSI and code
// page 437 as OEM, by the hand-made tables below over the upper half
// (0x00-0x7F are ASCII in both and map to themselves).  A host may select
// another pair (SelectCodePages); its tables are generated
// (code_page_tables.h) and follow the same rules.
//
// Each direction maps a character to the same character of the other code
// page where it has one (0x82 OEM <-> 0xE9 ANSI, both e acute).  From ANSI
// to OEM, the way names and comments go into archives, a character code
// page 437 lacks becomes '_' (the euro sign, accented capitals such as A
// grave, typographic quotes and dashes, the undefined ANSI bytes): never a
// look-alike, which would store another name, and never '?' or '*', which
// would store a wildcard.  The Win32 backend converts the same way.  From
// OEM to ANSI, the way stored names are read, a character without an
// equivalent gets a look-alike, as the best-fit tables of Windows do: box
// drawing becomes '+', '-', '=' or a broken bar, blocks and shades '#',
// Greek letters their Latin base letter, typographic marks their ASCII form.
// The look-alikes are chosen never to be a control character or a character
// Windows refuses in file names (< > : " / \ | ? *), so a converted name
// stays a name.
//
// Against Unicode, Windows-1252 is the identity on 0x00-0x7F and 0xA0-0xFF
// and a table over 0x80-0x9F; there no look-alikes are used.
#include "platform/code_page.h"

#include "platform/posix/code_page_tables.h"
#include "platform/posix/windows_1252.h"

#include <atomic>
#include <cstdint>

namespace arj {

namespace {

// OEM (437) byte 0x80 + i -> ANSI (1252) byte.
const uint8_t kOemToAnsi[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0x83,  // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A0
    0x23, 0x23, 0x23, 0xA6, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0xA6, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,  // B0
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x3D, 0x2B, 0x2B,  // C0
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x23, 0x23, 0x23, 0x23, 0x23,  // D0
    0x61, 0xDF, 0x47, 0x70, 0x53, 0x73, 0xB5, 0x74, 0x46, 0x54, 0x4F, 0x64, 0x38, 0x66, 0x65, 0x6E,  // E0
    0x3D, 0xB1, 0x3D, 0x3D, 0x28, 0x29, 0xF7, 0x7E, 0xB0, 0xB7, 0xB7, 0x76, 0x6E, 0xB2, 0x23, 0xA0,  // F0
};

// ANSI (1252) byte 0x80 + i -> OEM (437) byte.
const uint8_t kAnsiToOem[128] = {
    0x5F, 0x5F, 0x5F, 0x9F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,  // 80
    0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,  // 90
    0xFF, 0xAD, 0x9B, 0x9C, 0x5F, 0x9D, 0x5F, 0x5F, 0x5F, 0x5F, 0xA6, 0xAE, 0xAA, 0x5F, 0x5F, 0x5F,  // A0
    0xF8, 0xF1, 0xFD, 0x5F, 0x5F, 0xE6, 0x5F, 0xFA, 0x5F, 0x5F, 0xA7, 0xAF, 0xAC, 0xAB, 0x5F, 0xA8,  // B0
    0x5F, 0x5F, 0x5F, 0x5F, 0x8E, 0x8F, 0x92, 0x80, 0x5F, 0x90, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,  // C0
    0x5F, 0xA5, 0x5F, 0x5F, 0x5F, 0x5F, 0x99, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x9A, 0x5F, 0x5F, 0xE1,  // D0
    0x85, 0xA0, 0x83, 0x5F, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // E0
    0x5F, 0xA4, 0x95, 0xA2, 0x93, 0x5F, 0x94, 0xF6, 0x5F, 0x97, 0xA3, 0x96, 0x81, 0x5F, 0x5F, 0x98,  // F0
};

// ANSI (1252) byte 0x80 + i -> Unicode; the undefined bytes keep their value.
const uint16_t kAnsiHighToUnicode[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// The selected pair, or null for 437/1252.  Selected between operations;
// the worker threads only read it.
std::atomic<const CodePageTables*> g_selected{nullptr};

inline const CodePageTables* Selected() { return g_selected.load(std::memory_order_acquire); }

inline const uint8_t* OemToAnsiTable() {
    const CodePageTables* pair = Selected();
    return pair != nullptr ? pair->OemToAnsi : kOemToAnsi;
}

inline const uint8_t* AnsiToOemTable() {
    const CodePageTables* pair = Selected();
    return pair != nullptr ? pair->AnsiToOem : kAnsiToOem;
}

inline char Map(const uint8_t* table, char c) {
    uint8_t b = static_cast<uint8_t>(c);
    return b < 0x80 ? c : static_cast<char>(table[b - 0x80]);
}

inline char UpperAnsi(const CodePageTables* pair, char c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (pair != nullptr) {
        if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
        return b < 0x80 ? c : static_cast<char>(pair->AnsiUpper[b - 0x80]);
    }
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) return static_cast<char>(b - 0x20);
    switch (b) {
        case 0x9A: return static_cast<char>(0x8A);  // s caron
        case 0x9C: return static_cast<char>(0x8C);  // oe
        case 0x9E: return static_cast<char>(0x8E);  // z caron
        case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
        default: return c;                          // sharp s and the rest stay
    }
}

}  // namespace

bool SelectCodePages(int32_t oemPage, int32_t ansiPage) {
    if ((oemPage == 0 && ansiPage == 0) || (oemPage == 437 && ansiPage == 1252)) {
        g_selected.store(nullptr, std::memory_order_release);
        return true;
    }
    for (size_t i = 0; i < kGeneratedCodePageCount; ++i) {
        const CodePageTables& pair = kGeneratedCodePages[i];
        if (pair.Oem == oemPage && pair.Ansi == ansiPage) {
            g_selected.store(&pair, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void SelectedCodePages(int32_t* oemPage, int32_t* ansiPage) {
    const CodePageTables* pair = Selected();
    *oemPage = pair != nullptr ? pair->Oem : 437;
    *ansiPage = pair != nullptr ? pair->Ansi : 1252;
}

uint16_t CodePointOfAnsi(uint8_t byte) {
    const CodePageTables* pair = Selected();
    if (pair != nullptr) return byte < 0x80 ? byte : pair->AnsiToUnicode[byte - 0x80];
    return byte >= 0x80 && byte < 0xA0 ? kAnsiHighToUnicode[byte - 0x80] : byte;
}

int AnsiOfCodePoint(uint32_t code) {
    const CodePageTables* pair = Selected();
    if (pair != nullptr) {
        if (code < 0x80) return static_cast<int>(code);
        for (int i = 0; i < 128; ++i)
            if (pair->AnsiToUnicode[i] == code) return 0x80 + i;
        return -1;
    }
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (kAnsiHighToUnicode[i] == code) return 0x80 + i;
    return -1;
}

size_t AnsiFromUtf16(const uint16_t* text, size_t count, char* dst, size_t capacity) {
    size_t length = 0;
    for (size_t i = 0; i < count && length + 1 < capacity; ++i) {
        const uint16_t unit = text[i];
        // A surrogate pair is one character outside the code page.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
        const int byte = AnsiOfCodePoint(unit);
        dst[length++] = byte < 0 ? '_' : static_cast<char>(byte);
    }
    dst[length] = 0;
    return length;
}

size_t Utf16FromAnsi(const char* text, size_t length, uint16_t* out) {
    for (size_t i = 0; i < length; ++i) out[i] = CodePointOfAnsi(static_cast<uint8_t>(text[i]));
    return length;
}

void ToOemCodePage(const char* src, char* dst) {
    const uint8_t* table = AnsiToOemTable();
    for (;; ++src, ++dst) {
        char c = *src;
        *dst = Map(table, c);
        if (c == 0) break;
    }
}

void ToAnsiCodePage(const char* src, char* dst) {
    const uint8_t* table = OemToAnsiTable();
    for (;; ++src, ++dst) {
        char c = *src;
        *dst = Map(table, c);
        if (c == 0) break;
    }
}

void ToOemCodePageBuffer(const char* src, char* dst, unsigned length) {
    const uint8_t* table = AnsiToOemTable();
    for (unsigned i = 0; i < length; ++i) dst[i] = Map(table, src[i]);
}

void ToAnsiCodePageBuffer(const char* src, char* dst, unsigned length) {
    const uint8_t* table = OemToAnsiTable();
    for (unsigned i = 0; i < length; ++i) dst[i] = Map(table, src[i]);
}

void UpperCaseAnsi(const char* src, char* dst) {
    const CodePageTables* pair = Selected();
    for (;; ++src, ++dst) {
        char c = *src;
        *dst = UpperAnsi(pair, c);
        if (c == 0) break;
    }
}

}  // namespace arj
