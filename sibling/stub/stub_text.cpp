// Text helpers of the self-extracting program.
#include "stub_text.h"

#include "stub_system.h"

namespace arj {

// The final zero counts towards size, which must be at least 1: with size 4, "abc" fits, while
// "abcd" leaves "abc" and returns false.
bool CopyText(char* dst, const char* src, size_t size) {
    size_t i = 0;
    for (; src[i] != 0; ++i) {
        if (i + 1 >= size) {
            dst[i] = 0;
            return false;
        }
        dst[i] = src[i];
    }
    dst[i] = 0;
    return true;
}

bool AppendText(char* dst, const char* src, size_t size) {
    size_t length = 0;
    while (dst[length] != 0) ++length;
    // The first test keeps size - length above zero, as CopyText needs.
    return length < size && CopyText(dst + length, src, size - length);
}

bool JoinPath(const char* folder, const char* name, char* dst, size_t size) {
    if (!CopyText(dst, folder, size)) return false;
    size_t length = 0;
    while (dst[length] != 0) ++length;
    // Either slash counts as an ending on both targets.
    if (length > 0 && dst[length - 1] != '/' && dst[length - 1] != '\\') {
        const char separator[2] = {SysSeparator, 0};
        if (!AppendText(dst, separator, size)) return false;
    }
    return AppendText(dst, name, size);
}

char* NumberText(uint64_t value, char* out) {
    char digits[21];
    int count = 0;
    // Digits come out lowest first and are reversed below; the loop runs once even for 0, giving
    // "0".
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
    out[count] = 0;
    return out;
}

// A number wider than width is not cut, so out needs room for the longer of the two plus the zero.
char* PaddedNumberText(uint64_t value, int width, char* out) {
    char digits[21];
    NumberText(value, digits);
    int length = 0;
    while (digits[length] != 0) ++length;
    int at = 0;
    while (at < width - length) out[at++] = ' ';
    CopyText(out + at, digits, 21);
    return out;
}

}  // namespace arj
