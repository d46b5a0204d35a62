// The two code pages on Win32: the system's ANSI and OEM code pages.  OEM
// to ANSI goes through the user services, which convert in place when
// source and destination are the same.  ANSI to OEM, the way names and
// comments go into archives, goes through Unicode without best-fit
// look-alikes: a character the OEM code page lacks becomes '_', where
// CharToOemA would write the code page's default character '?', a
// wildcard, into a stored name.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "platform/code_page.h"

namespace arj {

namespace {

// ANSI byte 0x80 + i -> OEM byte, from the system's code pages (both are
// 8-bit code pages for the engine; 0x00-0x7F are ASCII in both).
struct AnsiToOemTable {
    uint8_t High[128];
    AnsiToOemTable() {
        for (int i = 0; i < 128; ++i) {
            const char ansi = static_cast<char>(0x80 + i);
            wchar_t wide = 0;
            char oem = '_';
            if (MultiByteToWideChar(CP_ACP, 0, &ansi, 1, &wide, 1) != 1 ||
                WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, &wide, 1, &oem, 1, "_", nullptr) != 1)
                oem = '_';
            High[i] = static_cast<uint8_t>(oem);
        }
    }
};

const AnsiToOemTable& AnsiToOem() {
    static const AnsiToOemTable table;
    return table;
}

inline char OemOf(const AnsiToOemTable& table, char c) {
    const uint8_t byte = static_cast<uint8_t>(c);
    return byte < 0x80 ? c : static_cast<char>(table.High[byte - 0x80]);
}

}  // namespace

void ToOemCodePage(const char* src, char* dst) {
    const AnsiToOemTable& table = AnsiToOem();
    for (;; ++src, ++dst) {
        const char c = *src;
        *dst = OemOf(table, c);
        if (c == 0) break;
    }
}

void ToAnsiCodePage(const char* src, char* dst) { OemToCharA(src, dst); }

void ToOemCodePageBuffer(const char* src, char* dst, unsigned length) {
    const AnsiToOemTable& table = AnsiToOem();
    for (unsigned i = 0; i < length; ++i) dst[i] = OemOf(table, src[i]);
}

void ToAnsiCodePageBuffer(const char* src, char* dst, unsigned length) {
    if (length > 0) OemToCharBuffA(src, dst, static_cast<DWORD>(length));
}

void UpperCaseAnsi(const char* src, char* dst) {
    if (dst != src) std::memmove(dst, src, std::strlen(src) + 1);
    CharUpperA(dst);
}

size_t Utf16FromAnsi(const char* text, size_t length, uint16_t* out) {
    if (length == 0) return 0;
    const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), reinterpret_cast<wchar_t*>(out),
                                          static_cast<int>(length));
    return units > 0 ? static_cast<size_t>(units) : 0;
}

size_t AnsiFromUtf16(const uint16_t* text, size_t count, char* dst, size_t capacity) {
    // No best-fit look-alikes: a character the code page lacks is '_'.  A
    // result too long for dst is converted again from fewer units.
    dst[0] = 0;
    if (capacity < 2) return 0;
    // No ANSI code page holds a character outside the BMP: each surrogate
    // pair becomes one '_' here, as on every backend (the system would not
    // always give one default character for the pair).
    uint16_t plain[4096];
    size_t plainCount = 0;
    for (size_t i = 0; i < count && plainCount < sizeof plain / sizeof plain[0]; ++i) {
        const uint16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        if (high && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
        plain[plainCount++] = unit >= 0xD800 && unit < 0xE000 ? static_cast<uint16_t>('_') : unit;
    }
    text = plain;
    count = plainCount;
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text);
    const int room = static_cast<int>(capacity - 1);
    int units = static_cast<int>(count);
    int written = 0;
    while (units > 0) {
        written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, units, dst, room, "_", nullptr);
        if (written > 0) break;
        --units;
        // Never split a surrogate pair.
        if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] < 0xDC00) --units;
    }
    dst[written > 0 ? written : 0] = 0;
    return written > 0 ? static_cast<size_t>(written) : 0;
}

}  // namespace arj
