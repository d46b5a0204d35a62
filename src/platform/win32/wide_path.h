// Engine paths at the Win32 system calls.  Engine paths are in the ANSI code
// page the host selected (SelectCodePages), which need not be the system's,
// so every path goes to the system's wide (W) calls in UTF-16, converted
// from that page; by default the page is the system's and the wide calls see
// what the ANSI (A) calls would.
#pragma once
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "platform/code_page.h"

namespace arj {

// The UTF-16 form of a path for one call; a null path stays null, and a
// path too long for any call becomes "" (which names nothing).
class WidePath {
public:
    explicit WidePath(const char* path) {
        if (path == nullptr) {
            null_ = true;
            return;
        }
        const size_t length = std::strlen(path);
        size_t units = 0;
        if (length < Capacity) units = Utf16FromAnsi(path, length, reinterpret_cast<uint16_t*>(units_));
        units_[length < Capacity ? units : 0] = 0;
    }
    operator const wchar_t*() const { return null_ ? nullptr : units_; }

private:
    static constexpr size_t Capacity = 4096;  // far beyond MAX_PATH, the limit of the ANSI calls
    wchar_t units_[Capacity];
    bool null_ = false;
};

// The engine form of a name the system gave in UTF-16: a character the
// selected ANSI page lacks becomes '_'.
inline void AnsiFromWide(const wchar_t* text, char* out, size_t size) {
    AnsiFromUtf16(reinterpret_cast<const uint16_t*>(text), std::wcslen(text), out, size);
}

}  // namespace arj
