// Matching entry names against masks.  Every buffer here holds 255
// characters and the zero; a name or a mask directory that would not fit is
// never selected rather than compared cut.
#include "select/wildcard.h"

#include <cstring>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "select/mask_list.h"

namespace arj {

namespace {

// Length of text when it is at most limit characters, else limit + 1; never
// reads further than that.
size_t BoundedLength(const char* text, size_t limit) {
    size_t length = 0;
    while (length <= limit && text[length] != 0) ++length;
    return length;
}

// Upper-case copy of a mask field of fieldSize bytes into a MatchBufferSize
// buffer; the field need not be terminated within its size.
void UpperCaseField(const char* field, size_t fieldSize, char* destination) {
    CopyString(destination, field, fieldSize < MatchBufferSize ? fieldSize : MatchBufferSize);
    UpperCaseCopy(destination, destination);
}

}  // namespace

void UpperCaseCopy(const char* source, char* destination) { UpperCaseAnsi(source, destination); }

// The rule, read as a pattern of tokens: a star followed by one character
// (a literal, a literal star, or '?') is "any run, then that character"; a
// star at the end is "any rest"; every other character is one literal or
// '?'.  That is the ordinary glob in which a star takes any run, and the
// usual two-pointer walk decides it: advance while single characters match;
// on a mismatch, go back to the most recent star and let it take one more
// character.  Retrying only the most recent star loses no match: once the
// pattern up to that star has matched at its earliest point, any other way
// of placing the earlier stars only starts this star's run later, and the
// star can take that longer run itself.  Each restart moves the star on by
// one text character and is followed by at most one pass over the rest of
// the pattern, so the work is bounded by the product of the lengths.
bool WildMatch(const char* text, const char* pattern) {
    size_t t = 0;
    size_t p = 0;
    bool haveStar = false;
    size_t starText = 0;     // text position where the star's character was last tried
    size_t starPattern = 0;  // position of the character after that star
    bool literal = false;    // pattern[p] follows a star: a star there is literal

    for (;;) {
        char pc = pattern[p];
        if (pc == '*' && !literal) {
            if (pattern[p + 1] == 0) return true;
            haveStar = true;
            starText = t;
            starPattern = p + 1;
            p = starPattern;
            literal = true;
            continue;
        }
        literal = false;
        if (pc == 0) {
            if (text[t] == 0) return true;
        } else if (text[t] != 0 && (pc == '?' || pc == text[t])) {
            ++t;
            ++p;
            continue;
        }
        // Mismatch: the last star takes one more character, if there is one.
        if (!haveStar || text[starText] == 0) return false;
        ++starText;
        t = starText;
        p = starPattern;
        literal = true;
    }
}

void SplitMatchedName(const char* upperName, MatchedName* name) {
    SplitPath(upperName, &name->Parts);
    size_t driveLength = std::strlen(name->Parts.Drive);
    std::memcpy(name->Dir, name->Parts.Drive, driveLength);
    std::memcpy(name->Dir + driveLength, name->Parts.Dir, std::strlen(name->Parts.Dir) + 1);
    name->Ext = name->Parts.Ext[0] == '.' ? name->Parts.Ext + 1 : "";
}

bool UpperMaskParts(const MaskNode* node, char* dir, char* name, char* ext) {
    size_t maskDirLength = BoundedLength(node->MaskDir, MaxMatchedNameLength);
    if (maskDirLength > MaxMatchedNameLength) return false;  // longer than any directory here
    UpperCaseField(node->MaskDir, maskDirLength + 1, dir);
    UpperCaseField(node->MaskName, sizeof(node->MaskName), name);
    UpperCaseField(node->MaskExt, sizeof(node->MaskExt), ext);
    return true;
}

bool MatchesMask(const char* upperName, const MaskNode* node) {
    if (BoundedLength(upperName, MaxMatchedNameLength) > MaxMatchedNameLength) return false;
    char maskDir[MatchBufferSize];
    char maskName[MatchBufferSize];
    char maskExt[MatchBufferSize];
    if (!UpperMaskParts(node, maskDir, maskName, maskExt)) return false;

    MatchedName text;
    SplitMatchedName(upperName, &text);
    if (!WildMatch(text.Ext, maskExt) || !WildMatch(text.Parts.Name, maskName)) return false;
    if (maskName[0] == '*') {
        // The mask's directory and everything below it: a plain prefix test.
        return maskDir[0] == 0 || std::strncmp(text.Dir, maskDir, std::strlen(maskDir)) == 0;
    }
    return std::strcmp(text.Dir, maskDir) == 0;
}

bool MatchesMaskList(const char* name, const FileMaskList* list) {
    if (list == nullptr || list->Head == nullptr) return true;
    size_t length = BoundedLength(name, MaxMatchedNameLength);
    if (length > MaxMatchedNameLength) return false;

    char upper[MatchBufferSize];
    std::memcpy(upper, name, length);
    upper[length] = 0;
    SlashesToBackslashes(upper);
    UpperCaseCopy(upper, upper);

    for (const MaskNode* node = list->Head; node != nullptr; node = node->Next) {
        if (MatchesMask(upper, node)) return true;
    }
    return false;
}

}  // namespace arj
