// The ANSI code page the posix backend models (Windows-1252 unless the host
// selected another pair, see code_page.h) against Unicode: for the UTF-8
// names at the system call and for text that UNIX archivers store.
#pragma once
#include <cstdint>

namespace arj {

// The character of an ANSI byte.  Every byte has one: the bytes the code
// page leaves undefined (in Windows-1252 0x81, 0x8D, 0x8F, 0x90, 0x9D) stand
// for the C1 controls of the same value, as Windows converts them (above
// 0x9F, in the other pages, for the private-use U+F700 + byte), so that
// every ANSI name has a UTF-8 form and comes back as the same bytes.
uint16_t CodePointOfAnsi(uint8_t byte);
// The ANSI byte of a character, or -1 when the code page lacks it.
int AnsiOfCodePoint(uint32_t code);

}  // namespace arj
