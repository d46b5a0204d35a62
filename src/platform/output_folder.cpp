// What both backends of the output folder share: the mark of an unfinished
// file.
#include "platform/output_folder.h"

#include <cstring>

#include "platform/crc32.h"

namespace arj {

UnfinishedMarkTime UnfinishedMarkOf(const char* name) {
    // 1980-01-01 00:00:01 UTC: an odd second, which no DOS stamp has, before
    // any time a UNIX-host entry gives in practice; the fraction ties the
    // mark to the name the file was made under.
    constexpr int64_t MarkSecond = 315532801;
    const uint32_t hash = Crc32Of(name, std::strlen(name));
    return {MarkSecond, 1 + hash % 9999999u};
}

}  // namespace arj
