// Pure helpers on engine paths.  Every write is bounded by the buffer size the
// contract names, so an over-long input is cut, never overrun.
#include "platform/paths.h"

#include <cstring>

namespace arj {

size_t CopyString(char* dst, const char* src, size_t size) {
    size_t length = 0;
    while (length + 1 < size && src[length] != 0) {
        dst[length] = src[length];
        ++length;
    }
    dst[length] = 0;
    return length;
}

char* AddTrailingBackslash(const char* src, char* dst) {
    size_t length = dst == src ? std::strlen(dst) : CopyString(dst, src, EnginePathSize);
    if (length >= EnginePathSize - 1) return dst;  // already full: left as it is
    if (length == 0 || dst[length - 1] != '\\') {
        dst[length] = '\\';
        dst[length + 1] = 0;
    }
    return dst;
}

char* StripTrailingBackslash(const char* src, char* dst) {
    size_t length = dst == src ? std::strlen(dst) : CopyString(dst, src, EnginePathSize);
    if (length > 3 && dst[length - 1] == '\\') dst[length - 1] = 0;
    return dst;
}

int32_t FindNthBackslash(const char* path, int32_t n) {
    int32_t index = 0;
    int32_t seen = 0;
    for (; path[index] != 0; ++index) {
        if (path[index] == '\\' && ++seen == n) return index;
    }
    return index;
}

namespace {

// Copies count bytes of src into a field of size bytes, cut to fit.
void CopyPart(char* field, size_t size, const char* src, size_t count) {
    if (count > size - 1) count = size - 1;
    std::memcpy(field, src, count);
    field[count] = 0;
}

}  // namespace

void SplitPath(const char* path, PathParts* parts) {
    const char* rest = path;
    if (rest[0] != 0 && rest[1] == ':') {
        CopyPart(parts->Drive, sizeof(parts->Drive), rest, 2);
        rest += 2;
    } else {
        parts->Drive[0] = 0;
    }

    const char* name = rest;
    for (const char* p = rest; *p != 0; ++p) {
        if (*p == '\\' || *p == '/') name = p + 1;
    }
    CopyPart(parts->Dir, sizeof(parts->Dir), rest, static_cast<size_t>(name - rest));

    const char* end = name + std::strlen(name);
    const char* dot = end;
    for (const char* p = name; p != end; ++p) {
        if (*p == '.') dot = p;
    }
    CopyPart(parts->Name, sizeof(parts->Name), name, static_cast<size_t>(dot - name));
    CopyPart(parts->Ext, sizeof(parts->Ext), dot, static_cast<size_t>(end - dot));
}

void SlashesToBackslashes(char* text) {
    for (; *text != 0; ++text) {
        if (*text == '/') *text = '\\';
    }
}

}  // namespace arj
