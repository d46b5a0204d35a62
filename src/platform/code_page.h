// The two 8-bit code pages of the engine: names and comments are stored in
// archives in the OEM code page and handed to hosts in the ANSI code page.
// By default these are the system's on Windows, and on posix the backend
// models Windows-1252 (ANSI) and code page 437 (OEM) with tables; a host may
// select another pair (SelectCodePages), which every conversion here then
// takes, the file layer's paths and the UTF-16 forms included.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Selects the pair of code pages: the OEM page of the archive's names and
// the ANSI page of the host's strings; 0/0 goes back to the default.  False,
// with nothing changed, for a pair this backend does not convert.  Kept for
// the life of the loaded library; selected between operations.
bool SelectCodePages(int32_t oemPage, int32_t ansiPage);
// The pair in force (on Windows, the default's is the system's).
void SelectedCodePages(int32_t* oemPage, int32_t* ansiPage);

// In place conversions of a zero-terminated string (src may equal dst).
void ToOemCodePage(const char* src, char* dst);
void ToAnsiCodePage(const char* src, char* dst);
// Same for a counted run of bytes (zeros included).
void ToOemCodePageBuffer(const char* src, char* dst, unsigned length);
void ToAnsiCodePageBuffer(const char* src, char* dst, unsigned length);
// Upper-cases in the ANSI code page; src may equal dst.
void UpperCaseAnsi(const char* src, char* dst);

// The ANSI form of count UTF-16 units: a character the ANSI code page lacks
// (an unpaired surrogate included) becomes '_', never a look-alike.  dst
// holds capacity bytes (at least 1) and gets the result cut at a whole
// character and zero-terminated.  Returns the result's length.
size_t AnsiFromUtf16(const uint16_t* text, size_t count, char* dst, size_t capacity);
// The UTF-16 form of length ANSI bytes; out holds length units, which
// always suffice.  Returns the number of units.
size_t Utf16FromAnsi(const char* text, size_t length, uint16_t* out);

}  // namespace arj
