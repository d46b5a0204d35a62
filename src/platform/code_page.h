// The two 8-bit code pages of the engine: names and comments are stored in
// archives in the OEM code page and handed to hosts in the ANSI code page.
// On Windows these are the system's; the posix backend models Windows-1252
// (ANSI) and code page 437 (OEM) with tables.
#pragma once

namespace arj {

// In place conversions of a zero-terminated string (src may equal dst).
void ToOemCodePage(const char* src, char* dst);
void ToAnsiCodePage(const char* src, char* dst);
// Same for a counted run of bytes (zeros included).
void ToOemCodePageBuffer(const char* src, char* dst, unsigned length);
void ToAnsiCodePageBuffer(const char* src, char* dst, unsigned length);
// Upper-cases in the ANSI code page; src may equal dst.
void UpperCaseAnsi(const char* src, char* dst);

}  // namespace arj
