#include "platform/posix/native_path.h"

#include <cstdint>
#include <cstring>

#include "platform/posix/windows_1252.h"
#include "platform/unicode_text.h"

namespace arj {

bool ToNativePath(const char* enginePath, size_t limit, char* out) {
    out[0] = '\0';
    if (enginePath == nullptr) return false;
    size_t length = 0;
    for (size_t i = 0; enginePath[i] != '\0'; ++i) {
        const char c = enginePath[i];
        if (i + 1 >= limit) {
            out[0] = '\0';
            return false;
        }
        if (c == '\\')
            out[length++] = '/';
        else
            length += EncodeUtf8(CodePointOfAnsi(static_cast<uint8_t>(c)), out + length);
    }
    out[length] = '\0';
    return true;
}

bool ToEnginePath(const char* native, char* out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    const size_t length = std::strlen(native);
    // Decoding yields at most one unit per byte, so this bound keeps units from overflowing.
    if (length >= NativePathSize) return false;  // no engine path is that long
    uint16_t units[NativePathSize];
    size_t count = 0;
    if (!DecodeUtf8(native, length, units, &count) || count >= size) return false;
    for (size_t i = 0; i < count; ++i) {
        const int byte = AnsiOfCodePoint(units[i]);  // a surrogate has none
        if (byte < 0) {
            out[0] = '\0';
            return false;
        }
        out[i] = byte == '/' ? '\\' : static_cast<char>(byte);
    }
    out[count] = '\0';
    return true;
}

}  // namespace arj
