// Wildcards as users of archivers type them: '*' takes any run of
// characters, '?' one, and "*.*" is every name, with an extension or
// without (so "*" and "*.*" both select every name, "*caf*" the names that
// hold "caf", and "a*.*" every name that begins with a).  The engine's own
// mask rule is the DOS one, where "*" takes only names without an
// extension; the tool selects with this rule and hands the engine the
// names it selected.
#pragma once

#include <string>
#include <vector>

#include "engine_api.h"

namespace arjx {

class MaskList;

// Whether text holds '*' or '?'.
bool HasWildcard(const std::string& text);

// Whether name (one name, no folders) matches pattern; ignoreCase compares
// ASCII letters without regard to case.
bool MatchesPattern(const std::string& name, const std::string& pattern, bool ignoreCase);

// Whether mask (a command-line mask: folders with '/' or '\', then a
// pattern) selects the stored name (engine form, '\' between folders, a
// folder without its final backslash), without regard to case.  A mask
// whose pattern begins with '*' selects in its folder and every folder
// below it; any other mask only in its folder.
bool MaskSelects(const std::string& mask, const std::string& storedName);

// The paths a path to add with wildcards names (native form, sorted), each
// of its parts with wildcards matched against the names in its folder (on
// Linux with regard to case, on Windows without); empty when none exists.
std::vector<std::string> ExpandPath(const std::string& nativePath);

// Fills masks with what the command-line masks select of the attached
// archive's entries (every chapter): each selected entry by its exact
// name.  Masks without wildcards go as they are, as does no mask at all
// ("*.*").  Leaves the chapter setting at the default.  False, with the
// message printed, when the archive cannot be listed or a mask is refused.
bool SelectByMasks(const EngineApi& api, const std::vector<std::string>& nativeMasks, const std::string& archive,
                   MaskList* masks);
// SelectByMasks for a command that works on the entries selected: false,
// with "no entries match the masks given" printed, also when the masks
// select none.
bool SelectSomeByMasks(const EngineApi& api, const std::vector<std::string>& nativeMasks, const std::string& archive,
                       MaskList* masks);

}  // namespace arjx
