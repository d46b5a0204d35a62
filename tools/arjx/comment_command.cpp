// arjx c: sets or removes the archive comment, or the comments of the
// entries the masks select.
#include <cstdio>
#include <string>

#include "commands.h"
#include "interrupt.h"
#include "paths.h"
#include "session.h"
#include "text_encoding.h"
#include "wildcards.h"

namespace arjx {

namespace {

// More than any comment the engine takes, even as UTF-8: a longer file is
// refused without being read whole.
const size_t kMaxCommentFile = 16384;

// Reads the comment file; false with the message printed when it cannot be read.
bool ReadCommentFile(const std::string& path, std::string* text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        const std::string reason = WhyCannotRead(path);
        PrintError(nullptr, path, "the comment file cannot be read" + (reason.empty() ? "" : ": " + reason));
        return false;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text->size() <= kMaxCommentFile)
        text->append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        PrintError(nullptr, path, "the comment file cannot be read");
        return false;
    }
    return true;
}

}  // namespace

int SetComment(const EngineApi& api, const CommandLine& line) {
    std::string text;
    if (line.commentSource == CommentSource::File && !ReadCommentFile(line.commentArgument, &text))
        return kExitArchiveError;
    if (line.commentSource == CommentSource::Text) text = line.commentArgument;
    if (text.size() > kMaxCommentFile) return ReportStatus(nullptr, line.archive, StatusCommentTooLong);
    std::string converted = CommentFromUser(text);
    const bool removing = converted.empty();  // -z-, or an empty text

    Session session(api);
    if (!session.Attach(line.archive)) return kExitArchiveError;

    ArcComment comment{};
    comment.Text = converted.data();
    comment.Length = static_cast<int32_t>(converted.size());

    int selected = 0;
    // The rewrite cannot be stopped once begun: an interrupt before it
    // leaves the archive as it was; one during it comes too late.
    if (line.operands.empty()) {
        if (Interrupted()) return ReportStatus(nullptr, line.archive, StatusCancelled);
        api.SetMainCommentArc(&comment);
    } else {
        MaskList masks(api);
        if (!SelectSomeByMasks(api, line.operands, line.archive, &masks)) return kExitArchiveError;
        selected = CountSelected(api, masks, line.archive);
        if (selected < 0) return kExitArchiveError;
        if (selected == 0) {
            PrintError(nullptr, line.archive, "no entries match the masks given");
            return kExitArchiveError;
        }
        if (Interrupted()) return ReportStatus(nullptr, line.archive, StatusCancelled);
        api.SetFileCommentsArc(masks.Get(), &comment);
    }
    const uint32_t status = api.GetArchiveStatus();
    if (status != StatusOk) return ReportStatus(nullptr, line.archive, status, WhyArchiveCannotChange(line.archive));

    if (line.quiet) return kExitSuccess;
    if (line.operands.empty()) {
        std::printf("%s the archive comment of %s\n", removing ? "Removed" : "Set", line.archive.c_str());
    } else {
        std::printf("%s the comment%s of %d entr%s of %s\n", removing ? "Removed" : "Set", selected == 1 ? "" : "s",
                    selected, selected == 1 ? "y" : "ies", line.archive.c_str());
    }
    return kExitSuccess;
}

}  // namespace arjx
