// What both backends of the output folder share: the mark of an unfinished
// file, and the folder's recorded path.
#include "platform/output_folder.h"

#include <cstring>

#include "platform/crc32.h"
#include "platform/paths.h"

namespace arj {

UnfinishedMarkTime UnfinishedMarkOf(const char* name) {
    // 1980-01-01 00:00:01 UTC: an odd second, which no DOS stamp has, before
    // any time a UNIX-host entry gives in practice; the fraction ties the
    // mark to the name the file was made under.
    constexpr int64_t MarkSecond = 315532801;
    const uint32_t hash = Crc32Of(name, std::strlen(name));
    return {MarkSecond, 1 + hash % 9999999u};
}

void RecordFolderPath(OutputFolder* folder, const char* path, size_t length) {
    CopyString(folder->Path, path, sizeof folder->Path);
    if (length > 0 && path[length - 1] != '\\' && length + 1 < sizeof folder->Path) {
        folder->Path[length] = '\\';
        folder->Path[length + 1] = 0;
    }
}

}  // namespace arj
