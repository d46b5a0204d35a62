// Unicode text at the engine's edges: UTF-8 as Linux file systems and UNIX
// archivers give names, and the UTF-16 units both backends' ANSI
// conversions take.  The engine itself works in ANSI; these turn the
// outside forms into it.  Pure: no system calls.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Decodes length bytes of well-formed UTF-8 (shortest forms only, no
// surrogates, nothing above U+10FFFF) into UTF-16 units; out holds length
// units, which always suffice.  False when the bytes are not UTF-8; *count
// gets the number of units written.
bool DecodeUtf8(const char* src, size_t length, uint16_t* out, size_t* count);

// Writes the UTF-8 form of a code point below U+10000 (1 to 3 bytes) and
// returns its length.
size_t EncodeUtf8(uint16_t code, char* out);

// The ANSI form of name or comment bytes that a UNIX host stored as its
// file system gave them: decoded as UTF-8 when they are valid UTF-8, else
// as ISO-8859-1, then converted to the ANSI code page, where a character
// it lacks becomes '_'.  src holds length bytes (only the first
// MaxUnixTextLength are taken); dst holds capacity bytes, does not overlap
// src, and gets the result cut at a whole character and zero-terminated.
// Returns the result's length.
constexpr size_t MaxUnixTextLength = 4096;
size_t ToAnsiFromUnixText(const char* src, size_t length, char* dst, size_t capacity);

// The other way, for text the engine writes into a UNIX-host header: the
// UTF-8 form of length ANSI bytes (at most MaxUnixTextLength), which
// ToAnsiFromUnixText turns back into the same bytes.  dst holds capacity
// bytes (3 × length + 1 always suffice) and gets the result cut at a whole
// character and zero-terminated.  Returns the result's length.
size_t ToUnixTextFromAnsi(const char* src, size_t length, char* dst, size_t capacity);

}  // namespace arj
