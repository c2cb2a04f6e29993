// The tree walk, run as a whole program on the in-memory host: which
// directories it enters, in what order it passes and removes them, exactly
// what it prints, and where it stands when it ends.
//
// Every run begins in D:\DATA and works on C:, so the driver's return to
// D:\DATA at the end leaves C:'s current directory where the walk stopped.
// Each case runs three times: with search positions that stay put, with
// positions that move when an entry before them is removed (so a resumed
// search can land on the wrong entry), and with no positions at all.  The
// output must be the same byte for byte each time.

#include "memory_host/memory_host.h"
#include "run/run_state.h"
#include "walk_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace mh = memory_host;
using namespace walk_output;

namespace {

// A walk that repeats itself keeps entering directories; after this many
// entries every change of directory fails, so such a walk stops (and its
// output shows it) instead of hanging the suite.
constexpr int RUNAWAY_ENTERS = 20000;

// `relative` below directory `root` ("C:\" or "C:\S").
std::string below(const std::string& root, const std::string& relative)
{
    if (relative.empty())
        return root;
    return root.back() == '\\' ? root + relative : root + "\\" + relative;
}

std::string S(const std::string& relative = "")
{
    return below("C:\\S", relative);
}

// Makes `root` and the directories `relative` below it, in listing order,
// each holding one old file F.TMP (listed before its subdirectories).
void tree(const std::string& root, std::initializer_list<std::string> relative)
{
    ASSERT_EQ(mh::add_directory(root.c_str()), 0) << root;
    ASSERT_EQ(mh::add_file(below(root, "F.TMP").c_str()), 0) << root;
    for (const std::string& name : relative) {
        std::string path = below(root, name);
        ASSERT_EQ(mh::add_directory(path.c_str()), 0) << path;
        ASSERT_EQ(mh::add_file(below(path, "F.TMP").c_str()), 0) << path;
    }
}

// A stamp after the clock of a fresh machine (1992-02-10 15:30:00), so the
// default cutoff keeps the file.
const mh::Moment NEWER = {1992, 3, 1, 12, 0, 0};


std::string position_name(const ::testing::TestParamInfo<mh::Positions>& info)
{
    switch (info.param) {
    case mh::Positions::stable: return "kept";
    case mh::Positions::shifting: return "shifting";
    case mh::Positions::none: return "none";
    }
    return "unknown";
}

class TreeWalk : public ::testing::TestWithParam<mh::Positions> {
protected:
    void fresh()
    {
        mh::reset();
        mh::set_positions(GetParam());
        mh::add_directory("D:\\DATA");
        mh::set_current("D:\\DATA");
        mh::fail(mh::Op::change_directory, "", RUNAWAY_ENTERS);
    }

    void SetUp() override { fresh(); }

    // One search at a time, each closed, each opened and read by the rules.
    void expect_searches_closed()
    {
        EXPECT_EQ(mh::searches_open(), 0);
        EXPECT_LE(mh::most_searches_open(), 1);
        EXPECT_EQ(mh::protocol_errors(), 0);
    }

    void check(const WalkCase& c)
    {
        SCOPED_TRACE(c.name);
        fresh();
        run_walk_case(c);
    }

    void check_all(const std::vector<WalkCase>& cases)
    {
        for (const WalkCase& c : cases)
            check(c);
    }
};

// ---------------------------------------------------------------------------
// The worked example: C:\S holds A and B, A holds A1.

void worked_tree()
{
    tree("C:\\S", {"A", "A\\A1", "B"});
}

const std::vector<std::string> ALL_FILES = {S("F.TMP"), S("A\\F.TMP"), S("A\\A1\\F.TMP"), S("B\\F.TMP")};
const std::vector<std::string> ALL_DIRECTORIES = {S("A"), S("A\\A1"), S("B")};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(TreeWalk, WorkedExample)
{
    const std::string walk_rdl = status(S()) +
                                 // the descent: A, then A1, which has no subdirectory
                                 status(S("A")) + status(S("A\\A1")) +
                                 // the pass of A1, the climb, no sibling of A1
                                 deleted(S("A\\A1\\F.TMP")) + status(S("A")) +
                                 // the pass of A, the drop of A1, the climb
                                 deleted(S("A\\F.TMP")) + removed(S("A\\A1")) + status(S()) +
                                 // B follows A: A is dropped, B entered and passed
                                 removed(S("A")) + status(S("B")) + deleted(S("B\\F.TMP")) +
                                 // the climb, no sibling of B, the pass of S, the drop of B
                                 status(S()) + deleted(S("F.TMP")) + removed(S("B"));
    const std::string walk_rl = status(S()) + status(S("A")) + status(S("A\\A1")) + deleted(S("A\\A1\\F.TMP")) +
                                status(S("A")) + deleted(S("A\\F.TMP")) + status(S()) + status(S("B")) +
                                deleted(S("B\\F.TMP")) + status(S()) + deleted(S("F.TMP"));
    const std::vector<std::string> passes = {"pass C:\\S\\A\\A1", "pass C:\\S\\A", "pass C:\\S\\B", "pass C:\\S"};

    check_all({
        {"-RDL", worked_tree, {"-RDL", "C:\\S\\*.TMP"}, walk_rdl + RETURN, "C:\\S", {S()},
         joined(ALL_FILES, ALL_DIRECTORIES),
         {"pass C:\\S\\A\\A1", "pass C:\\S\\A", "remove C:\\S\\A\\A1", "remove C:\\S\\A", "pass C:\\S\\B",
          "pass C:\\S", "remove C:\\S\\B"}},
        {"-RL: the same enters and passes, nothing removed", worked_tree, {"-RL", "C:\\S\\*.TMP"},
         walk_rl + RETURN, "C:\\S", ALL_DIRECTORIES, ALL_FILES, passes},
        {"-RDLT: every file and drop reported, nothing deleted or removed", worked_tree,
         {"-RDLT", "C:\\S\\*.TMP"}, test_banner() + walk_rdl + RETURN + "\n" + test_banner(), "C:\\S",
         joined(ALL_FILES, ALL_DIRECTORIES), {}, passes},
        {"-RDT: the same without status lines", worked_tree, {"-RDT", "C:\\S\\*.TMP"},
         test_banner() + deleted(S("A\\A1\\F.TMP")) + deleted(S("A\\F.TMP")) + removed(S("A\\A1")) +
             removed(S("A")) + deleted(S("B\\F.TMP")) + deleted(S("F.TMP")) + removed(S("B")) + "\n" +
             test_banner(),
         "C:\\S", joined(ALL_FILES, ALL_DIRECTORIES), {}, passes},
    });
}

// ---------------------------------------------------------------------------
// Start directories in which the walk is one file pass, and a drive root.

TEST_P(TreeWalk, StartDirectoryWithNothingToEnter)
{
    const std::string one_pass = status(S()) + deleted(S("F.TMP")) + RETURN;
    auto with_bits = [] {
        tree("C:\\S", {});
        // Read-only and archive directories are reported but not taken;
        // hidden and system ones are not reported; a dot name is never
        // taken.
        const struct {
            const char* name;
            uint16_t attributes;
        } directories[] = {
            {"RO", FILE_DIRECTORY | FILE_READONLY}, {"AR", FILE_DIRECTORY | FILE_ARCHIVE},
            {"RA", FILE_DIRECTORY | FILE_READONLY | FILE_ARCHIVE}, {"HID", FILE_DIRECTORY | FILE_HIDDEN},
            {"SYS", FILE_DIRECTORY | FILE_SYSTEM}, {".DOT", FILE_DIRECTORY},
        };
        for (const auto& d : directories) {
            ASSERT_EQ(mh::add_directory(S(d.name).c_str(), d.attributes), 0) << d.name;
            ASSERT_EQ(mh::add_file(S(std::string(d.name) + "\\F.TMP").c_str()), 0) << d.name;
        }
    };
    check_all({
        {"no subdirectory", [] { tree("C:\\S", {}); }, {"-RDL", "C:\\S\\*.TMP"}, one_pass, "C:\\S", {S()},
         {S("F.TMP")}, {"pass C:\\S"}},
        {"only subdirectories with further bits or dot names", with_bits, {"-RDL", "C:\\S\\*.TMP"}, one_pass,
         "C:\\S",
         {S("RO\\F.TMP"), S("AR\\F.TMP"), S("RA\\F.TMP"), S("HID\\F.TMP"), S("SYS\\F.TMP"), S(".DOT\\F.TMP")},
         {S("F.TMP")}, {"pass C:\\S"}},
    });
}

TEST_P(TreeWalk, DriveRootAsStartDirectory)
{
    check({"C:\\", [] { tree("C:\\", {"A", "A\\A1", "B"}); }, {"-RDL", "C:\\*.TMP"},
           status("C:\\") + status("C:\\A") + status("C:\\A\\A1") + deleted("C:\\A\\A1\\F.TMP") +
               status("C:\\A") + deleted("C:\\A\\F.TMP") + removed("C:\\A\\A1") + status("C:\\") +
               removed("C:\\A") + status("C:\\B") + deleted("C:\\B\\F.TMP") + status("C:\\") +
               deleted("C:\\F.TMP") + removed("C:\\B") + RETURN,
           "C:\\", {"C:\\"}, {"C:\\A", "C:\\B", "C:\\F.TMP"},
           {"pass C:\\A\\A1", "pass C:\\A", "remove C:\\A\\A1", "remove C:\\A", "pass C:\\B", "pass C:\\",
            "remove C:\\B"}});
}

// ---------------------------------------------------------------------------
// Directories that cannot be entered.

TEST_P(TreeWalk, DirectoryThatCannotBeEntered)
{
    check_all({
        // The first subdirectory of the start directory: the walk is the
        // pass of C:\S alone, and Y is never looked at.
        {"first of the start directory",
         [] {
             tree("C:\\S", {"X", "Y"});
             mh::fail(mh::Op::change_directory, "C:\\S\\X");
         },
         {"-RDL", "C:\\S\\*.TMP"}, status(S()) + not_found(S("X")) + deleted(S("F.TMP")) + RETURN, "C:\\S",
         {S("X\\F.TMP"), S("Y\\F.TMP")}, {S("F.TMP")}, {"pass C:\\S"}},
        // The first subdirectory of P: P is passed at once, P2 never, P is
        // kept, and the walk goes on with Q.
        {"first of a deeper directory",
         [] {
             tree("C:\\S", {"P", "P\\P1", "P\\P2", "Q"});
             mh::fail(mh::Op::change_directory, "C:\\S\\P\\P1");
         },
         {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("P")) + not_found(S("P\\P1")) + deleted(S("P\\F.TMP")) + status(S()) +
             kept(S("P")) + status(S("Q")) + deleted(S("Q\\F.TMP")) + status(S()) + deleted(S("F.TMP")) +
             removed(S("Q")) + RETURN,
         "C:\\S", {S("P\\P1\\F.TMP"), S("P\\P2\\F.TMP")}, {S("P\\F.TMP"), S("Q"), S("F.TMP")},
         {"pass C:\\S\\P", "remove refused C:\\S\\P", "pass C:\\S\\Q", "pass C:\\S", "remove C:\\S\\Q"}},
        // A sibling between two others: the walk goes on with B after it,
        // does not walk A again, and neither passes nor removes X.
        {"a next sibling",
         [] {
             tree("C:\\S", {"A", "A\\A1", "X", "B"});
             mh::fail(mh::Op::change_directory, "C:\\S\\X");
         },
         {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("A")) + status(S("A\\A1")) + deleted(S("A\\A1\\F.TMP")) + status(S("A")) +
             deleted(S("A\\F.TMP")) + removed(S("A\\A1")) + status(S()) + removed(S("A")) + not_found(S("X")) +
             status(S("B")) + deleted(S("B\\F.TMP")) + status(S()) + deleted(S("F.TMP")) + removed(S("B")) +
             RETURN,
         "C:\\S", {S("X\\F.TMP")}, {S("A"), S("B"), S("F.TMP")},
         {"pass C:\\S\\A\\A1", "pass C:\\S\\A", "remove C:\\S\\A\\A1", "remove C:\\S\\A", "pass C:\\S\\B",
          "pass C:\\S", "remove C:\\S\\B"}},
        {"two next siblings in a row",
         [] {
             tree("C:\\S", {"A", "X", "Y", "B"});
             mh::fail(mh::Op::change_directory, "C:\\S\\X");
             mh::fail(mh::Op::change_directory, "C:\\S\\Y");
         },
         {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("A")) + deleted(S("A\\F.TMP")) + status(S()) + removed(S("A")) +
             not_found(S("X")) + not_found(S("Y")) + status(S("B")) + deleted(S("B\\F.TMP")) + status(S()) +
             deleted(S("F.TMP")) + removed(S("B")) + RETURN,
         "C:\\S", {S("X\\F.TMP"), S("Y\\F.TMP")}, {S("A"), S("B")}},
        // The last sibling: after it comes the pass of the parent, and the
        // drop that follows is not the failed sibling's.
        {"the last sibling",
         [] {
             tree("C:\\S", {"A", "X"});
             mh::fail(mh::Op::change_directory, "C:\\S\\X");
         },
         {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("A")) + deleted(S("A\\F.TMP")) + status(S()) + removed(S("A")) +
             not_found(S("X")) + deleted(S("F.TMP")) + RETURN,
         "C:\\S", {S("X\\F.TMP")}, {S("A"), S("F.TMP")},
         {"pass C:\\S\\A", "remove C:\\S\\A", "pass C:\\S"}},
        // The last sibling inside P: P is passed, and kept since X stays.
        {"the last sibling in a deeper directory",
         [] {
             tree("C:\\S", {"P", "P\\P1", "P\\X"});
             mh::fail(mh::Op::change_directory, "C:\\S\\P\\X");
         },
         {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("P")) + status(S("P\\P1")) + deleted(S("P\\P1\\F.TMP")) + status(S("P")) +
             removed(S("P\\P1")) + not_found(S("P\\X")) + deleted(S("P\\F.TMP")) + status(S()) +
             deleted(S("F.TMP")) + kept(S("P")) + RETURN,
         "C:\\S", {S("P\\X\\F.TMP")}, {S("P\\P1"), S("P\\F.TMP")},
         {"pass C:\\S\\P\\P1", "remove C:\\S\\P\\P1", "pass C:\\S\\P", "pass C:\\S", "remove refused C:\\S\\P"}},
        // The climb from A1 to A (the second entering of A) fails: the walk
        // ends in A1, and neither A, B nor C:\S is passed.
        {"a parent on the climb",
         [] {
             tree("C:\\S", {"A", "A\\A1", "B"});
             mh::fail(mh::Op::change_directory, "C:\\S\\A", 2, mh::Repeat::once);
         },
         {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("A")) + status(S("A\\A1")) + deleted(S("A\\A1\\F.TMP")) + not_found(S("A")) +
             RETURN,
         "C:\\S\\A\\A1", {S("A\\A1"), S("A\\F.TMP"), S("B\\F.TMP"), S("F.TMP")}, {S("A\\A1\\F.TMP")},
         {"pass C:\\S\\A\\A1"}},
    });
}

// ---------------------------------------------------------------------------
// What keeps a directory: subdirectories that are not walked, and files
// that stay.

TEST_P(TreeWalk, SubdirectoriesWithFurtherBitsKeepTheirParent)
{
    check({"read-only and archive below P",
           [] {
               tree("C:\\S", {"P", "P\\N"});
               ASSERT_EQ(mh::add_directory("C:\\S\\P\\RO", FILE_DIRECTORY | FILE_READONLY), 0);
               ASSERT_EQ(mh::add_directory("C:\\S\\P\\AR", FILE_DIRECTORY | FILE_ARCHIVE), 0);
               ASSERT_EQ(mh::add_file("C:\\S\\P\\RO\\F.TMP"), 0);
               ASSERT_EQ(mh::add_directory("C:\\S\\P\\AR\\EMPTY"), 0);
               ASSERT_EQ(mh::add_directory("C:\\S\\P\\LAST"), 0);
           },
           {"-RDL", "C:\\S\\*.TMP"},
           // N and LAST are walked and removed; RO and AR (between them)
           // are passed over, and so P stays.
           status(S()) + status(S("P")) + status(S("P\\N")) + deleted(S("P\\N\\F.TMP")) + status(S("P")) +
               removed(S("P\\N")) + status(S("P\\LAST")) + status(S("P")) + deleted(S("P\\F.TMP")) +
               removed(S("P\\LAST")) + status(S()) + deleted(S("F.TMP")) + kept(S("P")) + RETURN,
           "C:\\S", {S("P\\RO\\F.TMP"), S("P\\AR\\EMPTY")}, {S("P\\N"), S("P\\LAST"), S("P\\F.TMP")},
           {"pass C:\\S\\P\\N", "remove C:\\S\\P\\N", "pass C:\\S\\P\\LAST", "pass C:\\S\\P",
            "remove C:\\S\\P\\LAST", "pass C:\\S", "remove refused C:\\S\\P"}});
}

TEST_P(TreeWalk, DirectoryKeepingAFileKeepsEveryDirectoryAboveIt)
{
    // C:\S\A\B\KEEP.TMP stays; B and A are refused in turn.
    auto keeping = [](uint16_t attributes, const mh::Moment& written, const char* keys) {
        return [=] {
            ASSERT_EQ(mh::add_file("C:\\S\\A\\B\\KEEP.TMP", attributes, written), 0);
            mh::queue_keys(keys);
        };
    };
    auto expected = [](const std::string& pass_of_b) {
        return status(S()) + status(S("A")) + status(S("A\\B")) + pass_of_b + status(S("A")) +
               kept(S("A\\B")) + status(S()) + kept(S("A")) + RETURN;
    };
    const std::vector<std::string> order = {"pass C:\\S\\A\\B", "pass C:\\S\\A", "remove refused C:\\S\\A\\B",
                                            "pass C:\\S", "remove refused C:\\S\\A"};
    const std::string keep = S("A\\B\\KEEP.TMP");
    check_all({
        {"written after the cutoff", keeping(FILE_NORMAL, NEWER, ""), {"-RDL", "C:\\S\\*.TMP"}, expected(""),
         "C:\\S", {keep}, {}, order},
        {"hidden, without H", keeping(FILE_HIDDEN, mh::DEFAULT_FILE_TIME, ""), {"-RDL", "C:\\S\\*.TMP"},
         expected(""), "C:\\S", {keep}, {}, order},
        {"system, without S", keeping(FILE_SYSTEM, mh::DEFAULT_FILE_TIME, ""), {"-RDL", "C:\\S\\*.TMP"},
         expected(""), "C:\\S", {keep}, {}, order},
        {"read-only, force declined", keeping(FILE_READONLY, mh::DEFAULT_FILE_TIME, "n"),
         {"-RDL", "C:\\S\\*.TMP"}, expected("Unable to remove " + keep + ", Are you sure (Y/N)? n\n"), "C:\\S",
         {keep}, {}, order},
    });
}

// ---------------------------------------------------------------------------
// Names: alike, equal to the start directory's, and in mixed letter case.

TEST_P(TreeWalk, NamesThatCouldBeTakenForOneAnother)
{
    auto alike = [] { tree("C:\\S", {"AB", "AB\\X", "A", "A\\Y"}); };
    auto work = [] { tree("C:\\WORK", {"WORK", "ZZZ"}); };
    check_all({
        // A is sought after it is done while AB, which begins like it,
        // still stands before it.
        {"AB then A, kept", alike, {"-RL", "C:\\S\\*.TMP"},
         status(S()) + status(S("AB")) + status(S("AB\\X")) + deleted(S("AB\\X\\F.TMP")) + status(S("AB")) +
             deleted(S("AB\\F.TMP")) + status(S()) + status(S("A")) + status(S("A\\Y")) +
             deleted(S("A\\Y\\F.TMP")) + status(S("A")) + deleted(S("A\\F.TMP")) + status(S()) +
             deleted(S("F.TMP")) + RETURN,
         "C:\\S", {S("AB\\X"), S("A\\Y")}, {S("F.TMP")},
         {"pass C:\\S\\AB\\X", "pass C:\\S\\AB", "pass C:\\S\\A\\Y", "pass C:\\S\\A", "pass C:\\S"}},
        {"AB then A, removed", alike, {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("AB")) + status(S("AB\\X")) + deleted(S("AB\\X\\F.TMP")) + status(S("AB")) +
             deleted(S("AB\\F.TMP")) + removed(S("AB\\X")) + status(S()) + removed(S("AB")) + status(S("A")) +
             status(S("A\\Y")) + deleted(S("A\\Y\\F.TMP")) + status(S("A")) + deleted(S("A\\F.TMP")) +
             removed(S("A\\Y")) + status(S()) + deleted(S("F.TMP")) + removed(S("A")) + RETURN,
         "C:\\S", {S()}, {S("AB"), S("A")}},
        // C:\WORK\WORK bears the start directory's last name.
        {"WORK in C:\\WORK, kept", work, {"-RL", "C:\\WORK\\*.TMP"},
         status("C:\\WORK") + status("C:\\WORK\\WORK") + deleted("C:\\WORK\\WORK\\F.TMP") + status("C:\\WORK") +
             status("C:\\WORK\\ZZZ") + deleted("C:\\WORK\\ZZZ\\F.TMP") + status("C:\\WORK") +
             deleted("C:\\WORK\\F.TMP") + RETURN,
         "C:\\WORK", {"C:\\WORK\\WORK", "C:\\WORK\\ZZZ"}, {"C:\\WORK\\F.TMP"},
         {"pass C:\\WORK\\WORK", "pass C:\\WORK\\ZZZ", "pass C:\\WORK"}},
        {"WORK in C:\\WORK, removed", work, {"-RDL", "C:\\WORK\\*.TMP"},
         status("C:\\WORK") + status("C:\\WORK\\WORK") + deleted("C:\\WORK\\WORK\\F.TMP") + status("C:\\WORK") +
             removed("C:\\WORK\\WORK") + status("C:\\WORK\\ZZZ") + deleted("C:\\WORK\\ZZZ\\F.TMP") +
             status("C:\\WORK") + deleted("C:\\WORK\\F.TMP") + removed("C:\\WORK\\ZZZ") + RETURN,
         "C:\\WORK", {"C:\\WORK"}, {"C:\\WORK\\WORK", "C:\\WORK\\ZZZ"}},
        // The descent enters a name as the search reports it; a sibling is
        // entered upper-cased; the finished Work is found again whatever
        // its case.
        {"letter case", [] { tree("C:\\S", {"Work", "Work\\Deep", "Next"}); }, {"-RL", "C:\\S\\*.TMP"},
         status(S()) + status(S("Work")) + status(S("Work\\Deep")) + deleted(S("Work\\Deep\\F.TMP")) +
             status(S("Work")) + deleted(S("Work\\F.TMP")) + status(S()) + status(S("NEXT")) +
             deleted(S("NEXT\\F.TMP")) + status(S()) + deleted(S("F.TMP")) + RETURN,
         "C:\\S", {S("Work\\Deep"), S("Next")}, {S("F.TMP")},
         {"pass C:\\S\\Work\\Deep", "pass C:\\S\\Work", "pass C:\\S\\NEXT", "pass C:\\S"}},
        {"letter case, removed", [] { tree("C:\\S", {"Work", "Next"}); }, {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("Work")) + deleted(S("Work\\F.TMP")) + status(S()) + removed(S("Work")) +
             status(S("NEXT")) + deleted(S("NEXT\\F.TMP")) + status(S()) + deleted(S("F.TMP")) +
             removed(S("NEXT")) + RETURN,
         "C:\\S", {S()}, {S("Work"), S("Next")},
         {"pass C:\\S\\Work", "remove C:\\S\\Work", "pass C:\\S\\NEXT", "pass C:\\S", "remove C:\\S\\NEXT"}},
    });
}

// The events name the paths as the walk gave them to the host.
TEST_P(TreeWalk, LetterCaseOfTheEnteredPaths)
{
    tree("C:\\S", {"Work", "Next"});
    mh::run({"-R", "C:\\S\\*.TMP"});
    EXPECT_EQ(mh::after_banner(mh::output()), "");
    EXPECT_EQ(mh::events_of("enter"),
              (std::vector<std::string>{"enter C:\\S", "enter C:\\S\\Work", "enter C:\\S", "enter C:\\S\\NEXT",
                                        "enter C:\\S", "enter D:\\DATA"}));
    expect_searches_closed();
}

// ---------------------------------------------------------------------------
// The messages of removal with and without L and T.

TEST_P(TreeWalk, RemovalMessages)
{
    // A is emptied and removed; B keeps a new file.
    auto build = [] {
        tree("C:\\S", {"A"});
        ASSERT_EQ(mh::add_file("C:\\S\\B\\NEW.TMP", FILE_NORMAL, NEWER), 0);
    };
    check_all({
        {"D alone: removals are silent, refusals are not", build, {"-RD", "C:\\S\\*.TMP"}, kept(S("B")), "C:\\S",
         {S("B\\NEW.TMP")}, {S("A"), S("F.TMP")},
         {"pass C:\\S\\A", "remove C:\\S\\A", "pass C:\\S\\B", "pass C:\\S", "remove refused C:\\S\\B"}},
        {"D and T: every directory left is reported, full or not", build, {"-RDT", "C:\\S\\*.TMP"},
         test_banner() + deleted(S("A\\F.TMP")) + removed(S("A")) + deleted(S("F.TMP")) + removed(S("B")) + "\n" +
             test_banner(),
         "C:\\S", {S("A\\F.TMP"), S("B\\NEW.TMP"), S("F.TMP")}, {}, {"pass C:\\S\\A", "pass C:\\S\\B", "pass C:\\S"}},
    });
}

// ---------------------------------------------------------------------------
// Paths longer than a path buffer holds.

TEST_P(TreeWalk, EntryWhosePathIsTooLong)
{
    // C:\S\<200 L>\<60 M> is 266 characters: it cannot be entered.  Its
    // siblings are walked, its parent is kept.
    const std::string longer = std::string(200, 'L');
    const std::string l = S(longer);
    const std::string many_m = std::string(60, 'M');
    const std::string m = below(l, many_m);
    ASSERT_GT(m.size(), static_cast<size_t>(PATH_CAPACITY - 1));
    auto build = [longer](std::vector<std::string> names) {
        return [longer, names] {
            tree("C:\\S", {longer});
            for (const std::string& name : names)
                tree(below(S(longer), name), {});
        };
    };
    check_all({
        {"first in its directory", build({many_m, "C"}),
         {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(l) + too_long(m) + status(below(l, "C")) + deleted(below(l, "C\\F.TMP")) +
             status(l) + deleted(below(l, "F.TMP")) + removed(below(l, "C")) + status(S()) + deleted(S("F.TMP")) +
             kept(l) + RETURN,
         "C:\\S", {l}, {below(l, "C"), below(l, "F.TMP")},
         {"pass " + below(l, "C"), "pass " + l, "remove " + below(l, "C"), "pass C:\\S", "remove refused " + l}},
        {"between two siblings",
         build({"C", many_m, "E"}), {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(l) + status(below(l, "C")) + deleted(below(l, "C\\F.TMP")) + status(l) +
             too_long(m) + removed(below(l, "C")) + status(below(l, "E")) + deleted(below(l, "E\\F.TMP")) +
             status(l) + deleted(below(l, "F.TMP")) + removed(below(l, "E")) + status(S()) + deleted(S("F.TMP")) +
             kept(l) + RETURN,
         "C:\\S", {l}, {below(l, "C"), below(l, "E"), below(l, "F.TMP")}},
    });
}

// ---------------------------------------------------------------------------
// Many siblings: the same output whether the parent's listing is resumed
// or read again from its start.

TEST_P(TreeWalk, ManySiblings)
{
    constexpr int COUNT = 150;
    auto name = [](int i) {
        char text[8];
        std::snprintf(text, sizeof text, "D%03d", i);
        return std::string(text);
    };
    auto build = [name] {
        ASSERT_EQ(mh::add_directory("C:\\S"), 0);
        for (int i = 0; i < COUNT; ++i)
            ASSERT_EQ(mh::add_directory(S(name(i)).c_str()), 0);
    };
    std::string kept_walk = status(S());
    std::string removed_walk = status(S());
    std::vector<std::string> all;
    for (int i = 0; i < COUNT; ++i) {
        kept_walk += status(S(name(i))) + status(S());
        removed_walk += status(S(name(i))) + status(S()) + removed(S(name(i)));
        all.push_back(S(name(i)));
    }
    check_all({
        {"kept", build, {"-RL", "C:\\S\\*.TMP"}, kept_walk + RETURN, "C:\\S", all, {}},
        {"removed", build, {"-RDL", "C:\\S\\*.TMP"}, removed_walk + RETURN, "C:\\S", {S()}, all},
    });
}

// Another process removes sibling B just before the walk enters it.  The
// walk reports it and goes on from where B stood, so C and D are still
// cleaned and A is not walked again.  Where positions move as entries before
// them go, the place where B stood has moved on past C by then, so C waits
// for the next run; a host without positions cannot tell where B stood once
// it is gone, and the rest of C:\S waits.  Nothing is ever walked twice.
TEST_P(TreeWalk, SiblingThatVanishesBeforeItIsEntered)
{
    tree("C:\\S", {"A", "B", "C", "D"});
    ASSERT_EQ(::delete_file("C:\\S\\B\\F.TMP"), 0);
    mh::on_change_directory([](const std::string& full) {
        if (full == "C:\\S\\B") {
            mh::on_change_directory({});
            ASSERT_EQ(::remove_directory("C:\\S\\B"), 0);
        }
    });
    mh::run({"-RDL", "C:\\S\\*.TMP"});
    auto walked = [](const std::string& name) {
        return status(S(name)) + deleted(S(name + "\\F.TMP")) + status(S()) + removed(S(name));
    };
    std::string expected = status(S()) + walked("A") + not_found(S("B"));
    switch (GetParam()) {
    case mh::Positions::stable:
        expected += walked("C") + status(S("D")) + deleted(S("D\\F.TMP")) + status(S()) + deleted(S("F.TMP")) +
                    removed(S("D"));
        break;
    case mh::Positions::shifting:
        expected += status(S("D")) + deleted(S("D\\F.TMP")) + status(S()) + deleted(S("F.TMP")) + removed(S("D"));
        break;
    case mh::Positions::none:
        expected += deleted(S("F.TMP"));
        break;
    }
    EXPECT_EQ(mh::after_banner(mh::output()), expected + RETURN);
    EXPECT_EQ(mh::current_directory('C'), S());
    expect_searches_closed();
}

INSTANTIATE_TEST_SUITE_P(TreeWalkPositions, TreeWalk,
                         ::testing::Values(mh::Positions::stable, mh::Positions::shifting, mh::Positions::none),
                         position_name);

// ---------------------------------------------------------------------------
// The cost of a wide directory.  With positions, finding the next sibling
// starts where the one just finished stood, so each subdirectory costs a
// few entries read and the whole walk grows with the size of the listing,
// not with its square.

struct WideWalk {
    long returned;
    long read;
    std::string output;
};

WideWalk walk_wide(int count)
{
    mh::reset();
    mh::set_positions(mh::Positions::stable);
    mh::add_directory("D:\\DATA");
    mh::set_current("D:\\DATA");
    mh::fail(mh::Op::change_directory, "", RUNAWAY_ENTERS);
    // A walk that reads far more than it should is cut short here (every
    // later search sees the end of its listing), so it fails in a moment
    // instead of running for minutes.
    const int budget = 5 * count;
    mh::fail(mh::Op::find_next, "", budget);
    mh::add_directory("C:\\S");
    for (int i = 0; i < count; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "C:\\S\\D%05d", i);
        mh::add_directory(path);
    }
    mh::run({"-R", "C:\\S\\*.*"});
    EXPECT_EQ(mh::searches_open(), 0);
    EXPECT_LE(mh::most_searches_open(), 1);
    EXPECT_EQ(mh::protocol_errors(), 0);
    // Every subdirectory was entered once on the way down and the start
    // directory once after each of them.
    EXPECT_EQ(mh::calls(mh::Op::change_directory), 2 * count + 2);
    EXPECT_LT(mh::calls(mh::Op::find_next), budget);
    return {mh::entries_returned(), mh::entries_read(), mh::after_banner(mh::output())};
}

TEST(TreeWalkCost, WideDirectoryIsReadInLinearTime)
{
    constexpr int COUNT = 2000;
    WideWalk half = walk_wide(COUNT / 2);
    WideWalk whole = walk_wide(COUNT);
    EXPECT_EQ(whole.output, "");
    EXPECT_EQ(mh::listing("C:\\S").size(), static_cast<size_t>(COUNT));
    // Read from the start for each sibling, the 2,000 subdirectories would
    // cost about two million entries.
    EXPECT_LE(whole.returned, 5L * COUNT);
    EXPECT_LE(whole.read, 10L * COUNT);
    // Twice the subdirectories, about twice the reading (four times for a
    // walk that lists the parent again for each sibling).
    EXPECT_LE(whole.read, half.read * 5 / 2);
    EXPECT_LE(whole.returned, half.returned * 5 / 2);
}

}  // namespace
