// File mask lists and the wildcard match that selects entry names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "arjengine.h"
#include "core/engine_state.h"
#include "platform/fault_injection.h"
#include "select/mask_index.h"
#include "select/mask_list.h"
#include "select/wildcard.h"

namespace {

// A list that releases itself.
struct MaskList {
    // The nodes hang off this struct by raw pointers and the destructor releases them, so each
    // test keeps its list in one local variable and passes its address on.
    FileMaskList list;
    MaskList() { InitFileMaskList(&list); }
    // Delegating to the default constructor initialises the list before the first append. The
    // check is EXPECT_EQ because the ASSERT macros return from the function, which a constructor
    // does not allow. A refused mask therefore shows up as a failure, but the list is still built
    // from the rest.
    explicit MaskList(const std::vector<std::string>& masks) : MaskList() {
        for (const std::string& mask : masks) EXPECT_EQ(AppendFileMask(mask.c_str(), &list), 1) << mask;
    }
    ~MaskList() { DoneFileMaskList(&list); }
    // Counts by following Next from Head and does not look at Tail, so a wrong Tail cannot hide a
    // node that was lost or linked twice.
    size_t Count() const {
        size_t count = 0;
        for (const MaskNode* node = list.Head; node != nullptr; node = node->Next) ++count;
        return count;
    }
};

class SelectTest : public ::testing::Test {
protected:
    // Every test starts with no fault armed and the status at StatusOk. A check for StatusOk at
    // the end of a test thus means that nothing in between set an error.
    void SetUp() override {
        arj::fault::Reset();
        arj::SetStatus(StatusOk);
    }
    // Disarms what a test leaves behind. AllocationFailureLeavesTheListUnchanged, for one, ends
    // without its own Reset after the last FailAt, and the next test must not inherit that.
    void TearDown() override { arj::fault::Reset(); }
};

// ---- Selection by mask lists ---------------------------------------------------

struct SelectCase {
    // An empty vector gives an empty list, which selects every name in the table.
    std::vector<std::string> masks;
    const char* name;
    bool selected;
};

const SelectCase kSelectCases[] = {
    {{}, "a.txt", true},
    {{}, "deep\\dir\\file", true},
    {{}, "docs\\", true},
    {{"*.*"}, "a.txt", true},
    {{"*.*"}, "makefile", true},
    {{"*.*"}, "x\\y\\z.c", true},
    {{"*.*"}, "docs\\", true},

    {{"*.txt"}, "a.txt", true},
    {{"*.txt"}, "docs\\b.TXT", true},
    {{"*.txt"}, "x\\y\\c.txt", true},
    {{"*.txt"}, "a.txt2", false},
    {{"*.txt"}, "txt", false},
    {{"*.TXT"}, "docs/b.txt", true},  // slashes in the name count as backslashes

    {{"docs\\*.*"}, "docs\\a.txt", true},
    {{"docs\\*.*"}, "DOCS\\sub\\b.c", true},
    {{"docs\\*.*"}, "docs\\", true},
    {{"docs\\*.*"}, "a.txt", false},
    {{"docs\\*.*"}, "mydocs\\a.txt", false},
    {{"docs\\*.*"}, "docsx\\a.txt", false},
    {{"docs/*.*"}, "docs\\a.txt", true},

    {{"readme.txt"}, "README.TXT", true},
    {{"readme.txt"}, "docs\\readme.txt", false},
    {{"docs\\readme.txt"}, "docs\\readme.txt", true},
    {{"docs\\readme.txt"}, "readme.txt", false},
    {{"docs\\readme.txt"}, "docs\\sub\\readme.txt", false},
    {{"?.txt"}, "a.txt", true},
    {{"?.txt"}, "d\\a.txt", false},  // no leading star: top level only

    {{"*"}, "makefile", true},
    {{"*"}, "bin\\tool", true},
    {{"*"}, "a.txt", false},

    {{"a?c.*"}, "abc.txt", true},
    {{"a?c.*"}, "ac.txt", false},
    {{"*c"}, "abc", true},
    {{"*c"}, "abcd", false},

    {{"*.c", "*.h"}, "src\\x.h", true},
    {{"*.c", "*.h"}, "x.cpp", false},
    {{"docs\\", "*.c"}, "docs\\", true},  // a directory-only mask takes the directory entry
    {{"docs\\"}, "docs\\a.txt", false},
};

// Builds a new list for each row, so no mask carries over to the next one. The label repeats the
// name and its masks, because a failing loop would otherwise not tell which row it was in.
TEST_F(SelectTest, MaskListsSelectNames) {
    for (const SelectCase& c : kSelectCases) {
        MaskList masks(c.masks);
        std::string label = c.name + std::string(" by");
        for (const std::string& m : c.masks) label += " " + m;
        EXPECT_EQ(arj::MatchesMaskList(c.name, &masks.list), c.selected) << label;
    }
    // Covers the whole table: neither the appends nor the matches, including those that answer no,
    // may touch the status.
    EXPECT_EQ(arj::Status(), uint32_t{StatusOk});
}

// ---- Building and releasing lists ---------------------------------------------

struct SplitCase {
    // The text as a user would type it; the three fields after it are the parts expected in the
    // node. The directory keeps its closing backslash or colon, and the extension comes without
    // its dot.
    const char* mask;
    const char* dir;
    const char* name;
    const char* ext;
};

// The last dot starts the extension, so "a.b.c" gives "a.b" and "c". A drive colon ends the
// directory just as a slash does: "D:x.y" gives "D:" and "x". Forward slashes are stored as
// backslashes, but letters keep their case, which leaves any folding of case to the matching.
const SplitCase kSplitCases[] = {
    {"C:/Data/*.*", "C:\\Data\\", "*", "*"},
    {"docs\\readme.txt", "docs\\", "readme", "txt"},
    {"makefile", "", "makefile", ""},
    {"a.b.c", "", "a.b", "c"},
    {"DoCs/Sub/X.Txt", "DoCs\\Sub\\", "X", "Txt"},
    {"docs\\", "docs\\", "", ""},
    {"*.", "", "*", ""},
    {"D:x.y", "D:", "x", "y"},
};

TEST_F(SelectTest, AppendSplitsMasksAndKeepsTheirCase) {
    for (const SplitCase& c : kSplitCases) {
        MaskList masks({c.mask});
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(masks.list.Head, nullptr) << c.mask;
        const MaskNode* node = masks.list.Head;
        EXPECT_STREQ(node->MaskDir, c.dir) << c.mask;
        EXPECT_STREQ(node->MaskName, c.name) << c.mask;
        EXPECT_STREQ(node->MaskExt, c.ext) << c.mask;
        EXPECT_EQ(node->Next, nullptr);
    }
}

// Order matters here: the first mask given must be at Head and the last at Tail, with Next leading
// from one to the other.
TEST_F(SelectTest, AppendLinksAtTheTailAndDoneEmptiesTheList) {
    arj::SetStatus(StatusFileError);  // success leaves an earlier status alone
    MaskList masks({"*.c", "*.h", "docs\\*.*"});
    EXPECT_EQ(arj::Status(), uint32_t{StatusFileError});
    ASSERT_EQ(masks.Count(), 3u);
    EXPECT_STREQ(masks.list.Head->MaskExt, "c");
    EXPECT_STREQ(masks.list.Head->Next->MaskExt, "h");
    // With three nodes the second step from Head has to land on Tail, which proves that the chain
    // and the Tail pointer agree.
    EXPECT_EQ(masks.list.Head->Next->Next, masks.list.Tail);
    EXPECT_STREQ(masks.list.Tail->MaskDir, "docs\\");

    // Releases by hand what the destructor will release again at the end of the test. This works
    // only because DoneFileMaskList resets both pointers, as the next two lines check.
    DoneFileMaskList(&masks.list);
    EXPECT_EQ(masks.list.Head, nullptr);
    EXPECT_EQ(masks.list.Tail, nullptr);
    DoneFileMaskList(&masks.list);  // an empty list is released without harm
    EXPECT_EQ(AppendFileMask("x.y", &masks.list), 1);  // and can be reused
    // A single node is both ends of the list. An append to an emptied list that left Head or Tail
    // alone would fail here.
    EXPECT_EQ(masks.list.Head, masks.list.Tail);
}

// Counts the allocations of one successful append, then repeats an append once for each of them
// with that one failing. After every failure the list must look as it did before the call.
TEST_F(SelectTest, AllocationFailureLeavesTheListUnchanged) {
    MaskList masks({"first.txt"});
    arj::fault::StartCounting();
    // This append succeeds and stays, so the loop below works on a list of two nodes.
    ASSERT_EQ(AppendFileMask("probe.txt", &masks.list), 1);
    const int64_t allocations = arj::fault::Calls(arj::FaultSite::Alloc);
    arj::fault::Reset();
    ASSERT_GE(allocations, 2);  // the directory string and the node

    // Numbers start at 1, as FailAt expects. The loop relies on the mask with a directory needing
    // as many allocations as the probe without one; if it needed fewer, the last failure would not
    // strike and the append would return 1.
    for (int64_t n = 1; n <= allocations; ++n) {
        MaskNode* head = masks.list.Head;
        MaskNode* tail = masks.list.Tail;
        const size_t count = masks.Count();
        arj::SetStatus(StatusOk);
        arj::fault::FailAt(arj::FaultSite::Alloc, n);
        EXPECT_EQ(AppendFileMask("docs\\*.txt", &masks.list), 0) << "allocation " << n;
        EXPECT_EQ(arj::Status(), uint32_t{StatusNoMemory}) << "allocation " << n;
        EXPECT_EQ(masks.list.Head, head);
        EXPECT_EQ(masks.list.Tail, tail);
        // The old last node must not point to the node that failed, or a later walk would run into
        // released memory.
        EXPECT_EQ(tail->Next, nullptr);
        EXPECT_EQ(masks.Count(), count);
        arj::fault::Reset();
    }
    // A failed append on an empty list leaves it empty.
    MaskList empty;
    // Failing the second allocation lets the first succeed, so the append has something to give
    // back before it returns 0.
    arj::fault::FailAt(arj::FaultSite::Alloc, 2);
    EXPECT_EQ(AppendFileMask("*.*", &empty.list), 0);
    EXPECT_EQ(empty.list.Head, nullptr);
    EXPECT_EQ(empty.list.Tail, nullptr);
    // Anything the failed appends allocated would show in the sanitizer
    // build's leak check at exit.
}

// ---- Limits -------------------------------------------------------------------

TEST_F(SelectTest, MasksOfMoreThan255CharactersAreRefusedWithoutStatus) {
    // 201 characters with the backslash. That leaves 255 - 201 - 4 = 50 characters for the name
    // beside ".txt", which is the number the check on MaskName uses below.
    const std::string dir = std::string(200, 'd') + "\\";
    const std::string fits = dir + std::string(255 - dir.size() - 4, 'n') + ".txt";  // 255
    const std::string longName = std::string(255, 'n');                              // 255, no ext
    ASSERT_EQ(fits.size(), 255u);

    MaskList masks;
    EXPECT_EQ(AppendFileMask(fits.c_str(), &masks.list), 1);
    EXPECT_EQ(AppendFileMask(longName.c_str(), &masks.list), 1);
    ASSERT_EQ(masks.Count(), 2u);
    EXPECT_EQ(std::string(masks.list.Head->MaskDir), dir);
    EXPECT_EQ(std::string(masks.list.Head->MaskName), std::string(50, 'n'));
    // The name field on its own has to hold 255 characters and their terminator, since this mask
    // has neither directory nor extension.
    EXPECT_EQ(std::string(masks.list.Tail->MaskName), longName);
    // A name of the full 255 characters must still match the equally long mask, so the limits for
    // masks and for names meet without a gap.
    EXPECT_TRUE(arj::MatchesMaskList(fits.c_str(), &masks.list));

    // Refusals are not out-of-memory: the status stays what it was.
    for (uint32_t before : {uint32_t{StatusOk}, uint32_t{StatusFileError}}) {
        // Run with two different starting values, so that a refusal which sets the status is
        // caught even if the value it sets happens to equal one of them.
        arj::SetStatus(before);
        // 256 characters, the first length that is refused. The 5000 stars after it are far beyond
        // any field of the node.
        EXPECT_EQ(AppendFileMask((fits + "x").c_str(), &masks.list), 0);
        EXPECT_EQ(AppendFileMask(std::string(5000, '*').c_str(), &masks.list), 0);
        EXPECT_EQ(AppendFileMask(nullptr, &masks.list), 0);
        EXPECT_EQ(AppendFileMask("*.*", nullptr), 0);
        EXPECT_EQ(arj::Status(), before);
    }
    EXPECT_EQ(masks.Count(), 2u);
}

TEST_F(SelectTest, NamesOfMoreThan255CharactersAreSelectedOnlyByTheEmptyList) {
    // 100 + 1 + 150 + 4 = 255 characters, the longest name that masks can select; the "x" added
    // below makes it 256.
    const std::string name255 = std::string(100, 'd') + "\\" + std::string(150, 'f') + ".txt";
    const std::string name256 = name255 + "x";
    ASSERT_EQ(name255.size(), 255u);

    MaskList everything({"*.*"});
    EXPECT_TRUE(arj::MatchesMaskList(name255.c_str(), &everything.list));
    EXPECT_FALSE(arj::MatchesMaskList(name256.c_str(), &everything.list));
    EXPECT_FALSE(arj::MatchesMaskList(std::string(4000, 'a').c_str(), &everything.list));
    // Asks a single node directly, without the list function in front, so the length limit has to
    // hold in MatchesMask as well.
    EXPECT_FALSE(arj::MatchesMask(std::string(256, 'A').c_str(), everything.list.Head));

    // With no masks there is nothing to compare, so the length does not count: an empty list and a
    // null list both select the 256-character name.
    MaskList empty;
    EXPECT_TRUE(arj::MatchesMaskList(name256.c_str(), &empty.list));
    EXPECT_TRUE(arj::MatchesMaskList(name256.c_str(), nullptr));
}

TEST_F(SelectTest, MatchesMaskReadsUnterminatedFieldsOnlyWithinThem) {
    // A host can hand over a list whose fixed fields it filled itself.
    // An unterminated name field is taken as its first 255 characters.
    MaskList masks({"x"});
    MaskNode* node = masks.list.Head;
    // Overwrites the whole field, terminator included. Matching 255 letters but not 254 shows that
    // reading stops at exactly 255 and does not run on into the field behind it.
    std::memset(node->MaskName, 'A', sizeof(node->MaskName));
    EXPECT_TRUE(arj::MatchesMask(std::string(255, 'A').c_str(), node));
    EXPECT_FALSE(arj::MatchesMask(std::string(254, 'A').c_str(), node));
}

// Source and target may be the same buffer. Only letters change; backslash, dot, digit, dash and
// underscore come through as they are.
TEST_F(SelectTest, UpperCaseCopyWorksInPlaceAndIntoAnotherBuffer) {
    char out[32];
    arj::UpperCaseCopy("docs\\a.txt", out);
    EXPECT_STREQ(out, "DOCS\\A.TXT");
    char same[] = "Mixed_Case-1.c";
    arj::UpperCaseCopy(same, same);
    EXPECT_STREQ(same, "MIXED_CASE-1.C");
}

// ---- The wildcard rule --------------------------------------------------------

struct WildCase {
    // The text comes first and the pattern second, in the order WildMatch takes them.
    const char* text;
    const char* pattern;
    bool match;
};

// The character after a star is taken literally, even if it is another star; only a question mark
// keeps its meaning. "A**" therefore matches "A*" and not "AB", because the second star must be
// found in the text. "*?" needs at least one character, and "***" matches "X*Y" through the star
// in the middle.
const WildCase kWildCases[] = {
    {"", "", true},        {"A", "", false},        {"", "*", true},
    {"ABC", "*", true},    {"", "?", false},        {"A", "?", true},
    {"AB", "?", false},    {"", "*?", false},       {"X", "*?", true},
    {"ABC", "A*", true},   {"A", "A*", true},       {"ABC", "*B*", true},
    {"AC", "*B*", false},  {"ABAB", "*AB", true},   {"ABA", "*AB", false},
    {"A*", "A**", true},   {"AB", "A**", false},    {"A", "A**", false},
    {"X*Y", "***", true},  {"XY", "***", false},    {"**", "****", true},
    {"*", "**", true},     {"A", "**", false},      {"ABC", "A?C", true},
    {"AC", "A?C", false},  {"A?C", "A?C", true},    {"MISSISSIPPI", "M*ISS*PI", true},
    {"MISSISSIPPI", "M*ISS*PPX", false},
};

TEST_F(SelectTest, WildMatchFollowsTheStarRule) {
    for (const WildCase& c : kWildCases) {
        EXPECT_EQ(arj::WildMatch(c.text, c.pattern), c.match) << '"' << c.text << "\" by \"" << c.pattern << '"';
    }
}

// The rule exactly as described, by recursion; exponential on some patterns.
bool ReferenceMatch(const char* text, const char* pattern) {
    // A used-up pattern matches only a used-up text, so "A" by "" is false and "" by "" is true.
    if (*pattern == 0) return *text == 0;
    if (*pattern == '*') {
        // A star at the very end takes whatever is left, including nothing.
        if (pattern[1] == 0) return true;
        char c = pattern[1];
        // Tries each place where c occurs, not just the first. For "ABAB" by "*AB" the first A
        // leaves "BAB" against "B", which fails, and the second A succeeds. Each try uses up the
        // star and c together, hence pattern + 2.
        for (size_t i = 0; text[i] != 0; ++i) {
            if ((text[i] == c || c == '?') && ReferenceMatch(text + i + 1, pattern + 2)) return true;
        }
        return false;
    }
    // Reached with a letter or a question mark still to match, and both need a character of text.
    if (*text == 0) return false;
    if (*pattern == '?' || *pattern == *text) return ReferenceMatch(text + 1, pattern + 1);
    return false;
}

// The same recursion with every (text, pattern) position remembered, so it
// stays cheap on long inputs.
class MemoMatch {
public:
    // One cell for each pair of positions, with one row and one column extra because both
    // positions can stand at the end. -1 marks a pair not yet worked out.
    MemoMatch(const std::string& text, const std::string& pattern)
        : text_(text), pattern_(pattern), memo_((text.size() + 1) * (pattern.size() + 1), -1) {}
    bool Run() { return Match(0, 0); }

private:
    bool Match(size_t t, size_t p) {
        // The reference stays valid through the recursion because memo_ does not change size after
        // construction. Each deeper call moves forward in both strings, so a cell is not asked for
        // while it is still being computed.
        signed char& known = memo_[t * (pattern_.size() + 1) + p];
        if (known < 0) known = Compute(t, p) ? 1 : 0;
        return known == 1;
    }
    // Keeps to the same steps as ReferenceMatch, but goes through Match for the rest so that each
    // answer is remembered. A change to the star rule has to be made in both.
    bool Compute(size_t t, size_t p) {
        if (p == pattern_.size()) return t == text_.size();
        if (pattern_[p] == '*') {
            if (p + 1 == pattern_.size()) return true;
            char c = pattern_[p + 1];
            for (size_t i = t; i < text_.size(); ++i) {
                if ((text_[i] == c || c == '?') && Match(i + 1, p + 2)) return true;
            }
            return false;
        }
        if (t == text_.size()) return false;
        if (pattern_[p] == '?' || pattern_[p] == text_[t]) return Match(t + 1, p + 1);
        return false;
    }
    // Held by reference, so both strings must outlive the object. The callers pass named local
    // strings and use the object within a single expression.
    const std::string& text_;
    const std::string& pattern_;
    std::vector<signed char> memo_;
};

// Lengths run from 0 to maxLength inclusive, so empty strings occur. Repeating a letter in the
// alphabet makes it more frequent: "AAAAB" gives an A four times out of five. The alphabet must
// not be empty, as the upper bound of pick is its length less one.
std::string RandomString(std::mt19937& rng, const char* alphabet, size_t maxLength) {
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<size_t> pick(0, std::strlen(alphabet) - 1);
    std::string s(length(rng), ' ');
    for (char& ch : s) ch = alphabet[pick(rng)];
    return s;
}

TEST_F(SelectTest, WildMatchAgreesWithTheRecursiveRuleOnRandomCases) {
    // A fixed seed makes a failure repeatable. The distributions may still give other strings with
    // another standard library, so the bounds on matches are kept wide.
    std::mt19937 rng(20240613);
    int matches = 0;
    for (int i = 0; i < 200000; ++i) {
        // Stars are in the text as well, because a star after a star in the pattern has to find a
        // real one. The short lengths keep ReferenceMatch affordable.
        std::string text = RandomString(rng, "AB*", 10);
        std::string pattern = RandomString(rng, "AB*?", 8);
        bool expected = ReferenceMatch(text.c_str(), pattern.c_str());
        matches += expected ? 1 : 0;
        ASSERT_EQ(arj::WildMatch(text.c_str(), pattern.c_str()), expected)
            << '"' << text << "\" by \"" << pattern << '"';
    }
    // Of 200,000 cases between 5 and 95 percent must match; otherwise a WildMatch that gave one
    // constant answer could nearly pass.
    EXPECT_GT(matches, 10000);  // both answers are well represented
    EXPECT_LT(matches, 190000);
}

TEST_F(SelectTest, WildMatchAgreesWithTheRuleOnLongInputs) {
    std::mt19937 rng(77);
    for (int i = 0; i < 3000; ++i) {
        // Long runs of few letters with star-heavy patterns: the inputs on
        // which a plain recursion backtracks the most.
        std::string text = RandomString(rng, "AAAAB", 255);
        // Every third character is a star on average. MemoMatch gives the expected answer here, as
        // ReferenceMatch could take exponential time.
        std::string pattern = RandomString(rng, "A*A*?B", 40);
        ASSERT_EQ(arj::WildMatch(text.c_str(), pattern.c_str()), MemoMatch(text, pattern).Run())
            << '"' << text << "\" by \"" << pattern << '"';
    }
}

TEST_F(SelectTest, WildMatchHandlesHostilePatternsAtFullLength) {
    const std::string runOfA(255, 'A');
    // Seven times "*A" and then "*B", against a text with no B. Plain recursion would try every
    // choice of seven positions among 255, more than ten trillion, before giving up.
    const std::string hostile = "*A*A*A*A*A*A*A*B";
    EXPECT_FALSE(arj::WildMatch(runOfA.c_str(), hostile.c_str()));
    EXPECT_TRUE(arj::WildMatch((std::string(254, 'A') + "B").c_str(), hostile.c_str()));

    std::string manyStars;
    // 127 pairs make 254 characters and the B completes 255, as long as a mask may be.
    for (int i = 0; i < 127; ++i) manyStars += "*A";
    manyStars += "B";  // 255 characters
    EXPECT_FALSE(arj::WildMatch(runOfA.c_str(), manyStars.c_str()));
    EXPECT_EQ(arj::WildMatch(runOfA.c_str(), manyStars.c_str()), MemoMatch(runOfA, manyStars).Run());

    // Through a mask as a host would give it.
    MaskList masks({hostile + ".*"});
    // The extension "*" accepts "txt", so the answer rests on the name part, where the lower-case
    // letters first have to count as A.
    EXPECT_FALSE(arj::MatchesMaskList((std::string(250, 'a') + ".txt").c_str(), &masks.list));
}

// ---- The index over long lists ------------------------------------------------

// Appends every mask, whether or not the list takes it.
void AppendAll(const std::vector<std::string>& masks, FileMaskList* list) {
    // The results are dropped on purpose, unlike in the MaskList constructor: the random lists
    // below contain masks beyond 255 characters, which are refused.
    for (const std::string& mask : masks) AppendFileMask(mask.c_str(), list);
}

// Masks that select none of the names below, to lift a list over the
// length at which it is indexed.
std::vector<std::string> Fillers() {
    // The number in each name keeps the masks distinct, and the directory zz with extension q
    // occurs in none of the tricky names.
    std::vector<std::string> fillers;
    for (size_t i = 0; i < arj::MaskIndexMinimumMasks; ++i) fillers.push_back("zz\\filler" + std::to_string(i) + ".q");
    return fillers;
}

// Whether the index and the walk of list agree on name; a label on failure.
::testing::AssertionResult AgreesWithTheWalk(const arj::MaskIndex& index, const FileMaskList* list,
                                            const std::string& name) {
    // The walk serves as the reference answer. The list is written out only when the two differ,
    // which keeps the many agreeing calls cheap.
    const bool walked = arj::MatchesMaskList(name.c_str(), list);
    if (index.Selects(name.c_str()) == walked) return ::testing::AssertionSuccess();
    std::string label = "\"" + name + "\" walked " + (walked ? "selected" : "not selected") + ", list:";
    for (const MaskNode* node = list->Head; node != nullptr; node = node->Next)
        label += std::string(" [") + node->MaskDir + "|" + node->MaskName + "|" + node->MaskExt + "]";
    return ::testing::AssertionFailure() << label;
}

// Must stand before the two tables, which use it: globals in one source file are initialised in
// the order of their definition.
const std::string kLongDir = std::string(200, 'd') + "\\";
// For the bytes e4 and c4 the test does not say whether they count as one letter, only that index
// and walk treat them alike. The long names have 255 and 256 characters, one on each side of the
// limit.
const std::vector<std::string> kTrickyNames = {
    "a", "A.", "a.txt", "A.TXT", "a.b.c", "A.B", ".txt", ".", "..", "a..", "docs\\", "DOCS/", "docs\\readme.txt",
    "docs/README.TXT", "docs\\sub\\readme.txt", "readme.txt", "c:x.txt", "C:X.TXT", "c:\\x.txt", "\\x.txt",
    "dir.ext\\file", "DIR.EXT/FILE.", "x\\y\\z", "\xe4.txt", "\xc4.TXT", "a*b", "a?", "*", "",
    kLongDir + std::string(50, 'n') + ".txt", kLongDir + std::string(51, 'n') + ".txt", std::string(255, 'n'),
    std::string(256, 'n'),
};
// Masks with and without wildcards are mixed, so the index has to give the right answer for both
// in one list.
const std::vector<std::string> kTrickyMasks = {
    "a", "a.", "A.txt", "a.b.c", "a.b", ".txt", ".", "docs\\", "docs/readme.txt", "readme.TXT", "c:x.txt",
    "C:\\x.txt", "\\x.txt", "dir.ext\\file", "x/y/z", "\xe4.txt", "*.txt", "?", "a*", "a.*", "*", "docs\\*.*",
    "*\\x.txt", "", kLongDir + std::string(50, 'n') + ".txt", std::string(255, 'n'),
};

TEST_F(SelectTest, IndexAgreesWithTheWalkOnTrickyNames) {
    // Each mask alone among fillers, then all of them together.
    std::vector<std::vector<std::string>> lists;
    // A mask on its own cannot be covered up by a broad one such as "*", which would select the
    // name anyway.
    for (const std::string& mask : kTrickyMasks) {
        lists.push_back(Fillers());
        lists.back().push_back(mask);
    }
    lists.push_back(kTrickyMasks);
    lists.back().insert(lists.back().end(), kTrickyMasks.begin(), kTrickyMasks.end());  // duplicates too
    for (const std::vector<std::string>& masks : lists) {
        MaskList list;
        AppendAll(masks, &list.list);
        const arj::MaskIndex index(&list.list);
        // An index that was not built walks the list itself, and the comparison below would then
        // prove nothing.
        ASSERT_TRUE(index.Built());
        for (const std::string& name : kTrickyNames) EXPECT_TRUE(AgreesWithTheWalk(index, &list.list, name));
    }
    EXPECT_EQ(arj::Status(), uint32_t{StatusOk});
}

// A name the mask selects or nearly selects: wildcards filled in, case and
// slashes changed, sometimes a character more.
std::string NameNear(std::mt19937& rng, std::string mask) {
    for (char& ch : mask) {
        // A star becomes exactly one character. A dot among the choices can move the border
        // between name and extension, which gives near misses.
        if (ch == '*' || ch == '?') ch = "ab."[rng() % 3];
        if (rng() % 4 == 0) ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
        if (ch == '\\' && rng() % 2 == 0) ch = '/';
    }
    // The position may also be the end, hence size() + 1, which also keeps the remainder defined
    // for an empty mask.
    if (rng() % 4 == 0) mask.insert(mask.begin() + static_cast<std::ptrdiff_t>(rng() % (mask.size() + 1)), "a.\\"[rng() % 3]);
    return mask;
}

TEST_F(SelectTest, IndexAgreesWithTheWalkOnRandomNamesAndLists) {
    std::mt19937 rng(16);
    const char* plain = "aB.\\/:\xe4";
    const char* wild = "aB.\\*?";
    int selected = 0;
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> masks;
        // From 0 to 39 masks, so empty lists, which select everything, turn up as well.
        const size_t count = rng() % 40;
        for (size_t i = 0; i < count; ++i) {
            std::string mask = RandomString(rng, rng() % 5 == 0 ? wild : plain, 9);
            // 240 to 259 letters behind up to 9 characters give 240 to 268 in all, so some of
            // these masks fit and others are refused.
            if (rng() % 30 == 0) mask = RandomString(rng, plain, 9) + std::string(240 + rng() % 20, 'n');
            masks.push_back(mask);
        }
        MaskList list;
        AppendAll(masks, &list.list);
        const arj::MaskIndex index(&list.list);
        for (int i = 0; i < 20; ++i) {
            // The check for an empty vector comes first because the remainder by masks.size()
            // would otherwise divide by zero.
            const std::string name = !masks.empty() && rng() % 2 == 0 ? NameNear(rng, masks[rng() % masks.size()])
                                                                      : RandomString(rng, plain, 9);
            ASSERT_TRUE(AgreesWithTheWalk(index, &list.list, name));
            selected += arj::MatchesMaskList(name.c_str(), &list.list) ? 1 : 0;
            ++checked;
        }
    }
    // 300 rounds of 20 names make 6000 checks, of which more than 600 and fewer than 5400 must be
    // selected.
    EXPECT_GT(selected, checked / 10);  // both answers are well represented
    EXPECT_LT(selected, checked * 9 / 10);
}

TEST_F(SelectTest, IndexWithoutMemoryWalksTheListWithoutStatus) {
    MaskList list;
    AppendAll(kTrickyMasks, &list.list);
    // Armed after the list is complete, so the failure strikes the index and not an append.
    arj::fault::FailAt(arj::FaultSite::Alloc, 1);
    const arj::MaskIndex index(&list.list);
    EXPECT_FALSE(index.Built());
    for (const std::string& name : kTrickyNames) EXPECT_TRUE(AgreesWithTheWalk(index, &list.list, name));
    EXPECT_EQ(arj::Status(), uint32_t{StatusOk});

    // A host-made node whose directory is too long selects nothing, indexed or not.
    MaskNode* node = list.list.Head;
    char longDir[300];
    std::memset(longDir, 'D', sizeof longDir - 1);
    longDir[sizeof longDir - 1] = 0;
    // The list still has to release the original string, so the pointer is put back before the
    // list goes out of scope; the array on the stack must not reach DoneFileMaskList.
    char* kept = node->MaskDir;
    node->MaskDir = longDir;
    // The fault armed above has struck once already, so this index gets its memory without a
    // Reset.
    const arj::MaskIndex built(&list.list);
    EXPECT_TRUE(built.Built());
    for (const std::string& name : kTrickyNames) EXPECT_TRUE(AgreesWithTheWalk(built, &list.list, name));
    node->MaskDir = kept;

    // A null list selects everything through the index too, even a name of 300 characters.
    const arj::MaskIndex none(nullptr);
    EXPECT_TRUE(none.Selects(std::string(300, 'x').c_str()));
}

}  // namespace
