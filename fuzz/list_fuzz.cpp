// Lists an arbitrary file as an archive: attach, list with a few masks, ask
// for the summary and the comment.  Whatever the bytes, the outcome must be
// a status, never an access outside a buffer, a loop or a leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arjengine.h"
#include "fuzz_archive_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzArchive("list", data, size);
    if (path.empty()) return 0;
    InitArcFile(path.c_str());
    ArchiveInfo info;
    GetExtraInfoArc(&info);

    FileMaskList masks;
    InitFileMaskList(&masks);
    AppendFileMask("*.*", &masks);
    AppendFileMask("docs\\*.txt", &masks);
    AppendFileMask("a?c", &masks);
    ArcFileList list;
    InitArcFileList(&list);
    BuildArcFileList(&list, &masks);
    GetExtraInfoArc(&info);
    DoneArcFileList(&list);
    DoneFileMaskList(&masks);

    ArcComment comment;
    GetMainCommentArc(&comment);
    std::free(comment.Text);
    DoneArcFile();
    return 0;
}
