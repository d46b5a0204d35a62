#include "volume_names.h"

#include <cstring>

namespace arj {

bool VolumeName(const char* destination, uint32_t number, char* out, size_t size) {
    if (destination == nullptr || number == 0 || size == 0) return false;
    const size_t length = std::strlen(destination);
    if (number == 1) {
        if (length >= size) return false;
        std::memcpy(out, destination, length + 1);
        return true;
    }
    // The extension is what follows the last dot of the last path part.
    size_t stem = length;
    for (size_t i = length; i > 0; --i) {
        const char c = destination[i - 1];
        if (c == '\\' || c == '/' || c == ':') break;
        if (c == '.') {
            stem = i - 1;
            break;
        }
    }
    const bool hasExtension = stem < length && stem + 1 < length;
    const uint32_t following = number - 1;
    // Built by hand rather than with snprintf: the stub program, which has
    // no C runtime on Windows, compiles this file too.
    char extension[16];
    size_t extensionLength = 0;
    extension[extensionLength++] = '.';
    uint32_t digits = 3;
    if (hasExtension && following < 100) {
        extension[extensionLength++] = destination[stem + 1];
        digits = 2;
    }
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

}  // namespace arj
