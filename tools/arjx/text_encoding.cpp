/*
 * Converts text between Windows-1252, the engine's code page on Linux, and UTF-8, and makes names,
 * paths and comments printable. On Linux, text from the user passes through NextUtf8, which yields
 * one code point at a time, and then AnsiOfCode; text from the engine goes byte by byte through
 * kHighControls and AppendUtf8. On Windows the conversions return their input and only the
 * replacement of control characters and the '?' check remain. The functions share nothing but the
 * constant table, so they can be called in any order.
 */
#include "text_encoding.h"

#include <cstdint>
#include <cstdio>

namespace arjx {

namespace {

#ifndef _WIN32
// Windows-1252 0x80-0x9F as Unicode; 0 where the code page has no character.
const uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes at most three bytes, enough for codes up to U+FFFF; the callers pass only single-byte
// values and table entries, the largest being U+2122. U+20AC becomes E2 82 AC.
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
    // The caller must pass *i below text.size(). On failure neither *i nor *code changes, so the
    // caller decides how far to skip.
    const uint8_t lead = static_cast<uint8_t>(text[*i]);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    // Refuses a stray continuation byte as lead and a sequence cut off by the end of the text,
    // before any following byte is read.
    if (extra < 0 || *i + static_cast<size_t>(extra) >= text.size()) return false;
    // The shifted mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or
    // three following bytes.
    uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const uint8_t next = static_cast<uint8_t>(text[*i + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms are refused: C0 AF would decode to 0x2F, a slash, but two bytes must give at
    // least 0x80.
    static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF) return false;
    *code = value;
    *i += static_cast<size_t>(extra) + 1;
    return true;
}
// The ANSI byte of a Unicode code point, '?' for one ANSI lacks.
char AnsiOfCode(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    // The zero entries of the table can't match here, since code 0 has already returned above.
    for (int k = 0; k < 32; ++k)
        if (kHighControls[k] == code) return static_cast<char>(0x80 + k);
    return '?';
}
#endif

std::string ForDisplay(const std::string& ansi, bool keepLines) {
    std::string out;
    for (size_t i = 0; i < ansi.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(ansi[i]);
        // Only the CR of a CR LF pair is dropped; a lone CR falls through to the control test and
        // becomes '?'.
        if (keepLines && c == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') continue;
        if (keepLines && (c == '\n' || c == '\t')) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            out.push_back('?');
        } else {
#ifdef _WIN32
            out.push_back(static_cast<char>(c));
#else
            // An undefined byte such as 0x81 gives code 0 and is shown as '?', while 0x80 becomes
            // U+20AC.
            const uint32_t code = c < 0x80 ? c : c < 0xA0 ? kHighControls[c - 0x80] : c;
            if (code == 0) out.push_back('?');
            else AppendUtf8(code, &out);
#endif
        }
    }
    return out;
}

}  // namespace

std::string NameForDisplay(const std::string& ansi) { return ForDisplay(ansi, false); }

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
        // Copies the original bytes instead of encoding the code again, which also keeps four-byte
        // characters that AppendUtf8 does not produce.
        out.append(native, at, i - at);
#else
        out.push_back(static_cast<char>(b));
        ++i;
#endif
    }
    return out;
}

std::string CommentForDisplay(const std::string& ansi) { return ForDisplay(ansi, true); }

std::string CommentFromUser(const std::string& text) {
#ifdef _WIN32
    return text;
#else
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        // All or nothing: one invalid sequence discards what was converted so far and returns the
        // whole input, so the result never mixes two encodings.
        if (!NextUtf8(text, &i, &code)) return text;  // not UTF-8: taken as it is
        out.push_back(AnsiOfCode(code));
    }
    return out;
#endif
}

std::string PathToAnsi(const std::string& native) {
#ifdef _WIN32
    return native;
#else
    std::string out;
    for (size_t i = 0; i < native.size();) {
        uint32_t code = 0;
        // Unlike a comment, a path is converted as far as possible, with one '?' for each byte
        // that fails to decode.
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
    return ansi;
#else
    std::string out;
    for (const char c : ansi) {
        const uint8_t b = static_cast<uint8_t>(c);
        // Undefined bytes keep their own value here instead of becoming '?': 0x81 turns into
        // U+0081, written as C2 81.
        const uint32_t code = b < 0x80 || b >= 0xA0 ? b : kHighControls[b - 0x80] != 0 ? kHighControls[b - 0x80] : b;
        AppendUtf8(code, &out);
    }
    return out;
#endif
}

std::string NameProblem(const std::string& native) {
#ifdef _WIN32
    if (native.find('?') != std::string::npos)
        return "the name holds '?': a wildcard, or a character the ANSI code page lacks; the archive cannot store it";
    return std::string();
#else
    for (size_t i = 0; i < native.size();) {
        uint32_t code = 0;
        if (!NextUtf8(native, &i, &code)) return "the name is not valid UTF-8, which the archive cannot store";
        if (code == '\\') return "the name holds a backslash, which archives use between folders";
        // Tested on the user's own characters, before any conversion, so a real '?' is reported as
        // a wildcard and not confused with the substitute that AnsiOfCode returns.
        if (code == '?' || code == '*') {
            return std::string("the name holds '") + static_cast<char>(code) +
                   "', a wildcard the engine refuses in paths";
        }
        // Accepts the same characters as AnsiOfCode, and the two must stay in step. U+0416 is in
        // neither range nor the table, so the message names it as "U+0416".
        bool mapped = code < 0x80 || (code >= 0xA0 && code <= 0xFF);
        for (int k = 0; k < 32 && !mapped; ++k) mapped = kHighControls[k] == code;
        if (!mapped) {
            char text[16];
            std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
            return std::string("the name holds the character ") + text +
                   ", which the archive's code page (Windows-1252) lacks";
        }
    }
    return std::string();
#endif
}

}  // namespace arjx
