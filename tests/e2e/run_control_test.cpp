// The run as a whole, on real directories: the banner and usage text, the
// start directory from absolute and relative file specifications, the status
// line and closing lines, a missing start directory, the requests for help
// and version, the refusals of the command line, and the exit status.

#include "e2e_support.h"

#include <gtest/gtest.h>

namespace {

using namespace e2e;

class RunControl : public E2eTest {
protected:
    // A directory with something the file pass would delete, so that a run
    // that wrongly goes ahead shows on disk.
    void fill(const std::string& where)
    {
        write_file(where + "/old.txt", "old");
        set_mtime_days_ago(where + "/old.txt", 400);
        write_file(where + "/.hidden", "hidden");
        set_mtime_days_ago(where + "/.hidden", 400);
        write_file(where + "/locked.txt", "locked");
        set_mtime_days_ago(where + "/locked.txt", 400);
        set_mode(where + "/locked.txt", 0444);
        make_dir(where + "/Sub");
        write_file(where + "/Sub/inner.txt", "inner");
        set_mtime_days_ago(where + "/Sub/inner.txt", 400);
    }
};

TEST_F(RunControl, NoArgumentsPrintsBannerAndUsageAndExitsTwo)
{
    fill(dir.path());
    std::string before = snapshot(dir.path());

    RunResult run = run_culldirs({}, dir.path());

    EXPECT_TRUE(has_banner(run.out));
    EXPECT_EQ(after_banner(run.out), usage_text());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(RunControl, ListTestInCurrentDirectoryShowsStatusLinesAndDeletesNothing)
{
    write_file(dir / "old.txt", "old");
    set_mtime_days_ago(dir / "old.txt", 10);
    std::string before = snapshot(dir.path());
    std::string here = dos_path(dir.path());

    RunResult run = run_culldirs({"-LT"}, dir.path());

    std::string expected = test_banner() + status_line(here) + deleted_line(here + "\\old.txt") +
                           status_line(here) + blank_status_line() + "\n" + test_banner();
    EXPECT_EQ(visible(after_banner(run.out)), visible(expected));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(RunControl, ListWithoutTestEndsOnTheBlankedStatusLine)
{
    std::string here = dos_path(dir.path());

    RunResult run = run_culldirs({"-L", "NOTHING.*"}, dir.path());

    EXPECT_EQ(visible(after_banner(run.out)),
              visible(status_line(here) + status_line(here) + blank_status_line()));
    EXPECT_EQ(run.status, 0);
}

// The file specification is upper-cased on the command line; the
// directories on disk are Sub and Away, reached without regard to case, and
// shown as the file specification spelt them.
struct StartCase {
    const char* name;
    bool absolute;        // the file specification starts with the temporary directory's path
    const char* tail;     // the rest of the file specification
    const char* from;     // the directory the program is started in, below the temporary one
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartDirectory : public RunControl, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartDirectory, ReachesTheNamedDirectoryAndNoOther)
{
    const StartCase& c = GetParam();
    make_dir(dir / "Sub");
    make_dir(dir / "Away");
    for (const char* where : {"", "/Sub", "/Away"}) {
        std::string file = dir.path() + where + "/file.txt";
        write_file(file, "x");
        set_mtime_days_ago(file, 10);
    }
    std::string initial_posix = std::string(c.from).empty() ? dir.path() : dir / c.from;
    std::string file_argument = c.absolute ? dir.path() + "/" + c.tail : c.tail;
    std::string initial = dos_path(initial_posix);
    // Absolute: all upper case from the command line.  Relative: the
    // directory as the host has it, then the upper-cased rest.
    std::string start = c.absolute ? dos_path(dir / "SUB", true) : dos_path(dir.path()) + "\\SUB";
    std::string before = snapshot(dir.path());

    RunResult run = run_culldirs({"-LT", file_argument}, initial_posix);

    std::string expected = test_banner() + status_line(start) + deleted_line(start + "\\file.txt") +
                           status_line(initial) + blank_status_line() + "\n" + test_banner();
    EXPECT_EQ(visible(after_banner(run.out)), visible(expected))
        << "file argument " << file_argument;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StartDirectory,
    ::testing::Values(StartCase{"AbsolutePosixPath", true, "sub/*.*", "Away"},
                      StartCase{"AbsolutePathWithBackslash", true, "Sub\\*.*", "Away"},
                      StartCase{"RelativeWithSlash", false, "sub/*.*", ""},
                      StartCase{"RelativeWithBackslash", false, "Sub\\*.*", ""},
                      StartCase{"RelativeThroughParent", false, "../SUB/*.TXT", "Away"}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

TEST_F(RunControl, MissingStartDirectoryIsReportedAndNothingIsTouched)
{
    fill(dir.path());
    std::string before = snapshot(dir.path());
    std::string here = dos_path(dir.path());

    struct Case {
        std::vector<std::string> args;
        std::string missing;   // the start directory as the messages show it
        bool list_test;
    } cases[] = {
        {{"Nope/*.*"}, here + "\\NOPE", false},
        {{dir.path() + "/nope/old.txt"}, dos_path(dir / "NOPE", true), false},
        {{"-LT", "Nope\\*.*"}, here + "\\NOPE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        RunResult run = run_culldirs(c.args, dir.path());
        std::string failure = "Unable to find " + c.missing + " as a directory\n" +
                              "Unable to change to " + c.missing + "\n\n";
        std::string expected = c.list_test ? test_banner() + failure + status_line(here) +
                                                 blank_status_line() + "\n" + test_banner()
                                           : failure;
        EXPECT_EQ(visible(after_banner(run.out)), visible(expected));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST_F(RunControl, StartDirectoryThatIsAFileIsNotEntered)
{
    fill(dir.path());
    std::string before = snapshot(dir.path());
    std::string missing = dos_path(dir.path()) + "\\OLD.TXT";

    RunResult run = run_culldirs({"old.txt/*.*"}, dir.path());

    EXPECT_EQ(visible(after_banner(run.out)),
              visible("Unable to find " + missing + " as a directory\nUnable to change to " +
                      missing + "\n\n"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// Requests that a plain reading of the option letters would turn into a
// deletion of the current directory (-? has no letter; --help holds H and L;
// --version holds R, S, O and N; --dry-run holds D, R and N).
TEST_F(RunControl, HelpVersionAndLongOptionsChangeNothing)
{
    fill(dir.path());
    std::string before = snapshot(dir.path());

    struct Case {
        std::vector<std::string> args;
        std::string after_banner;   // empty with one_line_naming set
        const char* one_line_naming;
        int status;
    } cases[] = {
        {{"-?"}, usage_text(), nullptr, 0},
        {{"--help"}, usage_text(), nullptr, 0},
        {{"-RD", "*.*", "--help"}, usage_text(), nullptr, 0},
        {{"*.*", "-?"}, usage_text(), nullptr, 0},
        {{"--version"}, "", nullptr, 0},
        {{"-R", "--version", "*.*"}, "", nullptr, 0},
        {{"--dry-run"}, "", "--dry-run", 2},
        {{"-T", "*.*", "--dry-run"}, "", "--dry-run", 2},
        {{"--recurse"}, "", "--recurse", 2},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        RunResult run = run_culldirs(c.args, dir.path());
        EXPECT_TRUE(has_banner(run.out));
        std::string rest = after_banner(run.out);
        if (c.one_line_naming) {
            EXPECT_EQ(count_of(rest, "\n"), 1) << visible(rest);
            EXPECT_EQ(rest.back(), '\n') << visible(rest);
            EXPECT_NE(rest.find(c.one_line_naming), std::string::npos) << visible(rest);
            EXPECT_EQ(rest.find("TEST  "), std::string::npos) << visible(rest);
        } else {
            EXPECT_EQ(visible(rest), visible(c.after_banner));
        }
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST_F(RunControl, DoubleDashMakesTheNextArgumentTheFileSpecification)
{
    write_file(dir / "-old.log", "dash");
    write_file(dir / "keep.log", "keep");
    set_mtime_days_ago(dir / "-old.log", 10);
    set_mtime_days_ago(dir / "keep.log", 10);
    std::string here = dos_path(dir.path());

    RunResult run = run_culldirs({"-L", "--", "-OLD.LOG"}, dir.path());

    EXPECT_EQ(visible(after_banner(run.out)),
              visible(status_line(here) + deleted_line(here + "\\-old.log") + status_line(here) +
                      blank_status_line()));
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(exists(dir / "-old.log"));
    EXPECT_TRUE(exists(dir / "keep.log"));
}

TEST_F(RunControl, OverLongFileSpecificationIsRefusedWholeAndOneShorterIsRun)
{
    fill(dir.path());
    std::string before = snapshot(dir.path());
    // A name part far longer than any real name, so that a run that goes
    // ahead matches nothing but still shows its test banner.
    std::string longest(4095, 'Z');
    std::string too_long = longest + "Z";

    RunResult refused = run_culldirs({"-T", too_long}, dir.path());
    std::string rest = after_banner(refused.out);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(count_of(rest, "\n"), 1) << visible(rest.substr(0, 200));
    EXPECT_EQ(rest.find("TEST  "), std::string::npos) << "the run went ahead";
    EXPECT_EQ(refused.err, "");
    EXPECT_EQ(snapshot(dir.path()), before);

    RunResult accepted = run_culldirs({"-T", longest}, dir.path());
    EXPECT_EQ(visible(after_banner(accepted.out)),
              visible(test_banner() + "\n" + test_banner()));
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// Exit statuses of whole runs that the tests above do not already show.
TEST_F(RunControl, ExitStatusOfOrdinaryAndFailedRuns)
{
    write_file(dir / "new.txt", "new");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;   // text the output must hold, or nullptr
    } cases[] = {
        {{"-T", "*.*"}, 0, nullptr},
        {{"-N30", "*.TXT"}, 0, nullptr},
        {{"-T", "NO-SUCH-FILE.*"}, 0, nullptr},
        {{"-N12/31/79", "*.*"}, 1, "Unable to determine experation date\n"},
        {{"-N20000", "-T"}, 1, "Unable to determine experation date\n"},
        {{"-N40000", "-T"}, 1, "Unable to determine experation date\n"},
        {{"-N12/31/79", "-N30", "*.*"}, 1, "Unable to determine experation date\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        RunResult run = run_culldirs(c.args, dir.path());
        EXPECT_EQ(run.status, c.status) << visible(run.out);
        if (c.message) {
            EXPECT_NE(run.out.find(c.message), std::string::npos) << visible(run.out);
        }
        EXPECT_TRUE(exists(dir / "new.txt"));
    }
}

}  // namespace
