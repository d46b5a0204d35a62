// How the listings show the fields of an entry: its name, stamp,
// attributes, ratio and host.
#pragma once

#include <cstdint>
#include <string>

#include "arjengine.h"

namespace arjx {

// "2027-01-02 05:53:30" (the DOS stamp's local time); with isoForm
// "2027-01-02T05:53:30".
std::string FormatStamp(uint32_t stamp, bool isoForm = false);
// The stored name for the screen, '/' between folders on Linux; folders
// keep their final separator.
std::string NameOf(const ArcFileItem& item);
// The engine lists folders with a final backslash, also those whose
// attributes lack the folder bit.
bool IsFolder(const ArcFileItem& item);
// D folder, R read-only, H hidden, S system, A archive; '-' where unset.
std::string FormatAttributes(const ArcFileItem& item);
// Packed size as a percentage of the original, as the engine's totals
// give it; "-" for an empty entry.
std::string FormatRatio(uint64_t packed, uint64_t original);
// The system the entry was archived on ("MS-DOS", "UNIX", ...).  The
// engine's list gives a folder's header byte and a file's host code of the
// archive summary, which number the systems differently.
std::string HostName(const ArcFileItem& item);

}  // namespace arjx
