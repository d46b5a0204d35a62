// Lists an arbitrary file as an archive: attach, list with a few masks, ask
// for the summary and the comment.  Whatever the bytes, the outcome must be
// a status, never an access outside a buffer, a loop or a leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "arjengine.h"

namespace {

std::string ArchivePath() {
    static const std::string path = "/tmp/arj-list-fuzz-" + std::to_string(getpid()) + ".arj";
    return path;
}

std::string EngineForm(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(ArchivePath().c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const std::string path = EngineForm(ArchivePath());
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
