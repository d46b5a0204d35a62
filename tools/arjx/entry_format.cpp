/*
 * Turns the raw fields of an entry into the text the listings print; the functions keep no state,
 * and the folder test also steers how attributes and host are read.
 */
#include "entry_format.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "format/directory_rule.h"
#include "paths.h"
#include "text_encoding.h"

namespace arjx {

std::string FormatStamp(uint32_t stamp, bool isoForm) {
    // The high half is the date, the low half the time, with seconds stored halved: 0x5E222EAF
    // splits into 0x5E22 (2027-01-02) and 0x2EAF (05:53:30, from a stored 15).
    const unsigned date = stamp >> 16, time = stamp & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u%c%02u:%02u:%02u", 1980 + (date >> 9), (date >> 5) & 15,
                  date & 31, isoForm ? 'T' : ' ', time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

std::string NameOf(const ArcFileItem& item) {
    // strnlen stops at the field's end, so a name that fills it without a terminating zero is not
    // read past.
    return NameForDisplay(ToNativeForm(std::string(item.Name, strnlen(item.Name, sizeof item.Name))));
}

bool IsFolder(const ArcFileItem& item) { return arj::IsDirectoryEntry(&item); }

std::string FormatAttributes(const ArcFileItem& item) {
    const uint32_t attributes = item.Attributes;
    std::string text = "-----";
    if (IsFolder(item)) text[0] = 'D';
    if (attributes & 0x01) text[1] = 'R';
    if (attributes & 0x02) text[2] = 'H';
    if (attributes & 0x04) text[3] = 'S';
    if (attributes & 0x20) text[4] = 'A';
    return text;
}

std::string FormatRatio(uint64_t packed, uint64_t original) {
    if (original == 0) return "-";
    char text[16];
    // Multiplying before dividing keeps the percentage, cut to a whole number: 1 of 3 gives "33%",
    // and 150 of 100 gives "150%".
    std::snprintf(text, sizeof text, "%" PRIu64 "%%", packed * 100 / original);
    return text;
}

std::string HostName(const ArcFileItem& item) {
    // The ARJ header's host byte.
    static const char* const kByHeader[] = {"MS-DOS", "PRIMOS",   "UNIX", "Amiga",  "Mac OS",     "OS/2",
                                            "Apple GS", "Atari ST", "NeXT", "VAX VMS", "Windows 95", "Windows"};
    // The same code differs by kind: 2 is UNIX for a folder but OS/2 for a file.
    if (IsFolder(item))
        return item.HostOs >= 0 && item.HostOs < 12 ? kByHeader[item.HostOs] : "other (" + std::to_string(item.HostOs) + ")";
    // The summary's host codes of files.
    switch (item.HostOs) {
        case 1: return "MS-DOS";
        case 2: return "OS/2";
        case 3: return "Windows 95";
        case 5: return "UNIX";
        case 6: return "Mac OS";
        case 8: return "Atari ST";
        case 9: return "VAX VMS";
        case 10: return "Amiga";
        default: return "other";
    }
}

}  // namespace arjx
