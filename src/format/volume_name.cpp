/*
 * Turns a destination path and a volume number into that volume's path, and reads the number back
 * from a path. Both directions split the name with the same backward scan, so they agree on where
 * the extension begins. No state is kept and nothing is allocated.
 */
#include "format/volume_name.h"

#include <cstdint>
#include <cstring>

namespace arj {

size_t ExtensionDot(const char* path, size_t length) {
    for (size_t i = length; i > 0; --i) {
        const char c = path[i - 1];
        // A separator ends the scan, so the dot of a directory is not taken for an extension:
        // DIR.X/SETUP has none.
        if (c == '\\' || c == '/' || c == ':') break;
        if (c == '.') return i - 1;
    }
    return length;
}

bool VolumeName(const char* destination, uint32_t number, char* out, size_t size) {
    if (destination == nullptr || number == 0 || size == 0) return false;
    const size_t length = std::strlen(destination);
    if (number == 1) {
        if (length >= size) return false;
        std::memcpy(out, destination, length + 1);
        return true;
    }
    const size_t stem = ExtensionDot(destination, length);
    // A trailing dot counts as no extension, yet the stem still stops before it: NAME. gives
    // NAME.001, with one dot.
    const bool hasExtension = stem < length && stem + 1 < length;
    const uint32_t following = number - 1;
    // Built by hand rather than with snprintf: the stub program, which has
    // no C runtime on Windows, compiles this file too.
    char extension[16];
    size_t extensionLength = 0;
    extension[extensionLength++] = '.';
    uint32_t digits = 3;
    if (hasExtension && following < 100) {
        // Keeping the first character also continues all-digit names: from NAME.001, number 3
        // gives 0 and then 02, so NAME.002.
        extension[extensionLength++] = destination[stem + 1];
        digits = 2;
    }
    // Adds a digit for each power of ten from 1000 up; even ten digits fit the 16 bytes with the
    // dot and the zero.
    for (uint32_t rest = following / 1000; rest != 0; rest /= 10) ++digits;
    for (uint32_t i = 0, value = following; i < digits; ++i, value /= 10)
        extension[extensionLength + digits - 1 - i] = static_cast<char>('0' + value % 10);
    extensionLength += digits;
    extension[extensionLength] = 0;
    if (stem + extensionLength >= size) return false;
    std::memcpy(out, destination, stem);
    std::memcpy(out + stem, extension, extensionLength + 1);
    return true;
}

uint32_t VolumeNumberOf(const char* path) {
    if (path == nullptr) return 1;
    const size_t length = std::strlen(path);
    const size_t dot = ExtensionDot(path, length);
    if (dot == length) return 1;
    const char* extension = path + dot + 1;
    const size_t extensionLength = length - dot - 1;
    const auto allDigits = [](const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] < '0' || p[i] > '9') return false;
        return n > 0;
    };
    const auto valueOf = [](const char* p, size_t n) {
        uint64_t value = 0;
        for (size_t i = 0; i < n && value <= UINT32_MAX; ++i) value = value * 10 + static_cast<uint64_t>(p[i] - '0');
        return value;
    };
    if (extensionLength == 3 && !allDigits(extension, 1) && allDigits(extension + 1, 2)) {
        const uint64_t following = valueOf(extension + 1, 2);
        return following >= 1 ? static_cast<uint32_t>(following + 1) : 1;
    }
    // Nine digits at most keep following + 1 within 32 bits.
    if (extensionLength >= 3 && extensionLength <= 9 && allDigits(extension, extensionLength)) {
        const uint64_t following = valueOf(extension, extensionLength);
        return following >= 1 ? static_cast<uint32_t>(following + 1) : 1;
    }
    return 1;
}

}  // namespace arj
