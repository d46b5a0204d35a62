// Whether two paths name one file on Windows: the volume serial number and
// the file index of what each names (links followed), whatever the
// spelling.  The engine's IsSameFile and the sibling library's volume writer
// both ask this, each with its paths in UTF-16 from its own code page.
#pragma once

namespace arj {

// False when either cannot be opened to be looked at.
bool SameFileIdentity(const wchar_t* first, const wchar_t* second);

}  // namespace arj
