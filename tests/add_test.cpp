// Adding through the exports: new archives, updates, directory entries, and
// what the engine writes coming back byte for byte through its own reader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "rewrite/add_pipeline.h"
#include "rewrite/compress_driver.h"
#include "sfx/sibling_library.h"
#include "support/arj_builder.h"
#include "support/test_data.h"
#include "support/test_files.h"

using arj::Engine;
using arjtest::Bytes;

namespace {

// The characters without a terminating zero: Text("AB") is 2 bytes long.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

using arjtest::RandomBytes;

class Adding : public ::testing::Test {
protected:
    void SetUp() override { DoneArcFile(); }
    void TearDown() override {
        // Disarmed first: a test that returned early through an ASSERT may have left a fault or a
        // read hook armed, and the clean-up below must not run into it.
        arj::fault::Reset();
        DoneArcFile();
        // The engine goes on using the option records it was last given. Zeroed ones keep a source
        // folder, MakeSelfExtracting or OverwriteAll set by one test from reaching the next.
        SetCompExtraFeatures(&Options(0, 0));
        DecompExtraFeatures clean;
        std::memset(&clean, 0, sizeof clean);
        SetDecompExtraFeatures(&clean);
    }

    // Returns one static record that is zeroed and filled again on each call, so a reference from
    // an earlier call shows the newest values. It is not const, so that a test can set one more
    // field before handing it to SetCompExtraFeatures.
    static CompExtraFeatures& Options(int32_t method, int32_t pathMode, const std::string& sourceBase = "") {
        static CompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        record.CompressionMethod = method;
        record.PathMode = pathMode;
        arj::CopyString(record.SourceBaseDir, sourceBase.c_str(), sizeof record.SourceBaseDir);
        return record;
    }

    // Puts a source file below the source directory.
    void Source(const std::string& relative, const Bytes& bytes) {
        std::string native = src.NativeFile(relative);
        // Makes the parent folders from the top down, one for each slash: "docs/sub/x.txt" makes
        // "docs", then "docs/sub". A name without a slash makes none.
        for (size_t at = relative.find('/'); at != std::string::npos; at = relative.find('/', at + 1))
            arj::CreateDirectoryTree(src.EngineFile(relative.substr(0, at)).c_str());
        // A failed ASSERT returns from this method only; the test is marked as failed but runs on.
        ASSERT_TRUE(arjtest::WriteWholeFile(native, bytes));
    }

    // Adds relative paths (below the source directory) to the archive.
    uint32_t Add(const std::vector<std::string>& relatives, int32_t method = 1, bool create = true) {
        if (create) {
            std::remove(work.NativeFile("out.arj").c_str());
            CreateArcFile(archive().c_str());
        } else {
            InitArcFile(archive().c_str());
        }
        SetCompExtraFeatures(&Options(method, 1, src.Engine()));
        FileMaskList list;
        InitFileMaskList(&list);
        for (const std::string& r : relatives) AppendFileMask(r.c_str(), &list);
        const uint32_t status = CompressFileMaskListArc(&list);
        DoneFileMaskList(&list);
        return status;
    }

    std::string archive() const { return work.EngineFile("out.arj"); }
    Bytes ArchiveBytes() const { return arjtest::ReadWholeFile(work.NativeFile("out.arj")); }

    // Copies of the fields a test compares, which outlive the engine's list: that one is released
    // before ListArchive returns.
    struct Listed {
        std::string Name;
        uint64_t Original, Compressed;
        int32_t Method;
        uint32_t Attributes;
    };
    // Attaches to the archive again, so the entries are read from the file as written and the
    // session of an earlier Add is replaced. The check on the status is an EXPECT because gtest's
    // ASSERT macros need a function returning void.
    std::vector<Listed> ListArchive() {
        InitArcFile(archive().c_str());
        EXPECT_EQ(GetArchiveStatus(), 0u);
        ArcFileList list = {0, nullptr, nullptr};
        // A mask list without items selects every entry.
        FileMaskList all = {nullptr, nullptr};
        BuildArcFileList(&list, &all);
        std::vector<Listed> out;
        for (const ArcFileItem* i = list.Head; i; i = i->Next)
            out.push_back({i->Name, i->OriginalSize, i->CompressedSize, i->Method, i->Attributes});
        DoneArcFileList(&list);
        return out;
    }
    // Tests the archive and extracts it with full paths; status of the two.
    uint32_t TestAndExtract(const arjtest::TempDir& target) {
        InitArcFile(archive().c_str());
        TestArc();
        // A failed test is reported at once, so that the extraction cannot put its own status in
        // its place. A nonzero result can therefore come from either step.
        if (GetArchiveStatus() != 0) return GetArchiveStatus();
        DecompExtraFeatures record;
        std::memset(&record, 0, sizeof record);
        // Path mode 2 rebuilds the stored folders under the target, which is what lets the callers
        // look for "big/several.mb" under its relative name.
        record.PathMode = 2;
        arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
        SetDecompExtraFeatures(&record);
        FileMaskList all = {nullptr, nullptr};
        ExtractFileMaskListArc(&all);
        return GetArchiveStatus();
    }

    arjtest::TempDir work, src;
};

// ---- Round trips -----------------------------------------------------------------

TEST_F(Adding, EdgeFilesComeBackAtEveryMethod) {
    // The cases sit where the packing can change its ways: nothing, one and two bytes, one long
    // run, random bytes that do not shrink, sizes on both sides of 64 KB, and more than three
    // million bytes. exact65537.txt repeats "abecceb", because i * i % 7 runs 0, 1, 4, 2, 2, 4, 1.
    // In exact65536.bin each third byte is 'x'.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"empty.dat", {}},
        {"one.dat", Text("A")},
        {"two.dat", Text("AB")},
        {"equal.dat", Bytes(100000, 'z')},
        {"random.bin", RandomBytes(70000, 1)},
        {"exact65536.bin", [] { Bytes b = RandomBytes(65536, 2); for (size_t i = 0; i < b.size(); i += 3) b[i] = 'x'; return b; }()},
        {"exact65537.txt", [] { Bytes b(65537); for (size_t i = 0; i < b.size(); ++i) b[i] = "abcdefgh"[(i * i) % 7]; return b; }()},
        {"big/several.mb", [] { Bytes b; for (int i = 0; b.size() < 3500000; ++i) { std::string line = "line " + std::to_string(i * 7919 % 100003) + " of many\n"; b.insert(b.end(), line.begin(), line.end()); } return b; }()},
    };
    std::vector<std::string> names;
    for (const auto& f : files) {
        Source(f.first, f.second);
        names.push_back(f.first);
    }
    for (int32_t method = 0; method <= 4; ++method) {
        SCOPED_TRACE("method " + std::to_string(method));
        ASSERT_EQ(Add(names, method), 0u);
        const Bytes first = ArchiveBytes();
        const std::vector<Listed> listed = ListArchive();
        // Asserted rather than expected, since the loop below indexes both lists together. It also
        // relies on the entries standing in the order of the add list.
        ASSERT_EQ(listed.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(listed[i].Original, files[i].second.size()) << listed[i].Name;
            // A file that would grow is stored instead, so an entry's data is at most as long as
            // the file; random.bin is the case that tries this.
            EXPECT_LE(listed[i].Compressed, listed[i].Original) << listed[i].Name;
            // Compression of any depth is recorded as method 1; what does not
            // pay is stored.
            EXPECT_TRUE(listed[i].Method == 0 || (method != 0 && listed[i].Method == 1)) << listed[i].Name;
            // Files of up to two bytes must be stored whatever method was asked for.
            if (files[i].second.size() <= 2) {
                EXPECT_EQ(listed[i].Method, 0);
            }
        }
        arjtest::TempDir target;
        ASSERT_EQ(TestAndExtract(target), 0u);
        for (const auto& f : files) {
            EXPECT_EQ(arjtest::ReadWholeFile(target.NativeFile(f.first)), f.second) << f.first;
            // Times are compared as DOS stamps, which count in steps of two seconds. A finer
            // comparison would fail on the fraction that such a stamp cannot carry.
            arj::FileHandle h = arj::OpenFile(target.EngineFile(f.first).c_str(), "rb");
            arj::FileHandle s = arj::OpenFile(src.EngineFile(f.first).c_str(), "rb");
            uint32_t extracted = 0, original = 0;
            arj::GetFileDosStamp(h, &extracted);
            arj::GetFileDosStamp(s, &original);
            arj::CloseFile(h);
            arj::CloseFile(s);
            EXPECT_EQ(extracted, original) << f.first;
            EXPECT_EQ(arj::GetAttributes(target.EngineFile(f.first).c_str()),
                      arj::GetAttributes(src.EngineFile(f.first).c_str()));
        }
        // The same input gives the same archive (the main header's time aside).
        DoneArcFile();
        ASSERT_EQ(Add(names, method), 0u);
        Bytes second = ArchiveBytes();
        // The sizes must agree before std::equal runs, because it reads as many bytes from second
        // as first has.
        ASSERT_EQ(second.size(), first.size());
        // Length of the main header: 2 bytes of signature, 2 of size, the basic header, 4 of CRC
        // and 2 for the extended header's size, so 10 plus the basic size. That size is
        // little-endian in bytes 2 and 3: 30h and 00h give 48 and a length of 58. The comparison
        // starts behind it because the time stamps lie inside.
        const size_t mainLength = 10 + (first[2] | first[3] << 8);
        EXPECT_TRUE(std::equal(first.begin() + mainLength, first.end(), second.begin() + mainLength));
        DoneArcFile();
    }
}

TEST_F(Adding, CorporaAndReferenceOriginalsComeBack) {
    std::vector<std::string> names;
    const std::vector<std::string> sets = {"corpus/cantrbry", "corpus/calgary", "fixtures/originals"};
    for (const std::string& set : sets) {
        for (const char* name : {"alice29.txt", "asyoulik.txt", "cp.html", "fields.c", "grammar.lsp", "kennedy.xls",
                                 "lcet10.txt", "plrabn12.txt", "ptt5", "sum", "xargs.1", "bib", "book1", "book2",
                                 "geo", "news", "obj1", "obj2", "paper1", "paper2", "paper3", "paper4", "paper5",
                                 "paper6", "pic", "progc", "progl", "progp", "trans", "sum.bin", "window26624.txt",
                                 "window26625.txt", "empty.dat", "one.dat", "run300.dat", "random40k.bin"}) {
            // Each set is asked for every name, although no set holds them all. Empty bytes are
            // taken to mean that the set lacks the file, except for empty.dat among the originals,
            // which really is empty.
            const Bytes bytes = arjtest::ReadWholeFile(arjtest::DataFile(set + "/" + name));
            if (bytes.empty() && std::string(name) != "empty.dat") continue;
            if (bytes.empty() && set != "fixtures/originals") continue;
            // The set's last folder stays in the name, so "corpus/calgary" and "geo" give
            // "calgary/geo". Files of the same name in two sets then do not overwrite each other.
            const std::string relative = set.substr(set.find('/') + 1) + "/" + name;
            Source(relative, bytes);
            names.push_back(relative);
        }
    }
    // Stops the test from passing on next to nothing when the data folder is absent or incomplete.
    ASSERT_GT(names.size(), 30u);
    for (int32_t method : {1, 4}) {
        SCOPED_TRACE("method " + std::to_string(method));
        ASSERT_EQ(Add(names, method), 0u);
        arjtest::TempDir target;
        ASSERT_EQ(TestAndExtract(target), 0u);
        for (const std::string& n : names)
            EXPECT_EQ(arjtest::ReadWholeFile(target.NativeFile(n)), arjtest::ReadWholeFile(src.NativeFile(n))) << n;
        DoneArcFile();
    }
}

#ifndef _WIN32
// A file that changes while it is read (Windows' sharing rules keep other
// writers out; on Linux they can get in) still gives an entry that tests
// clean: its sizes and CRC describe the bytes actually read.
TEST_F(Adding, FilesChangingWhileAddedStillTestClean) {
    // The third value is the length the file is cut or stretched to during the add. truncate fills
    // a stretched file with zero bytes, so the new tail of grows.txt differs from its 'g' bytes.
    const struct { const char* name; Bytes bytes; long newSize; } cases[] = {
        {"grows.txt", Bytes(300000, 'g'), 400000},
        {"shrinks.txt", Bytes(300000, 's'), 1000},
        {"random.bin", RandomBytes(300000, 4), 350000},
    };
    for (const auto& c : cases) {
        Source(c.name, c.bytes);
        std::remove(work.NativeFile("out.arj").c_str());
        CreateArcFile(archive().c_str());
        SetCompExtraFeatures(&Options(1, 1, src.Engine()));
        struct Change { std::string path; long size; bool done; } change = {src.NativeFile(c.name), c.newSize, false};
        // The progress callback serves as a hook into the middle of the add. It captures nothing,
        // as a plain function pointer requires, so its state travels through user. The done flag
        // limits the change to the first call, and the answer 1 lets the operation go on.
        SetSetProgressProc(&change, [](void* user, int32_t, int32_t) -> int32_t {
            auto* ch = static_cast<Change*>(user);
            if (!ch->done) {
                ch->done = true;
                EXPECT_EQ(truncate(ch->path.c_str(), ch->size), 0);
            }
            return 1;
        });
        FileMaskList list;
        InitFileMaskList(&list);
        AppendFileMask(c.name, &list);
        ASSERT_EQ(CompressFileMaskListArc(&list), 0u) << c.name;
        DoneFileMaskList(&list);
        // Attached again, so that the test reads the sizes and CRC from the finished file.
        InitArcFile(archive().c_str());
        TestArc();
        EXPECT_EQ(GetArchiveStatus(), 0u) << c.name;
        DoneArcFile();
    }
}
#endif

// The last-write time of a file moved on by 100 seconds, its content left
// alone (on Windows too while the engine reads it: attributes are not data).
void MoveWriteTimeOn(const std::string& native) {
#ifdef _WIN32
    HANDLE file = CreateFileA(native.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written;
    ASSERT_NE(GetFileTime(file, nullptr, nullptr, &written), 0);
    ULARGE_INTEGER at;
    // The two halves are joined into one 64-bit number, so that a carry out of the low half
    // reaches the high one.
    at.LowPart = written.dwLowDateTime;
    at.HighPart = written.dwHighDateTime;
    // A FILETIME counts units of 100 nanoseconds, 10,000,000 to the second, so 100 seconds are
    // 1,000,000,000 units.
    at.QuadPart += 100ull * 10000000ull;
    written.dwLowDateTime = at.LowPart;
    written.dwHighDateTime = at.HighPart;
    EXPECT_NE(SetFileTime(file, nullptr, nullptr, &written), 0);
    CloseHandle(file);
#else
    struct stat info;
    ASSERT_EQ(stat(native.c_str(), &info), 0);
    // utimensat sets both times at once, so the access time is passed back as it was and only the
    // second element, the modification time, moves on.
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += 100;
    EXPECT_EQ(utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
#endif
}

// A file that changes between two reads of it while it is added is never a
// silent short entry: the host's WarningProc hears of it at once, the
// operation ends with StatusSourceChanged once the archive is written, and
// the entry holds exactly the bytes read (it tests clean).  Both ways of
// reading a file: into memory ahead of its turn, and straight into the
// archive for a file above the read-ahead's limit.  (Windows' sharing rules
// keep other writers of the data out; its times can still move.)
TEST_F(Adding, AFileThatChangesWhileItIsReadIsReported) {
    enum class Kind { Shrinks, Grows, Retimed };
    struct Case {
        const char* Name;
        Kind Change;
        int32_t Size;
    };
    // The two sizes choose the two ways of reading. Should WorkerFileLimit ever be lowered below
    // 300000, the first size would have to follow, or both would take the straight way and the
    // read-ahead would go untested.
    const int32_t ahead = 300000, straight = arj::WorkerFileLimit + 200000;
    // A file that grows past what was read ahead is read again at its turn,
    // whole: only the straight read meets a growing file.
    const Case cases[] = {
#ifndef _WIN32
        {"shrinks", Kind::Shrinks, ahead},
        {"shrinks", Kind::Shrinks, straight},
        {"grows", Kind::Grows, straight},
#endif
        {"retimed", Kind::Retimed, ahead},
        {"retimed", Kind::Retimed, straight},
    };
    // What the two callbacks share through their user pointer: the warning callback counts in it,
    // and the read hook learns from it which change to make to which file.
    struct Context {
        std::string Path;
        Kind Change;
        int Warnings;
    };
    for (const Case& c : cases) {
        {
            const int32_t size = c.Size;
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(size) + " bytes");
            Source("f.bin", RandomBytes(static_cast<size_t>(size), 3));
            std::remove(work.NativeFile("out.arj").c_str());
            CreateArcFile(archive().c_str());
            SetCompExtraFeatures(&Options(1, 1, src.Engine()));
            Context context{src.NativeFile("f.bin"), c.Change, 0};
            SetSetWarningProc(&context, [](void* user) { ++static_cast<Context*>(user)->Warnings; });
            FileMaskList list;
            InitFileMaskList(&list);
            AppendFileMask("f.bin", &list);
            // Before the second read of the file.
            arj::fault::RunBeforeRead(2, [](void* user) {
                const Context& ch = *static_cast<Context*>(user);
#ifndef _WIN32
                if (ch.Change == Kind::Shrinks) {
                    // 50000 is well below both sizes used, so the file ends before the length the
                    // engine first found.
                    EXPECT_EQ(truncate(ch.Path.c_str(), 50000), 0);
                }
                if (ch.Change == Kind::Grows) {
                    std::FILE* more = std::fopen(ch.Path.c_str(), "ab");
                    ASSERT_NE(more, nullptr);
                    std::fwrite(std::string(1000, 'm').data(), 1, 1000, more);
                    std::fclose(more);
                }
#endif
                if (ch.Change == Kind::Retimed) MoveWriteTimeOn(ch.Path);
            }, &context);
            // This status does not mean a lost archive: the entry is written and is examined
            // below.
            EXPECT_EQ(CompressFileMaskListArc(&list), static_cast<uint32_t>(StatusSourceChanged));
            // The hook is taken away before the archive is listed and extracted, so that those
            // reads cannot set it off.
            arj::fault::Reset();
            DoneFileMaskList(&list);
            // Exactly one warning for one changed file, however many reads follow the change.
            EXPECT_EQ(context.Warnings, 1);
            DoneArcFile();
            const std::vector<Listed> listed = ListArchive();
            ASSERT_EQ(listed.size(), 1u);
            // Only a shrunk file has a size that can be told in advance to be smaller. For the
            // other changes it is enough that there is one entry and that it tests and extracts
            // without an error.
            if (c.Change == Kind::Shrinks) {
                EXPECT_LT(listed[0].Original, static_cast<uint64_t>(size));
            }
            arjtest::TempDir out;
            EXPECT_EQ(TestAndExtract(out), 0u);
            DoneArcFile();
        }
    }
}

#ifndef _WIN32
// Only regular files and folders are opened: a FIFO (whose open would wait
// for a writer for ever) is skipped as a missing path is, through
// SkipFileProc, and the rest of the list is added; without the callback it
// fails the operation as a missing path does.  Should it ever be opened, a
// writer comes along after a while, so that the test fails instead of
// hanging.
TEST_F(Adding, AFifoIsSkippedNeverOpened) {
    Source("a.txt", Text("alpha"));
    ASSERT_EQ(mkfifo(src.NativeFile("pipe").c_str(), 0600), 0);
    std::atomic<bool> done{false};
    // Waits up to 100 times 50 milliseconds, about 5 seconds, or until the test is done. Opening
    // the FIFO for writing then frees a reader stuck in its own open. O_NONBLOCK makes the
    // thread's open return at once with an error when nobody is reading, so the thread cannot hang
    // either.
    std::thread rescue([&] {
        for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int fd = open(src.NativeFile("pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    });
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "with SkipFileProc" : "without");
        std::remove(work.NativeFile("out.arj").c_str());
        CreateArcFile(archive().c_str());
        SetCompExtraFeatures(&Options(1, 1, src.Engine()));
        std::vector<std::string> asked;
        if (registered)
            SetSkipFileProc(&asked, [](void* user, const char* path) -> int32_t {
                static_cast<std::vector<std::string>*>(user)->push_back(path);
                return 1;
            });
        FileMaskList list;
        InitFileMaskList(&list);
        AppendFileMask("pipe", &list);
        AppendFileMask("a.txt", &list);
        // The FIFO stands first in the list, so a.txt can only be reached if the skip lets the
        // operation go on.
        EXPECT_EQ(CompressFileMaskListArc(&list), registered ? 0u : static_cast<uint32_t>(StatusFileError));
        DoneFileMaskList(&list);
        DoneArcFile();
        if (registered) {
            // The host is asked once and gets the full path, not the relative name from the list.
            EXPECT_EQ(asked, std::vector<std::string>{src.EngineFile("pipe")});
            const std::vector<Listed> listed = ListArchive();
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].Name, "a.txt");
            DoneArcFile();
        } else {
            // Without the callback the new archive fails as a whole, and neither it nor a
            // temporary file stays in the folder.
            EXPECT_TRUE(work.List().empty());
        }
    }
    // Set before the join, so that the thread leaves its waiting loop early. The join must come
    // before the end of the test, because the thread uses done and src by reference.
    done = true;
    rescue.join();
}
#endif

// ---- Directories, names and paths -------------------------------------------------

TEST_F(Adding, DirectoriesAreAddedAsEntriesWithoutWhatIsBelow) {
    // The folder is given a file on purpose: a single entry in the list then shows that its
    // contents were not added along with it.
    Source("docs/a.txt", Text("inside"));
    ASSERT_EQ(Add({"docs"}), 0u);
    const std::vector<Listed> listed = ListArchive();
    ASSERT_EQ(listed.size(), 1u);
    // A directory's stored name ends in a backslash, which is how the tests tell it from a file of
    // the same name.
    EXPECT_EQ(listed[0].Name, "docs\\");
    EXPECT_EQ(listed[0].Original, 0u);
    EXPECT_EQ(listed[0].Method, 0);
}

TEST_F(Adding, MissingPathsGoToTheHost) {
    Source("here.txt", Text("here"));
    // With a callback, the answers 1 and 0 both skip the missing file and leave here.txt as the
    // one entry, while 2 cancels with status 2926. Without a callback the missing file fails the
    // operation with status 5. The missing name is listed first, so here.txt shows whether the
    // rest was still handled.
    const struct { int32_t answer; bool registered; uint32_t status; size_t entries; } cases[] = {
        {1, true, 0, 1}, {0, true, 0, 1}, {2, true, 2926, 0}, {0, false, 5, 0}};
    for (const auto& c : cases) {
        std::remove(work.NativeFile("out.arj").c_str());
        CreateArcFile(archive().c_str());
        SetCompExtraFeatures(&Options(1, 1, src.Engine()));
        std::vector<std::string> asked;
        // The callback gets a single user pointer, so the answer to give and the list to record in
        // travel together.
        struct Answer { int32_t value; std::vector<std::string>* asked; } answer = {c.answer, &asked};
        if (c.registered)
            SetSkipFileProc(&answer, [](void* user, const char* path) -> int32_t {
                static_cast<Answer*>(user)->asked->push_back(path);
                return static_cast<Answer*>(user)->value;
            });
        FileMaskList list;
        InitFileMaskList(&list);
        AppendFileMask("missing.txt", &list);
        AppendFileMask("here.txt", &list);
        EXPECT_EQ(CompressFileMaskListArc(&list), c.status) << c.answer;
        DoneFileMaskList(&list);
        if (c.registered) {
            EXPECT_EQ(asked.size(), 1u);
        }
        if (c.status == 0) {
            EXPECT_EQ(ListArchive().size(), c.entries);
        } else {
            EXPECT_FALSE(arjtest::FileExists(work.NativeFile("out.arj"))) << "a failed new archive is deleted";
        }
        DoneArcFile();
    }
}

// A path holding a wildcard names no file to add, on Linux too, where the
// file system holds such a name: a stored name must never be a mask.
TEST_F(Adding, APathWithAWildcardIsMissing) {
#ifndef _WIN32
    // These files really exist on Linux, so the skip must come from the wildcard in the name and
    // not from a failed search. Windows does not allow such names, and there they are simply
    // absent.
    Source("wild*.txt", Text("wild"));
    Source("what?.txt", Text("what"));
#endif
    Source("plain.txt", Text("plain"));
    CreateArcFile(archive().c_str());
    SetCompExtraFeatures(&Options(1, 1, src.Engine()));
    std::vector<std::string> asked;
    SetSkipFileProc(&asked, [](void* user, const char* path) -> int32_t {
        static_cast<std::vector<std::string>*>(user)->push_back(path);
        return 1;
    });
    FileMaskList list;
    InitFileMaskList(&list);
    for (const char* path : {"wild*.txt", "what?.txt", "plain.txt"}) AppendFileMask(path, &list);
    EXPECT_EQ(CompressFileMaskListArc(&list), 0u);
    DoneFileMaskList(&list);
    // Both paths reach the host as they were spelled and in list order, without being expanded to
    // the files they would match.
    EXPECT_EQ(asked, (std::vector<std::string>{src.EngineFile("wild*.txt"), src.EngineFile("what?.txt")}));
    const std::vector<Listed> listed = ListArchive();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Name, "plain.txt");
    DoneArcFile();
}

// The archive being written or updated is never added to itself, however
// the list spells it: the files are compared.  The rest of the list is added.
TEST_F(Adding, TheArchiveIsNeverAddedToItself) {
    Source("a.txt", Text("a"));
    // Several spellings of one file. A comparison of the text alone would miss all but the first,
    // and would then pack the archive into itself.
    std::vector<std::string> spellings = {"self.arj", ".\\self.arj", "./self.arj"};
#ifdef _WIN32
    spellings.push_back("SELF.ARJ");
#else
    // The link's target is relative, so it leads to self.arj in the same folder. Until that
    // archive is in place the link points at nothing.
    ASSERT_EQ(symlink("self.arj", src.NativeFile("link.arj").c_str()), 0);
#endif
    // The order matters: the first round creates self.arj in the source folder itself, and the
    // second updates what the first one left.
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "update" : "new archive");
#ifndef _WIN32
        // A new archive has no file under its name until it is complete: a
        // link to that name leads nowhere while it is written.
        if (update) spellings.push_back("link.arj");
#endif
        if (update)
            InitArcFile(src.EngineFile("self.arj").c_str());
        else
            CreateArcFile(src.EngineFile("self.arj").c_str());
        SetCompExtraFeatures(&Options(1, 1, src.Engine()));
        FileMaskList list;
        InitFileMaskList(&list);
        AppendFileMask("a.txt", &list);
        for (const std::string& path : spellings) AppendFileMask(path.c_str(), &list);
        EXPECT_EQ(CompressFileMaskListArc(&list), 0u);
        DoneFileMaskList(&list);
        DoneArcFile();
        InitArcFile(src.EngineFile("self.arj").c_str());
        ArcFileList entries = {0, nullptr, nullptr};
        FileMaskList all = {nullptr, nullptr};
        BuildArcFileList(&entries, &all);
        // Asserted because the next line reads Head, which would be null in an empty list. The
        // count stays at 1 in the second round too, since a.txt is then an entry already.
        ASSERT_EQ(entries.Count, 1);
        EXPECT_STREQ(entries.Head->Name, "a.txt");
        DoneArcFileList(&entries);
        DoneArcFile();
    }
}

TEST_F(Adding, NewArchiveRules) {
    // An empty list makes nothing; a status left set stops the call.
    CreateArcFile(archive().c_str());
    FileMaskList empty = {nullptr, nullptr};
    EXPECT_EQ(CompressFileMaskListArc(&empty), 9967u);
    EXPECT_FALSE(arjtest::FileExists(work.NativeFile("out.arj")));
    EXPECT_EQ(CompressFileMaskListArc(&empty), 9967u);  // still set: nothing happens

    InitArcFile(archive().c_str());  // missing: status 2, no path recorded
    EXPECT_EQ(GetArchiveStatus(), 2u);
    Source("a.txt", Text("a"));
    FileMaskList list;
    InitFileMaskList(&list);
    AppendFileMask("a.txt", &list);
    EXPECT_EQ(CompressFileMaskListArc(&list), 2u);
    SetArchiveStatus(0);
    // With the status cleared the call does start, and now fails for a reason of its own: the
    // failed attach left no archive path behind.
    EXPECT_EQ(CompressFileMaskListArc(&list), 5u);  // no archive path to write
    DoneFileMaskList(&list);
}

// Once written, a new archive is read by the session that created it as by
// one that attached to it: the same positions, and every operation works.
TEST_F(Adding, ANewArchiveIsReadInTheSessionThatWroteIt) {
    Source("a.txt", Text("first file"));
    Source("b.txt", Text("second file"));
    // A snapshot of the positions and flags in the engine's state, gathered in a vector so that
    // two sessions can be compared with a single EXPECT.
    auto session = [] {
        return std::vector<int32_t>{Engine.MainHeaderPos, Engine.MainHeaderLength, Engine.FirstEntryPos,
                                    Engine.NewArchive, Engine.MainCommentLength};
    };
    ASSERT_EQ(Add({"a.txt", "b.txt"}), 0u);
    // Taken before InitArcFile replaces the state. It relies on Add leaving its session open.
    const std::vector<int32_t> created = session();
    InitArcFile(archive().c_str());
    EXPECT_EQ(created, session());
    EXPECT_EQ(created[0], 0);  // the main header opens the file

    // The attach above ended the creating session, so the archive is made again. The operations
    // from here on run in the session that wrote it.
    ASSERT_EQ(Add({"a.txt", "b.txt"}), 0u);
    ArcFileList list = {0, nullptr, nullptr};
    FileMaskList all = {nullptr, nullptr};
    BuildArcFileList(&list, &all);
    std::vector<std::string> names;
    for (const ArcFileItem* i = list.Head; i; i = i->Next) names.push_back(i->Name);
    DoneArcFileList(&list);
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
    TestArc();
    EXPECT_EQ(GetArchiveStatus(), 0u);
    arjtest::TempDir target;
    DecompExtraFeatures record;
    std::memset(&record, 0, sizeof record);
    // The path mode stays 0 from the memset. Both names are plain, so the files land directly in
    // the target folder, where List finds them.
    arj::CopyString(record.OutputDir, target.Engine().c_str(), sizeof record.OutputDir);
    SetDecompExtraFeatures(&record);
    ExtractFileMaskListArc(&all);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    EXPECT_EQ(target.List(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(arjtest::ReadWholeFile(target.NativeFile("b.txt")), Text("second file"));
    // The length is passed beside the text, 5 for "hello". The cast is there because the field is
    // not const.
    const ArcComment comment = {const_cast<char*>("hello"), 5, 0, {}};
    SetMainCommentArc(&comment);
    EXPECT_EQ(GetArchiveStatus(), 0u);
    CreateDirectoryArc("d");
    EXPECT_EQ(GetArchiveStatus(), 0u);
    FileMaskList b;
    InitFileMaskList(&b);
    AppendFileMask("b.txt", &b);
    EXPECT_EQ(DeleteFileMaskListArc(&b), 0);
    DoneFileMaskList(&b);
    names.clear();
    // ListArchive attaches anew, so both the names here and the comment length checked last are
    // read back from the file and are not left over from the session that set them. The directory
    // was added after both files, so it follows a.txt once b.txt is deleted.
    for (const Listed& l : ListArchive()) names.push_back(l.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "d\\"}));
    EXPECT_EQ(Engine.MainCommentLength, 5);
}

TEST_F(Adding, SelfExtractingRequestsWriteNothingWithoutTheSiblingLibrary) {
    Source("a.txt", Text("a"));
    std::remove(work.NativeFile("out.arj").c_str());
    // The engine looks for the sibling library in a folder that lacks it.
    arjtest::TempDir noLibrary;
    arj::SetSiblingFolder(noLibrary.Engine().c_str());
    CreateArcFile(archive().c_str());
    // A reference to the static record, so one field can be added before it is handed over. The
    // next call of Options, in TearDown at the latest, sets the field back to 0.
    CompExtraFeatures& options = Options(1, 1, src.Engine());
    options.MakeSelfExtracting = 1;
    SetCompExtraFeatures(&options);
    FileMaskList list;
    InitFileMaskList(&list);
    AppendFileMask("a.txt", &list);
    // Status 2 is what a failed load of the library gives; the add list itself is in order.
    EXPECT_EQ(CompressFileMaskListArc(&list), 2u);
    // The override outlives this test unless it is removed, and later tests in the same process
    // would look in a folder that is gone.
    arj::SetSiblingFolder(nullptr);
    DoneFileMaskList(&list);
    EXPECT_TRUE(work.List().empty());
}

// ---- Updating ------------------------------------------------------------------------

struct ReplaceAnswers {
    // The reply given to each question, while calls counts the questions. A test can thus check
    // both what the engine does with an answer and whether it asked at all.
    int32_t answer;
    int calls = 0;
};

// The two file records are not looked at, so the reply depends on the test alone. ARJCALLBACK is
// needed for the calling convention the engine expects of its callbacks.
int32_t ARJCALLBACK AnswerReplace(void* user, const FindDataRecord*, const FindDataRecord*) {
    auto* a = static_cast<ReplaceAnswers*>(user);
    ++a->calls;
    return a->answer;
}

TEST_F(Adding, UpdatesKeepReplaceOrStop) {
    Source("a.txt", Text("old a"));
    Source("b.txt", Text("old b"));
    ASSERT_EQ(Add({"a.txt", "b.txt"}), 0u);
    const Bytes before = ArchiveBytes();
    Source("a.txt", Text("new a, longer"));
    Source("c.txt", Text("c"));

    // The sizes tell which text won: "old a" has 5 characters, "new a, longer" has 13. Answer 1
    // keeps the old entry in its place. Answer 0 drops it and writes the new one behind the kept
    // entries, which is why b.txt then comes first. Answer 2 cancels with status 2926.
    const struct { int32_t answer; uint32_t status; std::vector<std::string> names; uint64_t aSize; } cases[] = {
        {1, 0, {"a.txt", "b.txt", "c.txt"}, 5},
        {0, 0, {"b.txt", "a.txt", "c.txt"}, 13},
        {2, 2926, {"a.txt", "b.txt"}, 5},
    };
    for (const auto& c : cases) {
        // Each case starts from the same archive, since the one before may have rewritten it.
        arjtest::WriteWholeFile(work.NativeFile("out.arj"), before);
        InitArcFile(archive().c_str());
        SetCompExtraFeatures(&Options(1, 1, src.Engine()));
        ReplaceAnswers answers{c.answer};
        SetOkToReplaceProc(&answers, AnswerReplace);
        FileMaskList list;
        InitFileMaskList(&list);
        AppendFileMask("a.txt", &list);
        AppendFileMask("c.txt", &list);
        EXPECT_EQ(CompressFileMaskListArc(&list), c.status);
        DoneFileMaskList(&list);
        // One question for two listed files: c.txt has no entry to replace.
        EXPECT_EQ(answers.calls, 1);
        if (c.status != 0) {
            EXPECT_EQ(ArchiveBytes(), before);
        }
        std::vector<std::string> names;
        uint64_t aSize = 0;
        for (const Listed& l : ListArchive()) {
            names.push_back(l.Name);
            if (l.Name == "a.txt") aSize = l.Original;
        }
        EXPECT_EQ(names, c.names) << c.answer;
        EXPECT_EQ(aSize, c.aSize);
        EXPECT_EQ(work.List(), std::vector<std::string>{"out.arj"}) << "no temporary file left";
        DoneArcFile();
    }
}

// OverwriteAll answers the question for the host: the listed file replaces
// its entry and OkToReplaceProc is never asked, whatever it would answer.
TEST_F(Adding, UpdatingWithOverwriteAllReplacesWithoutAsking) {
    Source("a.txt", Text("old a"));
    ASSERT_EQ(Add({"a.txt"}), 0u);
    Source("a.txt", Text("new a, longer"));
    InitArcFile(archive().c_str());
    SetCompExtraFeatures(&Options(1, 1, src.Engine()));
    DecompExtraFeatures decomp;
    std::memset(&decomp, 0, sizeof decomp);
    // The flag is in the extraction options, yet it governs updates as well, so this record has to
    // be set beside the compression options.
    decomp.OverwriteAll = 1;
    SetDecompExtraFeatures(&decomp);
    ReplaceAnswers answers{1};  // asked, the host would keep the old entry
    SetOkToReplaceProc(&answers, AnswerReplace);
    FileMaskList list;
    InitFileMaskList(&list);
    AppendFileMask("a.txt", &list);
    EXPECT_EQ(CompressFileMaskListArc(&list), 0u);
    DoneFileMaskList(&list);
    EXPECT_EQ(answers.calls, 0);
    const std::vector<Listed> listed = ListArchive();
    ASSERT_EQ(listed.size(), 1u);
    // 13 is the length of the new text; the old entry would show 5.
    EXPECT_EQ(listed[0].Original, 13u);
}

TEST_F(Adding, UpdatingKeepsTheLeadingPartOfAReferenceArchive) {
    // The fixture's main header starts at offset 50000, behind other data that an update has to
    // carry over unchanged.
    const Bytes original = arjtest::ReadWholeFile(arjtest::DataFile("fixtures/archives/behind-50000.arj"));
    arjtest::WriteWholeFile(work.NativeFile("out.arj"), original);
    Source("new.txt", Text("fresh entry"));
    ASSERT_EQ(Add({"new.txt"}, 1, false), 0u);
    const Bytes after = ArchiveBytes();
    // The part to be kept: the 50000 bytes in front, 10 fixed bytes of the main header, and its
    // basic size, read little-endian from offsets 50002 and 50003. A basic size of 48 would give
    // 50058.
    const size_t leading = 50000 + 10 + (original[50002] | original[50003] << 8);
    // Makes sure that the rewritten archive is long enough for the comparison below to read.
    ASSERT_GT(after.size(), leading);
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + leading, after.begin()));
    const std::vector<Listed> listed = ListArchive();
    ASSERT_EQ(listed.size(), 3u);
    // The fixture's own two entries keep their places and the added one goes behind them.
    EXPECT_EQ(listed[2].Name, "new.txt");
    arjtest::TempDir target;
    EXPECT_EQ(TestAndExtract(target), 0u);
    // An empty add list rewrites the same entries in the same order.
    ASSERT_EQ(Add({}, 1, false), 0u);
    EXPECT_EQ(ListArchive().size(), 3u);
}

// One rule says which entries are directories: file type 3 or the directory
// attribute.  dirs-dos.arj's "docs\sub" has file type 3 and attributes 0x20.
TEST_F(Adding, TheDirectoryRuleHoldsForSummaryDuplicatesAndReplacing) {
    const Bytes original = arjtest::ReadWholeFile(arjtest::DataFile("fixtures/archives/dirs-dos.arj"));
    arjtest::WriteWholeFile(work.NativeFile("out.arj"), original);
    InitArcFile(archive().c_str());
    ArchiveInfo info;
    GetExtraInfoArc(&info);
    // The unary plus hands gtest a copy of the value, because EXPECT_EQ takes its arguments by
    // reference.
    EXPECT_EQ(+info.FileCount, 2);
    CreateDirectoryArc("docs\\sub");
    // Status 8904 reports that the directory is there already. The two checks that follow show
    // that the refusal neither rewrote the archive nor left a temporary file.
    EXPECT_EQ(GetArchiveStatus(), 8904u);
    EXPECT_EQ(ArchiveBytes(), original);
    EXPECT_EQ(work.List(), std::vector<std::string>{"out.arj"});

    // Updating replaces a directory entry without a question.
    Source("docs/sub/x.txt", Text("x"));
    // An entry built by hand. Its attributes lack the directory bit 10h and the remaining fields
    // are zero, so in the item itself just the backslash at the end of the name tells that it is a
    // directory.
    ArcFileItem entry;
    std::memset(&entry, 0, sizeof entry);
    arj::CopyString(entry.Name, "docs\\sub\\", sizeof entry.Name);
    entry.NameLength = static_cast<int32_t>(std::strlen(entry.Name));
    entry.Attributes = 0x20;
    ReplaceAnswers answers{1};
    SetOkToReplaceProc(&answers, AnswerReplace);
    // The result 0 means replace. The host would have answered 1, to keep the entry, so the result
    // and the count of calls both show that it was not asked.
    EXPECT_EQ(arj::DecideReplace(&entry, src.EngineFile("docs/sub").c_str()), 0);
    EXPECT_EQ(answers.calls, 0);
}

// The path mode becomes 1 only once the archive has been read and its
// leading part copied: a call that fails before leaves the host's mode.
TEST_F(Adding, AFailedDirectoryEntryLeavesThePathMode) {
    Source("a.txt", Text("a"));
    ASSERT_EQ(Add({"a.txt"}), 0u);
    const Bytes before = ArchiveBytes();
    // Two failures from different stages: the archive vanishes after it was attached (status 5),
    // and a name is refused for its colon (status 8906).
    const struct { const char* name; bool archiveGone; uint32_t status; } cases[] = {
        {"d", true, 5}, {"a:b", false, 8906}};
    for (const auto& c : cases) {
        arjtest::WriteWholeFile(work.NativeFile("out.arj"), before);
        InitArcFile(archive().c_str());
        SetCompExtraFeatures(&Options(1, 0));
        // Removed only after the attach, which must succeed: the failure is meant to come from
        // CreateDirectoryArc.
        if (c.archiveGone) std::remove(work.NativeFile("out.arj").c_str());
        CreateDirectoryArc(c.name);
        EXPECT_EQ(GetArchiveStatus(), c.status) << c.name;
        EXPECT_EQ(Engine.Compression.PathMode, 0) << c.name;
        // At most one file, because the first case has removed out.arj and the second still has
        // it.
        EXPECT_LE(work.List().size(), 1u) << "no temporary file left";
        DoneArcFile();
    }
}

TEST_F(Adding, DirectoryEntriesThroughCreateDirectoryArc) {
    Source("a.txt", Text("a"));
    ASSERT_EQ(Add({"a.txt"}), 0u);
    InitArcFile(archive().c_str());
    CreateDirectoryArc("docs\\sub");
    EXPECT_EQ(GetArchiveStatus(), 0u);
    // The counterpart of the test above: after a success the engine's own path mode has become 1.
    EXPECT_EQ(Engine.Compression.PathMode, 1);
    InitArcFile(archive().c_str());
    CreateDirectoryArc("docs\\sub");
    EXPECT_EQ(GetArchiveStatus(), 8904u);
    // Device names are refused with an extension ("aux.txt"), in any case and behind a folder
    // ("x\AUX"), but lpt1 is accepted. A colon or question mark is refused except as the first
    // character, so "a:b" fails and ":first" passes. The accepted names reappear in the final list
    // in this order.
    const struct { const char* name; bool accepted; } cases[] = {
        {"aux.txt", false}, {"x\\AUX", false}, {"con", false}, {"lpt1", true}, {"a:b", false}, {"ok?", false},
        {":first", true}, {"a.txt", true}};
    for (const auto& c : cases) {
        // Each case begins with a fresh attach, so the status read after it belongs to that case
        // and not to a name refused earlier.
        InitArcFile(archive().c_str());
        const int32_t result = CreateDirectoryArc(c.name);
        EXPECT_EQ(GetArchiveStatus() == 8906u, !c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(result, 0);
        }
    }
    std::vector<std::string> names;
    for (const Listed& l : ListArchive()) names.push_back(l.Name);
    // The first character is not tested; a file entry of the same name does
    // not stop a directory entry.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "docs\\sub\\", "lpt1\\", ":first\\", "a.txt\\"}));
}

// ---- Nothing lost ---------------------------------------------------------------------

TEST_F(Adding, EveryFailureLeavesTheArchiveAsItWas) {
    // One file that shrinks greatly and one of random bytes that does not, so that the sweep meets
    // compressed as well as stored data.
    Source("a.txt", Bytes(50000, 'a'));
    Source("r.bin", RandomBytes(40000, 9));
    ASSERT_EQ(Add({"a.txt"}), 0u);
    const Bytes before = ArchiveBytes();
    // The complete update including the attach, used for the counting run. The sweep below repeats
    // these steps by hand, since it has to arm the fault between building the list and the add.
    auto update = [&] {
        InitArcFile(archive().c_str());
        SetCompExtraFeatures(&Options(1, 1, src.Engine()));
        FileMaskList list;
        InitFileMaskList(&list);
        AppendFileMask("a.txt", &list);
        AppendFileMask("r.bin", &list);
        const uint32_t status = CompressFileMaskListArc(&list);
        DoneFileMaskList(&list);
        return status;
    };
    const arj::FaultSite sites[] = {arj::FaultSite::Alloc,    arj::FaultSite::Open,  arj::FaultSite::Read,
                                    arj::FaultSite::Write,    arj::FaultSite::ShortWrite, arj::FaultSite::Seek,
                                    arj::FaultSite::Rename,   arj::FaultSite::Truncate,   arj::FaultSite::Flush,
                                    arj::FaultSite::Close};
    int failuresSeen = 0;
    // The first pass updates an existing archive, which must survive each failure byte for byte.
    // The second creates a new one, of which nothing may remain.
    for (const bool existing : {true, false}) {
        // Count each site's calls in one clean run, then fail each call in turn.
        arjtest::WriteWholeFile(work.NativeFile("out.arj"), before);
        arj::fault::StartCounting();
        if (existing) {
            ASSERT_EQ(update(), 0u);
        } else {
            DoneArcFile();
            std::remove(work.NativeFile("out.arj").c_str());
            ASSERT_EQ(Add({"a.txt", "r.bin"}), 0u);
        }
        // Indexed by the site's number, hence the size taken from FaultSite::Count. Only the
        // elements of the sites listed above are filled, and only those are read.
        int64_t calls[static_cast<int>(arj::FaultSite::Count)];
        for (arj::FaultSite site : sites) calls[static_cast<int>(site)] = arj::fault::Calls(site);
        arj::fault::Reset();
        for (arj::FaultSite site : sites) {
            // Calls are numbered from 1. The clean run also counted those of the attach, while the
            // fault is armed after it, so the highest numbers may not be reached. Such a round
            // ends with status 0 and is passed over.
            for (int64_t nth = 1; nth <= calls[static_cast<int>(site)]; ++nth) {
                SCOPED_TRACE((existing ? "update, site " : "new, site ") + std::to_string(static_cast<int>(site)) +
                             ", call " + std::to_string(nth));
                // Ends the previous round's session before its archive is overwritten or removed.
                DoneArcFile();
                if (existing) {
                    arjtest::WriteWholeFile(work.NativeFile("out.arj"), before);
                    InitArcFile(archive().c_str());
                    SetCompExtraFeatures(&Options(1, 1, src.Engine()));
                } else {
                    std::remove(work.NativeFile("out.arj").c_str());
                    CreateArcFile(archive().c_str());
                    SetCompExtraFeatures(&Options(1, 1, src.Engine()));
                }
                FileMaskList list;
                InitFileMaskList(&list);
                AppendFileMask("a.txt", &list);
                AppendFileMask("r.bin", &list);
                arj::fault::FailAt(site, nth);
                const uint32_t status = CompressFileMaskListArc(&list);
                // Disarmed before the checks, which have to read the folder and the archive
                // undisturbed.
                arj::fault::Reset();
                DoneFileMaskList(&list);
                if (status == 0) continue;  // a failure the operation does not depend on
                ++failuresSeen;
                if (existing) {
                    // Compared byte for byte, so a rewrite that merely kept the same entries would
                    // not pass either. The folder listing then rules out a leftover temporary
                    // file.
                    EXPECT_EQ(ArchiveBytes(), before);
                    EXPECT_EQ(work.List(), std::vector<std::string>{"out.arj"});
                } else {
                    EXPECT_TRUE(work.List().empty());
                }
            }
        }
    }
    // Rounds with status 0 are skipped without a check, so a sweep whose faults never struck would
    // pass unnoticed if the failures were not counted.
    EXPECT_GT(failuresSeen, 40);  // the sweep reached the operation's failure paths
}

}  // namespace
