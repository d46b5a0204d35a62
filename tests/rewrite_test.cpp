// The rewrite framework: temporary names and their exclusive creation, the
// name comparisons, and the swap that ends every rewrite.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "core/engine_state.h"
#include "format/archive_session.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "rewrite/name_list.h"
#include "rewrite/replace_archive.h"
#include "rewrite/temp_files.h"
#include "rewrite_harness.h"

using arj::Engine;
using arj::FaultSite;
using rwtest::Bytes;
using rwtest::File;

namespace {

// Accepts one to eight decimal digits followed by ".$TQ" and nothing else. The first non-digit
// must be the dot itself, so "1234.$TQ" passes (dot at 4, size 8), while "12a.$TQ" fails because
// the first non-digit is at 2 and the dot at 3.
bool IsTempName(const std::string& name) {
    const size_t dot = name.find(".$TQ");
    if (dot == std::string::npos || dot == 0 || dot > 8 || dot + 4 != name.size()) return false;
    return name.find_first_not_of("0123456789") == dot;
}

TEST(TempNames, LieInTheArchiveDirectory) {
    const struct { const char* archive; const char* directory; } cases[] = {
        {"C:\\arc\\x.arj", "C:\\arc\\"},
        {"x.arj", ""},
        {"C:x.arj", "C:"},
        {"sub\\deeper\\x.arj", "sub\\deeper\\"},
    };
    for (const auto& c : cases) {
        char out[arj::PathBufferSize];
        ASSERT_EQ(arj::MakeTempName(c.archive, out), 1) << c.archive;
        const std::string name = out;
        // Asserted rather than expected, because the substr below throws if the name is shorter
        // than the directory. For "x.arj" the prefix is empty and the whole result must be a
        // temporary name.
        ASSERT_EQ(name.compare(0, std::strlen(c.directory), c.directory), 0) << name;
        EXPECT_TRUE(IsTempName(name.substr(std::strlen(c.directory)))) << name;
    }
}

TEST(TempNames, SuccessiveDrawsDifferAndLongDirectoriesGetFewerDigits) {
    char first[arj::PathBufferSize], second[arj::PathBufferSize];
    ASSERT_EQ(arj::MakeTempName("C:\\arc\\x.arj", first), 1);
    ASSERT_EQ(arj::MakeTempName("C:\\arc\\x.arj", second), 1);
    // No file is created between the two calls, so the names must differ through the draw alone
    // and not because the first was found taken.
    EXPECT_STRNE(first, second);

    // 259 characters is the longest path; the name must fit it.
    for (size_t directory : {240u, 250u, 254u, 255u, 259u}) {
        // The prefix is exactly `directory` characters long, separator included: for 240 that is 2
        // for the drive, 237 letters and 1 backslash. The archive path itself may therefore be
        // longer than a path is allowed to be.
        const std::string archive = "C:" + std::string(directory - 3, 'd') + "\\x.arj";
        char out[arj::PathBufferSize];
        const int made = arj::MakeTempName(archive.c_str(), out);
        // Five characters are the least a name needs: one digit and the four of ".$TQ". A
        // directory of 254 just fits (254 + 5 = 259), one of 255 does not. At 250 there is room
        // for nine characters, so at most five digits.
        if (directory + 5 <= arj::MaxPathLength) {
            ASSERT_EQ(made, 1) << directory;
            EXPECT_LE(std::strlen(out), arj::MaxPathLength);
            EXPECT_TRUE(IsTempName(std::string(out).substr(directory))) << out;
        } else {
            // Failure is reported as 0 with an empty buffer, so a caller never sees a cut-off path
            // that could name some other file.
            EXPECT_EQ(made, 0) << directory;
            EXPECT_STREQ(out, "");
        }
    }
}

class TempFiles : public rwtest::RewriteTest {};

TEST_F(TempFiles, CreateNewFileNeverOpensWhatIsThere) {
    const std::string existing = dir.NativeFile("existing.$TQ");
    ASSERT_TRUE(arjtest::WriteWholeFile(existing, rwtest::BytesOf("keep")));
    EXPECT_EQ(arj::CreateNewFile(arjtest::EnginePath(existing).c_str()), arj::InvalidHandle);
    // The refused handle alone would not show a create that emptied the file before failing, so
    // the content is checked too.
    EXPECT_EQ(rwtest::Text(arjtest::ReadWholeFile(existing)), "keep");
#ifndef _WIN32
    // Links are never followed, whether their target exists or not.
    const std::string victim = dir.NativeFile("victim");
    ASSERT_TRUE(arjtest::WriteWholeFile(victim, rwtest::BytesOf("victim")));
    ASSERT_EQ(symlink(victim.c_str(), dir.NativeFile("link.$TQ").c_str()), 0);
    ASSERT_EQ(symlink(dir.NativeFile("nowhere").c_str(), dir.NativeFile("dangling.$TQ").c_str()), 0);
    EXPECT_EQ(arj::CreateNewFile(dir.EngineFile("link.$TQ").c_str()), arj::InvalidHandle);
    EXPECT_EQ(arj::CreateNewFile(dir.EngineFile("dangling.$TQ").c_str()), arj::InvalidHandle);
    EXPECT_EQ(rwtest::Text(arjtest::ReadWholeFile(victim)), "victim");
    // Creating through the dangling link would have brought its target into being.
    EXPECT_FALSE(arjtest::FileExists(dir.NativeFile("nowhere")));
#endif
    const arj::FileHandle made = arj::CreateNewFile(dir.EngineFile("new.$TQ").c_str());
    ASSERT_NE(made, arj::InvalidHandle);
    EXPECT_EQ(arj::WriteBytes("abc", 3, made), 3);
    // Shared for reading only, as every file the engine writes.
    EXPECT_EQ(arj::OpenFile(dir.EngineFile("new.$TQ").c_str(), "wb"), arj::InvalidHandle);
    EXPECT_EQ(arj::FlushFile(made), 1);
    EXPECT_EQ(arj::CloseFile(made), 1);
    EXPECT_EQ(rwtest::Text(arjtest::ReadWholeFile(dir.NativeFile("new.$TQ"))), "abc");
}

TEST_F(TempFiles, ATakenNameMakesTheRewriteDrawAnother) {
    Attach(arjtest::MakeArchive({File("a.txt", "a")}));
    char planned[arj::PathBufferSize];
    // The same seed is set again before CreateTempArchive, which makes its first draw the name
    // planned here. Without the second seeding the collision would not occur and the retry would
    // go untested.
    arj::SeedTempNameDraws(12345);
    ASSERT_EQ(arj::MakeTempName(Engine.ArchivePath, planned), 1);
    const std::string plannedName = std::string(planned).substr(std::string(planned).rfind('\\') + 1);
#ifndef _WIN32
    // A dangling link is no file to the name check: only the exclusive
    // create finds it taken.
    const std::string target = dir.NativeFile("target");
    ASSERT_EQ(symlink(target.c_str(), dir.NativeFile(plannedName).c_str()), 0);
#else
    ASSERT_TRUE(arjtest::WriteWholeFile(dir.NativeFile(plannedName), rwtest::BytesOf("taken")));
#endif
    arj::SeedTempNameDraws(12345);
    char made[arj::PathBufferSize];
    arj::FileHandle output = arj::CreateTempArchive(Engine.ArchivePath, made);
    ASSERT_NE(output, arj::InvalidHandle);
    EXPECT_STRNE(made, planned);
    arj::ArchiveFile archive = arj::AttachedArchive();
    // Abandoning closes the output, resets the caller's handle and deletes the file named by
    // `made`. The name that was already taken must survive this.
    arj::AbandonRewrite(archive, output, made);
    EXPECT_EQ(output, arj::InvalidHandle);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{plannedName});
#ifndef _WIN32
    EXPECT_FALSE(arjtest::FileExists(target));
#endif
}

TEST_F(TempFiles, ACreateThatCannotSucceedIsStatusFive) {
    Attach(arjtest::MakeArchive({File("a.txt", "a")}));
    // A directory that does not exist: no name can be created there.
    char made[arj::PathBufferSize];
    EXPECT_EQ(arj::CreateTempArchive(dir.EngineFile("missing\\x.arj").c_str(), made), arj::InvalidHandle);
    EXPECT_EQ(GetArchiveStatus(), 5u);
    EXPECT_STREQ(made, "");
}

// Ties a name list to a scope. The assertion in Add leaves only Add when it fails, so the calling
// test carries on and its later lookups fail as well.
struct NameSet {
    NameSet() { arj::InitNameList(&list); }
    ~NameSet() { arj::ReleaseNameList(&list); }
    void Add(const std::string& name) { ASSERT_EQ(arj::AppendName(&list, name.c_str()), 1) << name; }
    bool Has(const std::string& name) const { return arj::NameInList(name.c_str(), &list) == 1; }
    arj::NameList list;
};

TEST(Names, ComparedUpperCasedAndNormalisedByteForByte) {
    NameSet set;
    set.Add("docs\\Readme.txt");
    set.Add("a.");
    // The server and share are dropped like a drive prefix, which is why "x\\Y.C" finds this entry
    // below.
    set.Add("\\\\srv\\share\\x\\y.c");
    set.Add("caf\xE9.txt");
    set.Add("*.*");
    EXPECT_TRUE(set.Has("DOCS\\README.TXT"));
    EXPECT_TRUE(set.Has("\\docs\\readme.txt"));
    EXPECT_TRUE(set.Has("C:\\docs\\readme.txt"));
    EXPECT_FALSE(set.Has("docs/readme.txt"));  // separators are not converted here
    // The whole stored path has to match; the last component alone is not enough.
    EXPECT_FALSE(set.Has("readme.txt"));
    EXPECT_TRUE(set.Has("A."));                 // a final dot is part of the name
    EXPECT_FALSE(set.Has("a"));
    EXPECT_TRUE(set.Has("x\\Y.C"));
    EXPECT_TRUE(set.Has("CAF\xC9.TXT"));        // upper case in the ANSI code page
    EXPECT_FALSE(set.Has("a.txt"));             // "*.*" is a name like any other here
    EXPECT_TRUE(set.Has("*.*"));

    arj::NameList empty;
    arj::InitNameList(&empty);
    EXPECT_EQ(arj::NameInList("a.txt", &empty), 0);
}

TEST(Names, LongNamesAndManyNamesAreHeldWhole) {
    NameSet set;
    const std::string longName = std::string(280, 'n') + "\\" + std::string(300, 'x') + ".txt";
    set.Add(longName);
    EXPECT_TRUE(set.Has(longName));
    std::string other = longName;
    // The name has 585 characters: 280, a backslash, 300 and the extension. Index 500 falls within
    // the run of 'x', so a list that kept or compared only the beginning would wrongly report a
    // match.
    other[500] = 'y';  // differs only far behind the first 256 characters
    EXPECT_FALSE(set.Has(other));
    std::string upper = longName;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(set.Has(upper));

    for (int i = 0; i < 1000; ++i) set.Add("dir\\file" + std::to_string(i) + ".dat");
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(set.Has("DIR\\FILE" + std::to_string(i) + ".DAT")) << i;
    EXPECT_FALSE(set.Has("dir\\file1000.dat"));
}

TEST(Names, ListEntryNamesKeepsEveryEntryAndStopsWhenMemoryRunsOut) {
    ArcFileItem items[3];
    // Zeroing also leaves the last item's Next null, which ends the chain linked below.
    std::memset(items, 0, sizeof items);
    const std::string longDir(255, 'd');
    arj::CopyString(items[0].Name, (longDir + "\\").c_str(), sizeof items[0].Name);  // 256 characters
    arj::CopyString(items[1].Name, "a.txt", sizeof items[1].Name);
    arj::CopyString(items[2].Name, "b.txt", sizeof items[2].Name);
    items[0].Next = &items[1];
    items[1].Next = &items[2];
    ArcFileList entries = {3, &items[0], &items[2]};

    NameSet set;
    arj::ListEntryNames(&entries, &set.list);
    EXPECT_EQ(set.list.Count, 3u);
    EXPECT_TRUE(set.Has(longDir + "\\"));
    EXPECT_TRUE(set.Has("B.TXT"));

    NameSet partial;
    // Cleared so that the 8 expected below can only come from this call.
    SetArchiveStatus(0);
    // With the third allocation failing, the long name is already stored and "a.txt" is not, hence
    // a count of 1: names appended before the failure stay in the list.
    arj::fault::FailAt(FaultSite::Alloc, 3);  // the buckets, the long name, then a.txt
    arj::ListEntryNames(&entries, &partial.list);
    arj::fault::Reset();
    EXPECT_EQ(GetArchiveStatus(), 8u);
    EXPECT_EQ(partial.list.Count, 1u);
    SetArchiveStatus(0);
}

class Replace : public rwtest::RewriteTest {
protected:
    // A finished temporary file beside the attached archive holding
    // `bytes`, still open as the output.
    std::string Prepare(const Bytes& bytes) {
        // Taken anew on each call, so the archive must be attached before Prepare runs.
        archive = arj::AttachedArchive();
        char temp[arj::PathBufferSize];
        output = arj::CreateTempArchive(archive.Path, temp);
        // EXPECT is used here because the ASSERT macros return without a value, which a function
        // returning a string cannot do.
        EXPECT_NE(output, arj::InvalidHandle);
        EXPECT_EQ(arj::WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()), output),
                  static_cast<int32_t>(bytes.size()));
        return temp;
    }
    arj::ArchiveFile archive;
    // ReplaceArchive sets this to InvalidHandle on success and on the failures tested below, so
    // the tests never close it themselves.
    arj::FileHandle output = arj::InvalidHandle;
};

TEST_F(Replace, SwapsInTheNewFile) {
    const Bytes old = arjtest::MakeArchive({File("a.txt", "old")});
    const Bytes fresh = arjtest::MakeArchive({File("a.txt", "new")});
    Attach(old);
    const std::string temp = Prepare(fresh);
    EXPECT_EQ(arj::ReplaceArchive(archive, output, temp.c_str()), arj::ReplaceOutcome::Replaced);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(Archive(), fresh);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(output, arj::InvalidHandle);
}

TEST_F(Replace, EveryFailureLeavesTheOldArchiveUnderItsName) {
    const Bytes old = arjtest::MakeArchive({File("a.txt", "old")});
    const Bytes fresh = arjtest::MakeArchive({File("a.txt", "new")});
    const struct { FaultSite site; int64_t nth; arj::ReplaceOutcome outcome; } cases[] = {
        {FaultSite::Flush, 1, arj::ReplaceOutcome::Untouched},
        {FaultSite::Close, 1, arj::ReplaceOutcome::Untouched},
        {FaultSite::Rename, 1, arj::ReplaceOutcome::Untouched},   // the new file over the archive
    };
    for (const auto& c : cases) {
        // Site and call number share one figure in the trace: a site valued 3 failing at call 1
        // shows as 31.
        SCOPED_TRACE(static_cast<int>(c.site) * 10 + c.nth);
        Attach(old);
        const std::string temp = Prepare(fresh);
        // Armed only after Prepare, so that the calls made while building the temporary file do
        // not use up the failure and it strikes inside ReplaceArchive.
        arj::fault::FailAt(c.site, c.nth);
        EXPECT_EQ(arj::ReplaceArchive(archive, output, temp.c_str()), c.outcome);
        // Disarmed before the checks, which read files themselves.
        arj::fault::Reset();
        EXPECT_EQ(GetArchiveStatus(), 5u);
        EXPECT_EQ(Archive(), old);
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(output, arj::InvalidHandle);
        // Ends the session before the next round writes the archive afresh under the same name.
        DoneArcFile();
    }
}

}  // namespace
