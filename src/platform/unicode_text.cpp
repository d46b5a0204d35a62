/*
 * Converts text between UTF-8, UTF-16 units and the ANSI code page. Both ANSI conversions go
 * through a fixed array of units on the stack, which is why they clip their input to
 * MaxUnixTextLength first. DecodeUtf8 checks strictly, and ToAnsiFromUnixText relies on its
 * refusal to recognise text in the older single-byte form.
 */
#include "platform/unicode_text.h"

#include "platform/code_page.h"

namespace arj {

bool DecodeUtf8(const char* src, size_t length, uint16_t* out, size_t* count) {
    static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src);
    size_t written = 0;
    for (size_t i = 0; i < length;) {
        const uint8_t lead = bytes[i];
        // Counts the continuation bytes the lead byte announces; a stray continuation byte (0x80
        // to 0xBF) or a lead of 0xF8 and above gives -1.
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || length - i <= static_cast<size_t>(extra)) return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes. For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
        uint32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k) {
            const uint8_t next = bytes[i + static_cast<size_t>(k)];
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3Fu);
        }
        // Refuses overlong forms: C0 AF would decode to 0x2F, below the 0x80 that a two-byte form
        // must reach.
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
            // Four bytes make two units, so out still needs no more than length units.
            code -= 0x10000;
            out[written++] = static_cast<uint16_t>(0xD800 | code >> 10);
            out[written++] = static_cast<uint16_t>(0xDC00 | (code & 0x3FF));
        } else {
            out[written++] = static_cast<uint16_t>(code);
        }
        i += static_cast<size_t>(extra) + 1;
    }
    *count = written;
    return true;
}

size_t EncodeUtf8(uint16_t code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | code >> 6);
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | code >> 12);
    out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

size_t ToAnsiFromUnixText(const char* src, size_t length, char* dst, size_t capacity) {
    if (length > MaxUnixTextLength) length = MaxUnixTextLength;
    uint16_t units[MaxUnixTextLength];
    size_t count = 0;
    if (!DecodeUtf8(src, length, units, &count)) {
        // Not UTF-8: every byte is the ISO-8859-1 character of that value.
        for (size_t i = 0; i < length; ++i) units[i] = static_cast<uint8_t>(src[i]);
        count = length;
    }
    return AnsiFromUtf16(units, count, dst, capacity);
}

size_t ToUnixTextFromAnsi(const char* src, size_t length, char* dst, size_t capacity) {
    if (capacity == 0) return 0;
    if (length > MaxUnixTextLength) length = MaxUnixTextLength;
    uint16_t units[MaxUnixTextLength];
    const size_t count = Utf16FromAnsi(src, length, units);
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        char bytes[4];
        size_t n;
        const uint16_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            // The increment inside the expression consumes the low surrogate, so the loop does not
            // encode it again.
            const uint32_t code = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (units[++i] - 0xDC00u);
            bytes[0] = static_cast<char>(0xF0 | code >> 18);
            bytes[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
            n = 4;
        } else {
            n = EncodeUtf8(unit, bytes);
        }
        // The extra one reserves the terminator, and testing before any byte is copied keeps
        // characters whole: a capacity of 4 takes one three-byte character, a capacity of 3 takes
        // none.
        if (written + n + 1 > capacity) break;
        for (size_t k = 0; k < n; ++k) dst[written++] = bytes[k];
    }
    dst[written] = 0;
    return written;
}

}  // namespace arj
