// Selecting entry names with file mask lists: the DOS wildcard rule for one
// name or extension, the directory rule of one mask, and the walk of a list.
#pragma once
#include <cstddef>

#include "arjengine.h"
#include "platform/paths.h"

namespace arj {

// The longest name the matcher selects.  Longer names are never selected by
// a mask (an empty list still selects them, since it selects everything).
constexpr size_t MaxMatchedNameLength = 255;

// The buffers of the matcher: the longest matched name and its zero.
constexpr size_t MatchBufferSize = MaxMatchedNameLength + 1;

// The parts of an upper-case name that a mask is compared with.
struct MatchedName {
    PathParts Parts;  // Parts.Name is the name part
    char Dir[sizeof(PathParts::Drive) + sizeof(PathParts::Dir)];  // the drive and directory
    const char* Ext;  // the extension without its dot ("" for none)
};

// Splits upperName (at most MaxMatchedNameLength characters) into name.
void SplitMatchedName(const char* upperName, MatchedName* name);

// The parts of node that MatchesMask compares, in upper case, into buffers
// of MatchBufferSize bytes: dir (the drive and directory), name and ext.
// False, with the buffers undefined, when the mask's directory is longer than
// MaxMatchedNameLength: such a mask selects nothing.
bool UpperMaskParts(const MaskNode* node, char* dir, char* name, char* ext);

// Whether list selects name (an entry name as stored, relative to the
// archive; slashes count as backslashes; case is ignored).  An empty or null
// list selects every name.
bool MatchesMaskList(const char* name, const FileMaskList* list);

// Whether node selects upperName (already upper case, backslashes).  When the
// mask's name part begins with a star the mask's directory and every one
// below it match; otherwise the directory must be the mask's exactly.
bool MatchesMask(const char* upperName, const MaskNode* node);

// The wildcard rule for one name or extension, comparing bytes: '?' takes
// exactly one character; '*' takes any run of characters and the character
// after it (a literal, or '?' for any) must then match one character, so
// "**" is a star followed by a literal star; a star that ends the pattern
// takes the rest.  Takes O(length(text) * length(pattern)) steps.
bool WildMatch(const char* text, const char* pattern);

// destination := source in upper case (the ANSI code page).  destination
// holds at least strlen(source) + 1 bytes and may be source itself.
void UpperCaseCopy(const char* source, char* destination);

}  // namespace arj
