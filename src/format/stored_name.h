// The stored-name rule: how a path given to the engine becomes the name an
// entry carries in the archive, and the comparison form in which rewrites
// recognise a listed name.  Both start by dropping the same leading parts (a
// network prefix or a leading backslash, a drive, one parent level); the
// stored form then puts the base path in front, keeps or drops the
// directories by the path mode, and writes the format's code page and
// separator.  Pure: every input is a parameter, nothing reads the engine
// state.
#pragma once
#include <cstddef>
#include <cstdint>

namespace arj {

// Longest stored name the writers keep (a longer one is cut): the engine's
// name buffers hold 263 characters and the zero.
constexpr size_t MaxStoredName = 263;
constexpr size_t StoredNameSize = MaxStoredName + 1;

// ---- The leading parts ---------------------------------------------------------

// Drops a leading "\\server\share" from a path.  dst holds PathBufferSize
// bytes and may not overlap source unless it is source itself.
void StripUncPrefix(const char* source, char* dst);

// How many leading characters the comparison form drops: a network prefix
// "\\srv\share" with the backslash after it, or else one leading backslash;
// then a drive ("X:" and the character after it), then one leading ".." and
// the character after it (each of the last two takes fewer when the name
// ends sooner).  Case plays no part, so this may be taken before or after
// upper-casing.
size_t NormalisedStart(const char* name);

// The comparison form in place: drops the NormalisedStart characters.  The
// result is a suffix of the name.
void NormaliseName(char* name);

// ---- The stored form ---------------------------------------------------------

// 0 (MS-DOS) when a backslash-separated stored name is a DOS 8.3 path, else
// 10 (Windows 95).
uint8_t IsShortName(const char* name);

// The stored form of name, cut to MaxStoredName characters first.  Its
// leading parts are dropped as for the comparison form, except that a name
// with a network prefix keeps whatever follows it; a non-empty basePath and
// a backslash are put in front; in pathMode 0 only the name and extension
// stay (an extension that is only a dot goes too), any other mode keeps the
// directories.  The result is converted to the OEM code page, *hostSystem
// gets IsShortName of it, and every backslash is written as a slash (the
// format's separator).  dst holds StoredNameSize bytes.
void MakeStoredName(const char* name, const char* basePath, int32_t pathMode, char* dst, uint8_t* hostSystem);

// Where the last component of a stored name (slash-separated) begins: the
// offset behind the last slash that is not its final character, 0 when it
// has no folder.  Local headers
// carry it so that readers can tell the folder from the file name.
uint16_t FilespecPosition(const char* storedName);

}  // namespace arj
