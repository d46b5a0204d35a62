// The two code pages on Win32: by default the system's ANSI and OEM code
// pages.  OEM to ANSI goes through the user services, which convert in
// place when source and destination are the same.  A host may select
// another pair (SelectCodePages): then tables made from the system's
// conversions with those page numbers take the place of the user services,
// and the UTF-16 forms (through which the file layer passes every path) take
// the selected ANSI page instead of the system's.  ANSI to OEM, the way names and
// comments go into archives, goes through Unicode without best-fit
// look-alikes: a character the OEM code page lacks becomes '_', where
// CharToOemA would write the code page's default character '?', a
// wildcard, into a stored name.
#include <windows.h>

#include <atomic>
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

// The tables of a selected pair over the upper half.  OEM to ANSI takes
// the system's best-fit look-alike where the ANSI page lacks a character,
// as the user services do, but never a control character or a character
// Windows refuses in names: those become '_'.
struct SelectedPair {
    int32_t Oem = 0;
    int32_t Ansi = 0;
    uint8_t OemToAnsi[128];
    uint8_t AnsiToOem[128];
    uint8_t AnsiUpper[128];
};

bool StaysName(char c) {
    const uint8_t byte = static_cast<uint8_t>(c);
    return byte >= 0x20 && byte != 0x7F && std::strchr("<>:\"/\\|?*", c) == nullptr;
}

void BuildPair(SelectedPair* pair) {
    for (int i = 0; i < 128; ++i) {
        const char byte = static_cast<char>(0x80 + i);
        wchar_t wide = 0;
        char out = '_';
        if (MultiByteToWideChar(pair->Oem, 0, &byte, 1, &wide, 1) != 1 ||
            WideCharToMultiByte(pair->Ansi, 0, &wide, 1, &out, 1, "_", nullptr) != 1 || !StaysName(out))
            out = '_';
        pair->OemToAnsi[i] = static_cast<uint8_t>(out);
        out = '_';
        if (MultiByteToWideChar(pair->Ansi, 0, &byte, 1, &wide, 1) != 1 ||
            WideCharToMultiByte(pair->Oem, WC_NO_BEST_FIT_CHARS, &wide, 1, &out, 1, "_", nullptr) != 1 ||
            static_cast<uint8_t>(out) < 0x80)
            out = '_';
        pair->AnsiToOem[i] = static_cast<uint8_t>(out);
        // The upper case, where it is one character of the page.
        out = byte;
        BOOL lacks = FALSE;
        if (MultiByteToWideChar(pair->Ansi, 0, &byte, 1, &wide, 1) == 1) {
            wchar_t upper[2] = {wide, 0};
            CharUpperW(upper);
            char mapped = byte;
            if (WideCharToMultiByte(pair->Ansi, WC_NO_BEST_FIT_CHARS, upper, 1, &mapped, 1, "_", &lacks) == 1 && !lacks)
                out = mapped;
        }
        pair->AnsiUpper[i] = static_cast<uint8_t>(out);
    }
}

// The pairs a host may select: the DOS pages with their Windows pages.
constexpr int32_t kPairs[][2] = {{437, 1252}, {850, 1252}, {852, 1250}, {866, 1251},
                                 {737, 1253}, {857, 1254}, {862, 1255}, {775, 1257}};
constexpr size_t kPairCount = sizeof kPairs / sizeof kPairs[0];
SelectedPair g_pairs[kPairCount];
bool g_built[kPairCount] = {};
// The selected pair, or null for the system's.  Selected between
// operations; the worker threads only read it.
std::atomic<const SelectedPair*> g_selected{nullptr};

inline const SelectedPair* Selected() { return g_selected.load(std::memory_order_acquire); }

inline char Map(const uint8_t* table, char c) {
    const uint8_t byte = static_cast<uint8_t>(c);
    return byte < 0x80 ? c : static_cast<char>(table[byte - 0x80]);
}

inline UINT AnsiPage() {
    const SelectedPair* pair = Selected();
    return pair != nullptr ? static_cast<UINT>(pair->Ansi) : CP_ACP;
}

}  // namespace

bool SelectCodePages(int32_t oemPage, int32_t ansiPage) {
    if (oemPage == 0 && ansiPage == 0) {
        g_selected.store(nullptr, std::memory_order_release);
        return true;
    }
    for (size_t i = 0; i < kPairCount; ++i) {
        if (kPairs[i][0] != oemPage || kPairs[i][1] != ansiPage) continue;
        if (!IsValidCodePage(static_cast<UINT>(oemPage)) || !IsValidCodePage(static_cast<UINT>(ansiPage))) return false;
        if (!g_built[i]) {
            g_pairs[i].Oem = oemPage;
            g_pairs[i].Ansi = ansiPage;
            BuildPair(&g_pairs[i]);
            g_built[i] = true;
        }
        g_selected.store(&g_pairs[i], std::memory_order_release);
        return true;
    }
    return false;
}

void SelectedCodePages(int32_t* oemPage, int32_t* ansiPage) {
    const SelectedPair* pair = Selected();
    *oemPage = pair != nullptr ? pair->Oem : static_cast<int32_t>(GetOEMCP());
    *ansiPage = pair != nullptr ? pair->Ansi : static_cast<int32_t>(GetACP());
}

void ToOemCodePage(const char* src, char* dst) {
    if (const SelectedPair* pair = Selected()) {
        for (;; ++src, ++dst) {
            const char c = *src;
            *dst = Map(pair->AnsiToOem, c);
            if (c == 0) break;
        }
        return;
    }
    const AnsiToOemTable& table = AnsiToOem();
    for (;; ++src, ++dst) {
        const char c = *src;
        *dst = OemOf(table, c);
        if (c == 0) break;
    }
}

void ToAnsiCodePage(const char* src, char* dst) {
    if (const SelectedPair* pair = Selected()) {
        for (;; ++src, ++dst) {
            const char c = *src;
            *dst = Map(pair->OemToAnsi, c);
            if (c == 0) break;
        }
        return;
    }
    OemToCharA(src, dst);
}

void ToOemCodePageBuffer(const char* src, char* dst, unsigned length) {
    if (const SelectedPair* pair = Selected()) {
        for (unsigned i = 0; i < length; ++i) dst[i] = Map(pair->AnsiToOem, src[i]);
        return;
    }
    const AnsiToOemTable& table = AnsiToOem();
    for (unsigned i = 0; i < length; ++i) dst[i] = OemOf(table, src[i]);
}

void ToAnsiCodePageBuffer(const char* src, char* dst, unsigned length) {
    if (const SelectedPair* pair = Selected()) {
        for (unsigned i = 0; i < length; ++i) dst[i] = Map(pair->OemToAnsi, src[i]);
        return;
    }
    if (length > 0) OemToCharBuffA(src, dst, static_cast<DWORD>(length));
}

void UpperCaseAnsi(const char* src, char* dst) {
    if (const SelectedPair* pair = Selected()) {
        for (;; ++src, ++dst) {
            const char c = *src;
            *dst = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : Map(pair->AnsiUpper, c);
            if (c == 0) break;
        }
        return;
    }
    if (dst != src) std::memmove(dst, src, std::strlen(src) + 1);
    CharUpperA(dst);
}

size_t Utf16FromAnsi(const char* text, size_t length, uint16_t* out) {
    if (length == 0) return 0;
    const int units = MultiByteToWideChar(AnsiPage(), 0, text, static_cast<int>(length), reinterpret_cast<wchar_t*>(out),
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
        written = WideCharToMultiByte(AnsiPage(), WC_NO_BEST_FIT_CHARS, wide, units, dst, room, "_", nullptr);
        if (written > 0) break;
        --units;
        // Never split a surrogate pair.
        if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] < 0xDC00) --units;
    }
    dst[written > 0 ? written : 0] = 0;
    return written > 0 ? static_cast<size_t>(written) : 0;
}

}  // namespace arj
