#include "platform/posix/native_path.h"

namespace arj {

bool ToNativePath(const char* enginePath, char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    out[0] = '\0';
    if (enginePath == nullptr) return false;
    size_t i = 0;
    for (; enginePath[i] != '\0'; ++i) {
        char c = enginePath[i];
        if (c == '*' || c == '?' || i + 1 >= size) {
            out[0] = '\0';
            return false;
        }
        out[i] = c == '\\' ? '/' : c;
    }
    out[i] = '\0';
    return true;
}

}  // namespace arj
