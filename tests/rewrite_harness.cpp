/*
 * Builds small archives in memory, puts them on disk for the engine to work on, and reads back
 * what the engine then sees. Headers and data are joined into one byte string, which Attach writes
 * to the test's directory and opens. The listing helpers go through the engine's global state, so
 * they need an attached archive. That state is shared by all tests, which is why TearDown clears
 * it.
 */
#include "rewrite_harness.h"

#include <cstdlib>
#include <cstring>

#include "core/engine_state.h"
#include "platform/fault_injection.h"

namespace rwtest {

EntrySpec File(const std::string& name, const std::string& data, const std::string& comment) {
    EntrySpec entry;
    entry.Name = name;
    entry.Comment = comment;
    entry.Data.assign(data.begin(), data.end());
    return entry;
}

EntrySpec Directory(const std::string& name) {
    EntrySpec entry;
    entry.Name = name;
    entry.FileType = 3;
    entry.AccessMode = 0x10;
    return entry;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes MainHeader(const std::string& comment) { return arjtest::MakeMainHeader("test.arj", comment); }

Bytes ArchiveOf(const Bytes& mainHeader, const std::vector<EntrySpec>& entries) {
    Bytes archive = mainHeader;
    for (const EntrySpec& entry : entries) {
        arjtest::Append(archive, arjtest::MakeHeader(entry));
        arjtest::Append(archive, entry.Data);
    }
    // The header id with a header size of zero ends the archive.
    arjtest::Append(archive, Bytes{0x60, 0xEA, 0, 0});
    return archive;
}

// Without arguments the list stays empty, which the engine's operations take as every entry.
Masks::Masks(std::initializer_list<std::string> masks) {
    InitFileMaskList(&list_);
    for (const std::string& mask : masks) EXPECT_EQ(AppendFileMask(mask.c_str(), &list_), 1) << mask;
}

Masks::~Masks() { DoneFileMaskList(&list_); }

ArcComment CommentOf(const char* text, int32_t length) {
    ArcComment comment;
    std::memset(&comment, 0, sizeof comment);
    // The record's pointer is not const, hence the cast. The memory stays the caller's.
    comment.Text = const_cast<char*>(text);
    comment.Length = length;
    return comment;
}

ArcComment CommentOf(const char* text) { return CommentOf(text, static_cast<int32_t>(std::strlen(text))); }

ArcComment CommentOf(const std::string& text) {
    return CommentOf(text.data(), static_cast<int32_t>(text.size()));
}

std::vector<Listed> ListEntries() {
    // Without this the items would carry no comments. It stays set after the call.
    arj::Engine.ReadComments = 1;
    const uint32_t status = GetArchiveStatus();
    const int32_t infoValid = arj::Engine.InfoValid;
    const ArchiveInfo info = arj::Engine.Info;
    ArcFileList list;
    InitArcFileList(&list);
    FileMaskList all = {nullptr, nullptr};
    BuildArcFileList(&list, &all);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    std::vector<Listed> entries;
    for (const ArcFileItem* item = list.Head; item != nullptr; item = item->Next)
        entries.push_back({item->Name, item->Comment ? std::string(item->Comment, item->CommentLength) : ""});
    DoneArcFileList(&list);
    // Listing is only a look: the summary state stays as the test left it.
    SetArchiveStatus(status);
    arj::Engine.InfoValid = infoValid;
    arj::Engine.Info = info;
    return entries;
}

std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    for (const Listed& entry : ListEntries()) names.push_back(entry.Name);
    return names;
}

std::string HeldComment() {
    ArcComment comment;
    std::memset(&comment, 0, sizeof comment);
    GetMainCommentArc(&comment);
    // The text is counted, so it is copied by length. The engine's copy belongs to the caller and
    // is freed here.
    std::string text = comment.Text ? std::string(comment.Text, comment.Length) : "";
    std::free(comment.Text);
    return text;
}

namespace {

void ARJCALLBACK OnSignal(void* user, int64_t total, int32_t code) {
    // The signal function outlives InitArcFile, which clears its user pointer.
    if (user != nullptr) static_cast<CallbackLog*>(user)->Signals.push_back({total, code});
}

void ARJCALLBACK OnFileName(void* user, const char* source, const char* destination) {
    EXPECT_STREQ(source, destination);
    static_cast<CallbackLog*>(user)->Names.push_back(source);
}

int32_t ARJCALLBACK OnProgress(void* user, int32_t percent, int32_t bytes) {
    CallbackLog* log = static_cast<CallbackLog*>(user);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(bytes, 1);
    // Counting comes before comparing: with CancelAt 2 the second call answers 0, and with
    // CancelAt 0 no call does, as the count starts at 1.
    return ++log->Progress == log->CancelAt ? 0 : 1;
}

}  // namespace

void RegisterCallbacks(CallbackLog* log) {
    SetSetSignalProc(log, OnSignal);
    SetSetFileNameProc(log, OnFileName);
    SetSetProgressProc(log, OnProgress);
}

void RewriteTest::TearDown() {
    // Faults are disarmed first so that the clean-up itself cannot fail. The signal function goes
    // before DoneArcFile because a log local to the test body no longer exists by now.
    arj::fault::Reset();
    SetSetSignalProc(nullptr, nullptr);
    DoneArcFile();
}

void RewriteTest::Attach(const Bytes& bytes, const std::string& name) {
    // Archive and Leftovers go by this name, so it is set even if a step below fails.
    name_ = name;
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile(name), bytes));
    InitArcFile(dir.EngineFile(name).c_str());
    ASSERT_EQ(GetArchiveStatus(), 0u);
}

std::vector<std::string> RewriteTest::Leftovers() const {
    std::vector<std::string> names;
    for (const std::string& entry : dir.List())
        if (entry != name_) names.push_back(entry);
    return names;
}

}  // namespace rwtest
