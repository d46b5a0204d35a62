// Text between the engine and the user.  The engine hands names and comments
// over in the ANSI code page (Windows-1252 on Linux unless --code-page selects
// another pair); a Linux terminal speaks UTF-8.  On Windows the engine's ANSI
// page may differ from the system's, whose strings arjx takes and prints:
// then the text goes between the two through UTF-16.  Control characters from an archive never reach the terminal as
// they are: a name could otherwise carry escape sequences.
#pragma once

#include <cstdint>
#include <string>

namespace arjx {

// The DOS code pages --code-page takes, for messages.
extern const char kKnownOemPages[];
// The Windows code page the engine pairs with a DOS code page: false for one
// it pairs with none.
bool AnsiPageOfOemPage(int32_t oemPage, int32_t* ansiPage);
// Takes the engine's ANSI page (0: its default) for every function below.
// False, with nothing changed, for a page it does not know.
bool UseEngineAnsiPage(int32_t ansiPage);

// A stored name for the screen: control characters become '?'; on Linux the
// text is converted from Windows-1252 to UTF-8.
std::string NameForDisplay(const std::string& ansi);
// A path of this system (given on the command line or found on disk) for
// the screen: control characters become '?', and on Linux so does every
// byte that is not part of valid UTF-8.
std::string PathForDisplay(const std::string& native);
// A comment for the screen: as NameForDisplay, but line ends and tabs stay
// (a CR LF pair becomes one line end).
std::string CommentForDisplay(const std::string& ansi);
// A comment typed by the user or read from a file, for the engine: on Linux,
// UTF-8 text is converted to Windows-1252 (characters it lacks become '?');
// anything else goes as it is.
std::string CommentFromUser(const std::string& text);
// A path of this system in the engine's code page: on Linux, UTF-8 is
// converted to Windows-1252 (the engine converts it back at the system
// call); a character it lacks, or a byte that is not UTF-8, becomes '?',
// which the engine refuses in paths, so such a file is reported missing
// instead of being read under another name.  Unchanged on Windows.
std::string PathToAnsi(const std::string& native);
// The inverse for paths the engine hands back (output paths): on Linux,
// Windows-1252 to UTF-8, the undefined bytes as the C1 controls of the same
// value, as the engine converts them at the system call.  Unchanged on
// Windows.
std::string PathFromAnsi(const std::string& ansi);
// Text from the engine (a name or comment in its ANSI code page) as UTF-8,
// every character kept (control characters too), for output that is
// UTF-8 by definition, such as JSON.
std::string EngineTextToUtf8(const std::string& ansi);
// Why the archive cannot take a name found on disk or given on the command
// line: on Linux, bytes that are not UTF-8, a character Windows-1252 lacks,
// a '?' or '*' (the engine's wildcards, which it refuses in paths) or a
// backslash (the archive's folder separator); on Windows a '?', which the
// system puts where the ANSI code page lacks a character.  Empty when the
// name can be stored.
std::string NameProblem(const std::string& native);

}  // namespace arjx
