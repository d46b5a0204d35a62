// The two code pages on Win32: the system's ANSI and OEM code pages through
// the user services, which convert in place when source and destination
// are the same.
#include <windows.h>

#include <cstring>

#include "platform/code_page.h"

namespace arj {

void ToOemCodePage(const char* src, char* dst) { CharToOemA(src, dst); }

void ToAnsiCodePage(const char* src, char* dst) { OemToCharA(src, dst); }

void ToOemCodePageBuffer(const char* src, char* dst, unsigned length) {
    if (length > 0) CharToOemBuffA(src, dst, static_cast<DWORD>(length));
}

void ToAnsiCodePageBuffer(const char* src, char* dst, unsigned length) {
    if (length > 0) OemToCharBuffA(src, dst, static_cast<DWORD>(length));
}

void UpperCaseAnsi(const char* src, char* dst) {
    if (dst != src) std::memmove(dst, src, std::strlen(src) + 1);
    CharUpperA(dst);
}

}  // namespace arj
