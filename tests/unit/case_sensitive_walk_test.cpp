// The tree walk on a host whose names are case-sensitive, as on POSIX: the
// in-memory host with set_names_ignore_case(false), where a directory may
// hold Next, NEXT and next side by side and a path reaches an entry only by
// its exact name.  The walk must then recognise the directory it just
// finished by its exact name and enter a sibling by the name the search
// reported, not upper-cased.
//
// As in the walk tests of the DOS-like host, every run begins in D:\DATA
// and works on C:, and each case runs with search positions that stay put,
// with positions that move when an entry before them is removed, and with
// no positions at all.

#include "memory_host/memory_host.h"
#include "run/run_state.h"
#include "walk_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace mh = memory_host;
using namespace walk_output;

namespace {

// A walk that takes a finished directory for another keeps entering
// directories, or keeps searching for a sibling it cannot enter; past
// these counts every change of directory and every search fails, so such
// a walk ends (and its output shows it) instead of hanging the suite.
constexpr int RUNAWAY_ENTERS = 20000;
constexpr int RUNAWAY_SEARCHES = 20000;

std::string S(const std::string& relative = "")
{
    return relative.empty() ? "C:\\S" : "C:\\S\\" + relative;
}

// Makes C:\S and the directories `relative` below it, in listing order,
// each holding one old file F.TMP (listed before its subdirectories).
void tree(std::initializer_list<std::string> relative)
{
    ASSERT_EQ(mh::add_directory(S().c_str()), 0);
    ASSERT_EQ(mh::add_file(S("F.TMP").c_str()), 0);
    for (const std::string& name : relative) {
        ASSERT_EQ(mh::add_directory(S(name).c_str()), 0) << name;
        ASSERT_EQ(mh::add_file(S(name + "\\F.TMP").c_str()), 0) << name;
    }
}


std::string position_name(const ::testing::TestParamInfo<mh::Positions>& info)
{
    switch (info.param) {
    case mh::Positions::stable: return "kept";
    case mh::Positions::shifting: return "shifting";
    case mh::Positions::none: return "none";
    }
    return "unknown";
}

class CaseSensitiveWalk : public ::testing::TestWithParam<mh::Positions> {
protected:
    void fresh(bool ignore_case = false)
    {
        mh::reset();
        mh::set_names_ignore_case(ignore_case);
        mh::set_positions(GetParam());
        mh::add_directory("D:\\DATA");
        mh::set_current("D:\\DATA");
        mh::fail(mh::Op::change_directory, "", RUNAWAY_ENTERS);
        mh::fail(mh::Op::find_first, "", RUNAWAY_SEARCHES);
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
// Next, NEXT and next in one directory: three directories, each walked once.

void twins()
{
    tree({"Next", "NEXT", "NEXT\\Deep", "next"});
}

const std::vector<std::string> TWIN_FILES = {S("F.TMP"), S("Next\\F.TMP"), S("NEXT\\F.TMP"),
                                             S("NEXT\\Deep\\F.TMP"), S("next\\F.TMP")};

TEST_P(CaseSensitiveWalk, DirectoriesThatDifferOnlyInCase)
{
    check_all({
        {"removed", twins, {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("Next")) + deleted(S("Next\\F.TMP")) + status(S()) + removed(S("Next")) +
             status(S("NEXT")) + status(S("NEXT\\Deep")) + deleted(S("NEXT\\Deep\\F.TMP")) + status(S("NEXT")) +
             deleted(S("NEXT\\F.TMP")) + removed(S("NEXT\\Deep")) + status(S()) + removed(S("NEXT")) +
             status(S("next")) + deleted(S("next\\F.TMP")) + status(S()) + deleted(S("F.TMP")) +
             removed(S("next")) + RETURN,
         "C:\\S", {S()}, {S("Next"), S("NEXT"), S("next")},
         {"pass C:\\S\\Next", "remove C:\\S\\Next", "pass C:\\S\\NEXT\\Deep", "pass C:\\S\\NEXT",
          "remove C:\\S\\NEXT\\Deep", "remove C:\\S\\NEXT", "pass C:\\S\\next", "pass C:\\S", "remove C:\\S\\next"},
         {"enter C:\\S", "enter C:\\S\\Next", "enter C:\\S", "enter C:\\S\\NEXT", "enter C:\\S\\NEXT\\Deep",
          "enter C:\\S\\NEXT", "enter C:\\S", "enter C:\\S\\next", "enter C:\\S", "enter D:\\DATA"}},
        // Nothing is removed, so Next still stands before NEXT and next
        // when they are sought again after their walks.
        {"kept", twins, {"-RL", "C:\\S\\*.TMP"},
         status(S()) + status(S("Next")) + deleted(S("Next\\F.TMP")) + status(S()) + status(S("NEXT")) +
             status(S("NEXT\\Deep")) + deleted(S("NEXT\\Deep\\F.TMP")) + status(S("NEXT")) +
             deleted(S("NEXT\\F.TMP")) + status(S()) + status(S("next")) + deleted(S("next\\F.TMP")) +
             status(S()) + deleted(S("F.TMP")) + RETURN,
         "C:\\S", {S("Next"), S("NEXT\\Deep"), S("next")}, TWIN_FILES,
         {"pass C:\\S\\Next", "pass C:\\S\\NEXT\\Deep", "pass C:\\S\\NEXT", "pass C:\\S\\next", "pass C:\\S"}},
        // With T nothing goes, and each of the three is still reported once.
        {"test only", twins, {"-RDT", "C:\\S\\*.TMP"},
         test_banner() + deleted(S("Next\\F.TMP")) + removed(S("Next")) + deleted(S("NEXT\\Deep\\F.TMP")) +
             deleted(S("NEXT\\F.TMP")) + removed(S("NEXT\\Deep")) + removed(S("NEXT")) +
             deleted(S("next\\F.TMP")) + deleted(S("F.TMP")) + removed(S("next")) + "\n" + test_banner(),
         "C:\\S", TWIN_FILES, {},
         {"pass C:\\S\\Next", "pass C:\\S\\NEXT\\Deep", "pass C:\\S\\NEXT", "pass C:\\S\\next", "pass C:\\S"}},
    });
}

// NEXT cannot be entered: the walk goes on with next, the twin after it,
// and neither walks Next again nor tries NEXT a second time.
TEST_P(CaseSensitiveWalk, TwinThatCannotBeEntered)
{
    auto build = [] {
        twins();
        mh::fail(mh::Op::change_directory, "C:\\S\\NEXT");
    };
    const std::vector<std::string> enters = {"enter C:\\S",         "enter C:\\S\\Next", "enter C:\\S",
                                             "enter refused C:\\S\\NEXT", "enter C:\\S\\next", "enter C:\\S",
                                             "enter D:\\DATA"};
    check_all({
        {"kept", build, {"-RL", "C:\\S\\*.TMP"},
         status(S()) + status(S("Next")) + deleted(S("Next\\F.TMP")) + status(S()) + not_found(S("NEXT")) +
             status(S("next")) + deleted(S("next\\F.TMP")) + status(S()) + deleted(S("F.TMP")) + RETURN,
         "C:\\S", {S("Next"), S("NEXT\\F.TMP"), S("NEXT\\Deep\\F.TMP"), S("next")},
         {S("F.TMP"), S("Next\\F.TMP"), S("next\\F.TMP")},
         {"pass C:\\S\\Next", "pass C:\\S\\next", "pass C:\\S"}, enters},
        {"removed", build, {"-RDL", "C:\\S\\*.TMP"},
         status(S()) + status(S("Next")) + deleted(S("Next\\F.TMP")) + status(S()) + removed(S("Next")) +
             not_found(S("NEXT")) + status(S("next")) + deleted(S("next\\F.TMP")) + status(S()) +
             deleted(S("F.TMP")) + removed(S("next")) + RETURN,
         "C:\\S", {S("NEXT\\F.TMP"), S("NEXT\\Deep\\F.TMP")}, {S("Next"), S("next"), S("F.TMP")},
         {"pass C:\\S\\Next", "remove C:\\S\\Next", "pass C:\\S\\next", "pass C:\\S", "remove C:\\S\\next"},
         enters},
    });
}

// ---------------------------------------------------------------------------
// The file specification is upper-cased as it is read; the directories
// below the start directory are reached by their exact names all the same,
// and the wildcard still matches file names of any case.

TEST_P(CaseSensitiveWalk, UpperCasedSpecificationReachesExactNames)
{
    auto mixed = [] {
        ASSERT_EQ(mh::add_file("C:\\S\\F.TMP"), 0);
        ASSERT_EQ(mh::add_file("C:\\S\\Work\\f.tmp"), 0);
        ASSERT_EQ(mh::add_file("C:\\S\\Work\\Deep\\F.TMP"), 0);
        ASSERT_EQ(mh::add_file("C:\\S\\Next\\Old.Tmp"), 0);
    };
    check_all({
        {"typed in lower case", mixed, {"-RDL", "c:\\s\\*.tmp"},
         status(S()) + status(S("Work")) + status(S("Work\\Deep")) + deleted(S("Work\\Deep\\F.TMP")) +
             status(S("Work")) + deleted(S("Work\\f.tmp")) + removed(S("Work\\Deep")) + status(S()) +
             removed(S("Work")) + status(S("Next")) + deleted(S("Next\\Old.Tmp")) + status(S()) +
             deleted(S("F.TMP")) + removed(S("Next")) + RETURN,
         "C:\\S", {S()}, {S("Work"), S("Next"), S("F.TMP")},
         {"pass C:\\S\\Work\\Deep", "pass C:\\S\\Work", "remove C:\\S\\Work\\Deep", "remove C:\\S\\Work",
          "pass C:\\S\\Next", "pass C:\\S", "remove C:\\S\\Next"},
         {"enter C:\\S", "enter C:\\S\\Work", "enter C:\\S\\Work\\Deep", "enter C:\\S\\Work", "enter C:\\S",
          "enter C:\\S\\Next", "enter C:\\S", "enter D:\\DATA"}},
        // The start directory itself comes from the upper-cased text, so
        // C:\s is not C:\S here.
        {"a start directory named in lower case",
         [] { ASSERT_EQ(mh::add_file("C:\\s\\Work\\F.TMP"), 0); }, {"-RDL", "C:\\s\\*.TMP"},
         not_found(S()) + "Unable to change to C:\\S\n\n" + RETURN, "C:\\", {"C:\\s\\Work\\F.TMP"}, {S()}, {},
         {"enter refused C:\\S", "enter D:\\DATA"}},
    });
}

// ---------------------------------------------------------------------------
// With every name in upper case, letter case decides nothing, and the
// worked example prints what it prints on a host that ignores case.

TEST_P(CaseSensitiveWalk, WorkedExampleInUpperCase)
{
    const std::string walk_rdl = status(S()) + status(S("A")) + status(S("A\\A1")) + deleted(S("A\\A1\\F.TMP")) +
                                 status(S("A")) + deleted(S("A\\F.TMP")) + removed(S("A\\A1")) + status(S()) +
                                 removed(S("A")) + status(S("B")) + deleted(S("B\\F.TMP")) + status(S()) +
                                 deleted(S("F.TMP")) + removed(S("B"));
    const std::string walk_rl = status(S()) + status(S("A")) + status(S("A\\A1")) + deleted(S("A\\A1\\F.TMP")) +
                                status(S("A")) + deleted(S("A\\F.TMP")) + status(S()) + status(S("B")) +
                                deleted(S("B\\F.TMP")) + status(S()) + deleted(S("F.TMP"));
    const struct {
        const char* options;
        std::string expected;
    } runs[] = {
        {"-RDL", walk_rdl + RETURN},
        {"-RL", walk_rl + RETURN},
        {"-RDLT", test_banner() + walk_rdl + RETURN + "\n" + test_banner()},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.options);
        std::string outputs[2];
        std::vector<std::string> events[2];
        for (bool ignore_case : {false, true}) {
            fresh(ignore_case);
            ASSERT_EQ(names_ignore_case(), ignore_case ? 1 : 0);
            tree({"A", "A\\A1", "B"});
            mh::run({r.options, "C:\\S\\*.TMP"});
            outputs[ignore_case] = mh::after_banner(mh::output());
            events[ignore_case] = mh::events();
            EXPECT_EQ(mh::searches_open(), 0);
        }
        EXPECT_EQ(outputs[0], r.expected);
        EXPECT_EQ(outputs[1], outputs[0]);
        EXPECT_EQ(events[1], events[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(CaseSensitiveWalkPositions, CaseSensitiveWalk,
                         ::testing::Values(mh::Positions::stable, mh::Positions::shifting, mh::Positions::none),
                         position_name);

// ---------------------------------------------------------------------------
// The host's switch itself: what a name reaches in each mode.

TEST(CaseSensitiveHost, SwitchFollowsResetAndPropertyReport)
{
    mh::reset();
    EXPECT_EQ(names_ignore_case(), 1);
    mh::set_names_ignore_case(false);
    EXPECT_EQ(names_ignore_case(), 0);
    mh::reset();
    EXPECT_EQ(names_ignore_case(), 1);
}

TEST(CaseSensitiveHost, LookupsByName)
{
    const struct {
        const char* path;
        bool directory;
        bool found_ignoring_case;
        bool found_exactly;
    } cases[] = {
        {"C:\\S\\Next\\f.tmp", false, true, true},
        {"C:\\S\\NEXT\\F.TMP", false, true, false},
        {"C:\\S\\Next", true, true, true},
        {"C:\\S\\NEXT", true, true, false},
        {"C:\\s\\Next", true, true, false},
        {"c:\\S\\Next", true, true, true},  // a drive letter is no name
        {"C:/S/Next/f.tmp", false, true, true},
    };
    for (bool ignore_case : {true, false}) {
        mh::reset();
        mh::set_names_ignore_case(ignore_case);
        ASSERT_EQ(mh::add_file("C:\\S\\Next\\f.tmp"), 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (ignore_case ? ", ignoring case" : ", exactly"));
            bool expected = ignore_case ? c.found_ignoring_case : c.found_exactly;
            EXPECT_EQ(mh::exists(c.path), expected);
            EXPECT_EQ(mh::attributes_of(c.path) != -1, expected);
            EXPECT_EQ(change_directory(c.path) == 0, expected && c.directory);
            EXPECT_EQ(mh::set_current(c.path) == 0, expected && c.directory);
        }
    }
}

TEST(CaseSensitiveHost, TwinsAreSeparateEntries)
{
    mh::reset();
    mh::set_names_ignore_case(false);
    ASSERT_EQ(mh::add_file("C:\\S\\Next\\F.TMP"), 0);
    ASSERT_EQ(mh::add_file("C:\\S\\Next\\f.tmp", FILE_READONLY), 0);
    ASSERT_EQ(mh::add_file("C:\\S\\Next\\F.TMP"), -1);  // that exact name is taken
    ASSERT_EQ(mh::add_directory("C:\\S\\NEXT"), 0);
    ASSERT_EQ(mh::add_directory("C:\\S\\next"), 0);
    EXPECT_EQ(mh::listing("C:\\S"), (std::vector<std::string>{"Next", "NEXT", "next"}));
    EXPECT_EQ(mh::listing("C:\\S\\Next"), (std::vector<std::string>{"F.TMP", "f.tmp"}));

    // The search still matches without regard to case.
    ASSERT_EQ(mh::set_current("C:\\S\\Next"), 0);
    FILEFINDBUF entry;
    HDIR handle = HDIR_CREATE;
    uint16_t count = 1;
    std::vector<std::string> found;
    int status = DosFindFirst("*.TMP", &handle, FILE_NORMAL, &entry, sizeof entry, &count, 0);
    while (status == 0) {
        found.push_back(entry.achName);
        count = 1;
        status = DosFindNext(handle, &entry, sizeof entry, &count);
    }
    DosFindClose(handle);
    EXPECT_EQ(found, (std::vector<std::string>{"F.TMP", "f.tmp"}));

    // Each operation reaches the one entry it names, and nothing for a name
    // that only differs in case.
    EXPECT_EQ(DosSetFileMode("C:\\S\\Next\\f.tmp", 0, 0), 0);
    EXPECT_EQ(mh::attributes_of("C:\\S\\Next\\f.tmp"), FILE_NORMAL);
    EXPECT_EQ(DosSetFileMode("C:\\S\\Next\\F.tmP", 0, 0), -1);
    EXPECT_EQ(delete_file("C:\\S\\Next\\F.tmp"), 0);  // nothing of that name: already gone
    EXPECT_EQ(mh::listing("C:\\S\\Next"), (std::vector<std::string>{"F.TMP", "f.tmp"}));
    EXPECT_EQ(delete_file("C:\\S\\Next\\F.TMP"), 0);
    EXPECT_EQ(mh::listing("C:\\S\\Next"), (std::vector<std::string>{"f.tmp"}));
    EXPECT_EQ(remove_directory("C:\\S\\nExt"), 0);
    EXPECT_EQ(mh::listing("C:\\S"), (std::vector<std::string>{"Next", "NEXT", "next"}));
    EXPECT_EQ(remove_directory("C:\\S\\NEXT"), 0);
    EXPECT_EQ(mh::listing("C:\\S"), (std::vector<std::string>{"Next", "next"}));

    // full_path gives the names as entered; a failure aimed at one twin
    // leaves the other alone.
    PathBuffer here;
    ASSERT_EQ(full_path(here, ".", PATH_CAPACITY), 0);
    EXPECT_STREQ(here, "C:\\S\\Next");
    mh::fail(mh::Op::change_directory, "C:\\S\\NEXT");
    ASSERT_EQ(mh::add_directory("C:\\S\\NEXT"), 0);
    EXPECT_EQ(change_directory("C:\\S\\next"), 0);
    EXPECT_EQ(change_directory("C:\\S\\NEXT"), -1);
    EXPECT_EQ(mh::events_of("enter"),
              (std::vector<std::string>{"enter C:\\S\\next", "enter refused C:\\S\\NEXT"}));
}

}  // namespace
