// Shared by the rewrite tests: archives in a fresh directory, mask lists and
// comments built from strings, and what the engine lists back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "arjengine.h"
#include "support/arj_builder.h"
#include "support/test_files.h"

namespace rwtest {

using arjtest::Bytes;
using arjtest::EntrySpec;

EntrySpec File(const std::string& name, const std::string& data, const std::string& comment = "");
// A directory entry (file type 3, attribute 0x10), stored under name.
EntrySpec Directory(const std::string& name);
std::string Text(const Bytes& bytes);
Bytes BytesOf(const std::string& text);
// The main header of MakeArchive, with an archive comment.
Bytes MainHeader(const std::string& comment = "");
// An archive from parts: main header, entries (header and data), end marker.
Bytes ArchiveOf(const Bytes& mainHeader, const std::vector<EntrySpec>& entries);

// A mask list that releases itself.
class Masks {
public:
    Masks(std::initializer_list<std::string> masks = {});
    ~Masks();
    Masks(const Masks&) = delete;
    Masks& operator=(const Masks&) = delete;
    const FileMaskList* get() const { return &list_; }

private:
    FileMaskList list_;
};

// A comment record pointing into text (which must outlive it).
ArcComment CommentOf(const std::string& text);
ArcComment CommentOf(std::string&&) = delete;  // the text would not outlive the record
ArcComment CommentOf(const char* text);        // a zero-terminated text, without its zero
ArcComment CommentOf(const char* text, int32_t length);

struct Listed {
    std::string Name;
    std::string Comment;
};
// Every entry of the attached archive, comments loaded.
std::vector<Listed> ListEntries();
std::vector<std::string> ListNames();
// The archive comment as GetMainCommentArc hands it out.
std::string HeldComment();

// Records what the deletion's callbacks receive.
struct CallbackLog {
    std::vector<std::pair<int64_t, int32_t>> Signals;
    std::vector<std::string> Names;   // source names (checked equal to the destination)
    int Progress = 0;
    int CancelAt = 0;                 // 1-based progress call that answers 0
};
void RegisterCallbacks(CallbackLog* log);

class RewriteTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Writes the archive and attaches the engine to it.
    void Attach(const Bytes& bytes, const std::string& name = "test.arj");
    Bytes Archive() const { return arjtest::ReadWholeFile(dir.NativeFile(name_)); }
    // Files in the directory besides the archive (temporary files left behind).
    std::vector<std::string> Leftovers() const;

    arjtest::TempDir dir;

private:
    std::string name_ = "test.arj";
};

}  // namespace rwtest
