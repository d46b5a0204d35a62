// The two code pages on Win32: the system's ANSI and OEM code pages through
// the user services, which convert in place when source and destination
// are the same.
#include <windows.h>

#include <cstring>

#include "platform/code_page.h"

namespace arj {

void ToOemCodePage(const char* src, char* dst) { CharToOemA(src, dst); }

void ToAnsiCodePage(const char* src, char* dst) { OemToCharA(src, dst); }

void ToOemCodePageBuffer(const char* src, char* dst, unsigned length) {
    if (length > 0) CharToOemBuffA(src, dst, static_cast<DWORD>(length));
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
