#include "volume_names.h"

#include <cstdio>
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
    char extension[16];
    if (hasExtension && following < 100)
        std::snprintf(extension, sizeof extension, ".%c%02u", destination[stem + 1],
                      static_cast<unsigned>(following));
    else
        std::snprintf(extension, sizeof extension, ".%03u", static_cast<unsigned>(following));
    const size_t extensionLength = std::strlen(extension);
    if (stem + extensionLength >= size) return false;
    std::memcpy(out, destination, stem);
    std::memcpy(out + stem, extension, extensionLength + 1);
    return true;
}

}  // namespace arj
