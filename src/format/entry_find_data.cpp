/*
 * Fills a find-data record from a listed entry, starting from zeros so that fields without a
 * source stay 0.
 */
#include "format/entry_find_data.h"

#include <cstring>

#include "platform/file_time.h"
#include "platform/paths.h"

namespace arj {

void DescribeEntry(const ArcFileItem* entry, FindDataRecord* record) {
    std::memset(record, 0, sizeof *record);
    record->FileAttributes = entry->Attributes;
    FindDataTime time = {0, 0};
    DosStampToFileTime(entry->DosStamp, &time);
    // The entry has a single stamp, so all three times share it.
    record->CreationTime = time;
    record->LastAccessTime = time;
    record->LastWriteTime = time;
    record->FileSizeLow = static_cast<uint32_t>(entry->OriginalSize);
    CopyString(record->FileName, entry->Name, sizeof record->FileName);
}

}  // namespace arj
