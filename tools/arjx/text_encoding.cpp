/*
 * Converts names, paths and comments between the engine's ANSI code page and the text of the
 * system, and makes them fit for the screen. On Windows the system's own calls do the work by way
 * of UTF-16; elsewhere a UTF-8 decoder and tables for the bytes from 0x80 up do it. The chosen
 * page is one setting for the whole process, read by the conversions without a lock, so
 * UseEngineAnsiPage has to run before any text is converted. Text for display also passes a filter
 * for control characters, while the conversions meant for the engine leave those characters in.
 */
#include "text_encoding.h"

#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/code_page_tables.h"
#endif

namespace arjx {

// Written by hand beside the pairs in AnsiPageOfOemPage; a page added there has to be added here
// and in the help text too.
const char kKnownOemPages[] = "437, 850, 852, 866, 737, 857, 862 and 775";

bool AnsiPageOfOemPage(int32_t oemPage, int32_t* ansiPage) {
    // 437 and 850 share 1252, so the pairs cannot be read backwards to one DOS page. For a page
    // not listed, the caller's variable is left untouched.
    static const int32_t kPairs[][2] = {{437, 1252}, {850, 1252}, {852, 1250}, {866, 1251},
                                        {737, 1253}, {857, 1254}, {862, 1255}, {775, 1257}};
    for (const auto& pair : kPairs) {
        if (pair[0] != oemPage) continue;
        *ansiPage = pair[1];
        return true;
    }
    return false;
}

namespace {

#ifdef _WIN32
// The engine's ANSI page when it is not the system's, else 0.
UINT g_enginePage = 0;

// text from one code page to another through UTF-16; a character the target
// lacks becomes '?'.
std::string Recode(const std::string& text, UINT from, UINT to) {
    // MultiByteToWideChar fails for a length of 0, so empty text must not get that far.
    if (text.empty()) return text;
    std::wstring wide(text.size(), L'\0');
    const int units = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                          static_cast<int>(wide.size()));
    // Text that cannot be converted becomes '?' throughout, at its old length, which NameProblem
    // then reports.
    if (units <= 0) return std::string(text.size(), '?');
    // Four bytes for each UTF-16 unit is room to spare; the string is cut to the real length
    // afterwards.
    std::string out(static_cast<size_t>(units) * 4, '\0');
    // Without WC_NO_BEST_FIT_CHARS Windows may put a similar letter for a missing one, and the
    // name would change unnoticed instead of showing a '?'.
    const int bytes = WideCharToMultiByte(to, WC_NO_BEST_FIT_CHARS, wide.data(), units, &out[0],
                                          static_cast<int>(out.size()), "?", nullptr);
    out.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
    return out;
}

std::string ToEnginePage(const std::string& native) {
    return g_enginePage == 0 ? native : Recode(native, CP_ACP, g_enginePage);
}

std::string FromEnginePage(const std::string& ansi) {
    return g_enginePage == 0 ? ansi : Recode(ansi, g_enginePage, CP_ACP);
}
#else
// The pair whose ANSI page the engine takes, or null for Windows-1252.
const arj::CodePageTables* g_pair = nullptr;
#endif

#ifndef _WIN32
// Windows-1252 0x80-0x9F as Unicode; 0 where the code page has no character.
const uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes one to three bytes, so code must be below 0x10000, as the characters of these pages are.
// The euro sign 0x20AC becomes E2 82 AC.
void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Decodes one UTF-8 character at text[*i]; false when the bytes are not UTF-8.
bool NextUtf8(const std::string& text, size_t* i, uint32_t* code) {
    // The caller guarantees that *i is inside text. Position and code are written only on success,
    // so after a failure the caller still stands on the bad byte and must step over it itself.
    const uint8_t lead = static_cast<uint8_t>(text[*i]);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || *i + static_cast<size_t>(extra) >= text.size()) return false;
    // The shift leaves just the data bits of the lead byte: 0x1F for one following byte, 0x0F for
    // two, 0x07 for three.
    uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const uint8_t next = static_cast<uint8_t>(text[*i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // Refuses a character written in more bytes than it needs: C0 AF would decode to 0x2F, which
    // is below the 0x80 that two bytes start at.
    if (value < kSmallest[extra] || value > 0x10FFFF) return false;
    *code = value;
    *i += static_cast<size_t>(extra) + 1;
    return true;
}
// The character of an ANSI byte as the engine takes it at the system call:
// the bytes the page leaves undefined stand for characters of their own.
uint32_t EngineCodeOfAnsi(uint8_t b) {
    if (b < 0x80) return b;
    if (g_pair != nullptr) return g_pair->AnsiToUnicode[b - 0x80];
    // In Windows-1252 the bytes from 0xA0 up equal their Unicode values. That test comes first and
    // so keeps the index within the 32 entries; an undefined byte such as 0x81 stands for itself.
    return b >= 0xA0 || kHighControls[b - 0x80] == 0 ? b : kHighControls[b - 0x80];
}

// The character of an ANSI byte, 0 for a byte the page leaves undefined.
uint32_t CodeOfAnsi(uint8_t b) {
    const uint32_t code = EngineCodeOfAnsi(b);
    // Undefined bytes come back either as C1 controls or as private use characters from 0xF700 to
    // 0xF7FF; both count as no character.
    if (b >= 0x80 && ((code >= 0x80 && code < 0xA0) || (code >= 0xF700 && code < 0xF800))) return 0;
    return code;
}

// The ANSI byte of a Unicode code point, -1 for one the page lacks.
int AnsiByteOfCode(uint32_t code) {
    if (code < 0x80) return static_cast<int>(code);
    // Searches the upper half of the page: with Windows-1252, 0x20AC is found at byte 0x80.
    // Undefined bytes give 0 and so never match a code from 0x80 up.
    for (int b = 0x80; b < 0x100; ++b)
        if (CodeOfAnsi(static_cast<uint8_t>(b)) == code) return b;
    return -1;
}

// The ANSI byte of a Unicode code point, '?' for one the page lacks.
char AnsiOfCode(uint32_t code) {
    const int byte = AnsiByteOfCode(code);
    return byte < 0 ? '?' : static_cast<char>(byte);
}
#endif

std::string ForDisplay(const std::string& ansi, bool keepLines) {
    std::string out;
    for (size_t i = 0; i < ansi.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(ansi[i]);
        // Only a CR directly before an LF is dropped; a lone CR goes on and becomes '?', since it
        // would let later text overwrite the line.
        if (keepLines && c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') continue;
        if (keepLines && (c == '\n' || c == '\t')) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            out.push_back('?');
        } else {
#ifdef _WIN32
            out.push_back(static_cast<char>(c));
#else
            const uint32_t code = CodeOfAnsi(c);
            // Undefined bytes must not go out as C1 controls, which a terminal may obey.
            if (code == 0) out.push_back('?');
            else AppendUtf8(code, &out);
#endif
        }
    }
    return out;
}

}  // namespace

bool UseEngineAnsiPage(int32_t ansiPage) {
#ifdef _WIN32
    if (ansiPage != 0 && !IsValidCodePage(static_cast<UINT>(ansiPage))) return false;
    // The system's own page is stored as 0 as well, so that text needing no conversion is passed
    // through unchanged.
    g_enginePage = ansiPage == 0 || static_cast<UINT>(ansiPage) == GetACP() ? 0 : static_cast<UINT>(ansiPage);
    return true;
#else
    // Windows-1252 has its table in this file, and a null g_pair selects it; the other pages come
    // from the generated tables.
    if (ansiPage == 0 || ansiPage == 1252) {
        g_pair = nullptr;
        return true;
    }
    for (size_t i = 0; i < arj::kGeneratedCodePageCount; ++i) {
        if (arj::kGeneratedCodePages[i].Ansi != ansiPage) continue;
        g_pair = &arj::kGeneratedCodePages[i];
        return true;
    }
    return false;
#endif
}

std::string NameForDisplay(const std::string& ansi) {
#ifdef _WIN32
    // Converted first and filtered second, so that the filter sees the very bytes that will be
    // printed.
    return ForDisplay(FromEnginePage(ansi), false);
#else
    return ForDisplay(ansi, false);
#endif
}

std::string PathForDisplay(const std::string& native) {
    std::string out;
    for (size_t i = 0; i < native.size();) {
        const uint8_t b = static_cast<uint8_t>(native[i]);
        if (b < 0x20 || b == 0x7F) {
            out.push_back('?');
            ++i;
            continue;
        }
#ifndef _WIN32
        // The terminal speaks UTF-8: a byte that is not part of it shows as '?'.
        uint32_t code = 0;
        const size_t at = i;
        if (!NextUtf8(native, &i, &code)) {
            out.push_back('?');
            i = at + 1;
            continue;
        }
        out.append(native, at, i - at);
#else
        out.push_back(static_cast<char>(b));
        ++i;
#endif
    }
    return out;
}

std::string CommentForDisplay(const std::string& ansi) {
#ifdef _WIN32
    return ForDisplay(FromEnginePage(ansi), true);
#else
    return ForDisplay(ansi, true);
#endif
}

std::string CommentFromUser(const std::string& text) {
#ifdef _WIN32
    return ToEnginePage(text);
#else
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        // One bad sequence returns the entire text as typed and drops what was converted so far,
        // so a comment is never half converted.
        if (!NextUtf8(text, &i, &code)) return text;  // not UTF-8: taken as it is
        out.push_back(AnsiOfCode(code));
    }
    return out;
#endif
}

std::string PathToAnsi(const std::string& native) {
#ifdef _WIN32
    return ToEnginePage(native);
#else
    std::string out;
    for (size_t i = 0; i < native.size();) {
        uint32_t code = 0;
        // Unlike a comment, a path is not passed on raw: each bad byte becomes a '?' of its own
        // and the rest is still converted.
        if (!NextUtf8(native, &i, &code)) {
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(AnsiOfCode(code));
    }
    return out;
#endif
}

std::string PathFromAnsi(const std::string& ansi) {
#ifdef _WIN32
    return FromEnginePage(ansi);
#else
    std::string out;
    // Uses EngineCodeOfAnsi, not CodeOfAnsi, so that undefined bytes keep their character and the
    // path names the same file: 0x81 becomes C2 81 under Windows-1252.
    for (const char c : ansi) AppendUtf8(EngineCodeOfAnsi(static_cast<uint8_t>(c)), &out);
    return out;
#endif
}

std::string EngineTextToUtf8(const std::string& ansi) {
#ifdef _WIN32
    if (ansi.empty()) return ansi;
    const UINT page = g_enginePage != 0 ? g_enginePage : CP_ACP;
    std::wstring wide(ansi.size(), L'\0');
    const int units = MultiByteToWideChar(page, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0],
                                          static_cast<int>(wide.size()));
    if (units <= 0) return std::string();
    // Three bytes for each UTF-16 unit are enough: a character outside the basic plane takes four
    // bytes but also two units.
    std::string out(static_cast<size_t>(units) * 3, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &out[0], static_cast<int>(out.size()),
                                          nullptr, nullptr);
    out.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
    return out;
#else
    return PathFromAnsi(ansi);
#endif
}

std::string NameProblem(const std::string& native) {
#ifdef _WIN32
    // Looked for before converting; a '?' that appears only in the converted text below must then
    // come from the engine's page.
    if (native.find('?') != std::string::npos)
        return "the name holds '?': a wildcard, or a character the ANSI code page lacks; the archive cannot store it";
    if (ToEnginePage(native).find('?') != std::string::npos)
        return "the name holds a character the engine's ANSI code page lacks; the archive cannot store it";
    return std::string();
#else
    for (size_t i = 0; i < native.size();) {
        uint32_t code = 0;
        if (!NextUtf8(native, &i, &code)) return "the name is not valid UTF-8, which the archive cannot store";
        if (code == '\\') return "the name holds a backslash, which archives use between folders";
        if (code == '?' || code == '*') {
            return std::string("the name holds '") + static_cast<char>(code) +
                   "', a wildcard the engine refuses in paths";
        }
        // Asks for the -1 and not for the '?' of AnsiOfCode, so that the message can name the
        // character, such as U+4E2D.
        if (AnsiByteOfCode(code) < 0) {
            char text[16];
            std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
            char page[48];
            std::snprintf(page, sizeof page, "Windows-%d", g_pair != nullptr ? static_cast<int>(g_pair->Ansi) : 1252);
            return std::string("the name holds the character ") + text + ", which the archive's code page (" + page +
                   ") lacks";
        }
    }
    return std::string();
#endif
}

}  // namespace arjx
