// The run driver: banner and usage, the start directory, entering and
// leaving it, help and version, refused command lines and the exit status.
// Every run starts on C: in C:\WORK, with D:\DATA current on D:.

#include "expected_output.h"
#include "memory_host/memory_host.h"
#include "run/run_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mh = memory_host;
using namespace expected_output;

namespace {


// Fixture for the tests of a whole run. SetUp is also called by hand inside tests that make
// several runs, so a second run finds the files, current directories and call counts of a fresh
// start.
class RunDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        mh::reset();
        mh::add_directory("C:\\WORK\\OLD");
        mh::add_directory("D:\\DATA");
        mh::add_directory("D:\\LOGS");
        mh::add_file("C:\\WORK\\A.BAK");
        // The order matters: the last call decides the current drive. D: keeps D:\DATA as its own
        // current directory while C: becomes current in C:\WORK.
        mh::set_current("D:\\DATA");
        mh::set_current("C:\\WORK");
    }

    // Nothing was resolved, entered, searched or timed.
    void expect_nothing_done()
    {
        // The checks rest on what SetUp built: A.BAK still there, C: current in C:\WORK. A test
        // that moves the start elsewhere cannot use them unchanged.
        EXPECT_EQ(mh::calls(mh::Op::time), 0);
        EXPECT_EQ(mh::calls(mh::Op::full_path), 0);
        EXPECT_EQ(mh::calls(mh::Op::change_drive), 0);
        EXPECT_EQ(mh::calls(mh::Op::change_directory), 0);
        EXPECT_EQ(mh::calls(mh::Op::find_first), 0);
        EXPECT_TRUE(mh::exists("C:\\WORK\\A.BAK"));
        EXPECT_EQ(mh::current_drive(), 'C');
        EXPECT_EQ(mh::current_directory('C'), "C:\\WORK");
    }
};

TEST_F(RunDriver, NoArgumentsPrintsBannerAndUsage)
{
    EXPECT_EQ(mh::run({}), EXIT_USAGE);
    const std::string& out = mh::output();
    // The banner: its first line, one credit line, the version, a blank line.
    const std::string first = "\nCULLDIRS (Directory culler) for OS/2 and DOS\n";
    // This stops the test on a mismatch, because the searches below count their offsets from the
    // end of this text.
    ASSERT_EQ(out.compare(0, first.size(), first), 0);
    size_t credit_end = out.find('\n', first.size());
    // Without a line end credit_end would be npos, and npos + 1 wraps to 0, so the comparison
    // below would take in the whole output.
    ASSERT_NE(credit_end, std::string::npos);
    // An empty credit line would put the line end exactly at first.size(), so greater means at
    // least one character.
    EXPECT_GT(credit_end, first.size());
    // The text is compared up to its end, so anything printed after the usage fails as well.
    EXPECT_EQ(out.substr(credit_end + 1), "Version 1.02\n\n" + USAGE);
    expect_nothing_done();
}

// One row of the table: the command line and what the run makes of it. The search text is the
// host's event, "search", the directory, then the pattern.
struct StartCase {
    std::vector<std::string> arguments;
    const char* start_directory;
    const char* search;      // the one search of the file pass
    const char* d_afterwards;  // D:'s current directory after the run
};

// RunDriver already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class StartDirectory : public RunDriver, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartDirectory, IsResolvedEnteredAndLeft)
{
    const StartCase& c = GetParam();
    EXPECT_EQ(mh::run(c.arguments), EXIT_DONE) << mh::output();
    EXPECT_STREQ(start_directory, c.start_directory);
    EXPECT_STREQ(initial_directory, "C:\\WORK");
    // Comparing with a list of one fails on a second search too, not just on a wrong one.
    EXPECT_EQ(mh::events_of("search"), std::vector<std::string>{c.search});
    EXPECT_EQ(mh::after_banner(mh::output()), "");
    // The initial drive and directory are current again; another drive
    // keeps the directory the run left it in.
    EXPECT_EQ(mh::current_drive(), 'C');
    // For D:\LOGS\*.LOG this is the difference between drive and directory: C: is current in
    // C:\WORK again, while D: stays in D:\LOGS instead of going back to D:\DATA.
    EXPECT_EQ(mh::current_directory('C'), "C:\\WORK");
    EXPECT_EQ(mh::current_directory('D'), c.d_afterwards);
    EXPECT_EQ(mh::searches_open(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartDirectory,
    ::testing::Values(
        // "-" is an option argument without letters: no file argument.
        StartCase{{"-"}, "C:\\WORK", "search C:\\WORK *.*", "D:\\DATA"},
        StartCase{{"*.BAK"}, "C:\\WORK", "search C:\\WORK *.BAK", "D:\\DATA"},
        StartCase{{"OLD\\*.BAK"}, "C:\\WORK\\OLD", "search C:\\WORK\\OLD *.BAK", "D:\\DATA"},
        StartCase{{"old\\*.bak"}, "C:\\WORK\\OLD", "search C:\\WORK\\OLD *.BAK", "D:\\DATA"},
        StartCase{{"..\\*.*"}, "C:\\", "search C:\\ *.*", "D:\\DATA"},
        StartCase{{"\\*.*"}, "C:\\", "search C:\\ *.*", "D:\\DATA"},
        StartCase{{"D:*.TMP"}, "D:\\DATA", "search D:\\DATA *.TMP", "D:\\DATA"},
        StartCase{{"D:\\LOGS\\*.LOG"}, "D:\\LOGS", "search D:\\LOGS *.LOG", "D:\\LOGS"},
        StartCase{{"D:\\LOGS\\"}, "D:\\LOGS", "search D:\\LOGS *.*", "D:\\LOGS"},
        StartCase{{"D:\\LOGS"}, "D:\\", "search D:\\ LOGS", "D:\\"}));

TEST_F(RunDriver, DriveThatDoesNotExist)
{
    EXPECT_EQ(mh::run({"Q:\\X\\*.*"}), EXIT_FAILED);
    // Two layers report the failure: enter_directory names the drive, then its caller names the
    // start directory and adds a blank line.
    EXPECT_EQ(mh::after_banner(mh::output()), "Unable to access the Q drive\nUnable to change to Q:\\X\n\n");
    EXPECT_EQ(mh::calls(mh::Op::find_first), 0);
    // The drive is tried before the directory, so for Q: no change of directory is attempted. The
    // one entry is the return to C:\WORK.
    EXPECT_EQ(mh::events_of("enter"), std::vector<std::string>{"enter C:\\WORK"});
    EXPECT_EQ(mh::current_drive(), 'C');
    EXPECT_EQ(mh::current_directory('C'), "C:\\WORK");
}

TEST_F(RunDriver, MissingDirectoryLeavesItsDriveCurrentUntilTheReturn)
{
    mh::set_current("D:\\DATA");  // the run begins on D:
    EXPECT_EQ(mh::run({"C:\\NONE\\*.*"}), EXIT_FAILED);
    EXPECT_EQ(mh::after_banner(mh::output()),
              "Unable to find C:\\NONE as a directory\nUnable to change to C:\\NONE\n\n");
    // Changing to C: succeeds before C:\NONE is refused, so the return has to change the drive
    // back as well as the directory.
    EXPECT_EQ(mh::events_of("drive"), (std::vector<std::string>{"drive C", "drive D"}));
    EXPECT_EQ(mh::events_of("enter"), (std::vector<std::string>{"enter refused C:\\NONE", "enter D:\\DATA"}));
    EXPECT_EQ(mh::calls(mh::Op::find_first), 0);
    EXPECT_EQ(mh::current_drive(), 'D');
}

// ".." above the root gives no full path: the start directory is empty, and
// the run must not work anywhere else.
TEST_F(RunDriver, StartDirectoryThatCannotBeResolved)
{
    EXPECT_EQ(mh::run({"..\\..\\*.*"}), EXIT_FAILED);
    EXPECT_STREQ(start_directory, "");
    // Entering an empty path fails without a message of its own, so just the caller's line
    // appears, with nothing after "to".
    EXPECT_EQ(mh::after_banner(mh::output()), "Unable to change to \n\n");
    EXPECT_EQ(mh::calls(mh::Op::find_first), 0);
    // A.BAK matches *.*, so it would be gone had the run fallen back to the current directory.
    EXPECT_TRUE(mh::exists("C:\\WORK\\A.BAK"));
    EXPECT_EQ(mh::current_directory('C'), "C:\\WORK");
}

TEST_F(RunDriver, ListAndTestWithMissingStartDirectory)
{
    // The failed start skips the search but not the ending: the return to C:\WORK still shows its
    // status line, the line is blanked, and the test banner closes the output.
    EXPECT_EQ(mh::run({"-LT", "C:\\NONE\\*.*"}), EXIT_FAILED);
    EXPECT_EQ(mh::after_banner(mh::output()), test_banner() + "Unable to find C:\\NONE as a directory\n" +
                                                  "Unable to change to C:\\NONE\n\n" + status("C:\\WORK") +
                                                  BLANK_STATUS + "\n" + test_banner());
}

TEST_F(RunDriver, ListEndsWithTheBlankedStatusLine)
{
    EXPECT_EQ(mh::run({"-L"}), EXIT_DONE);
    // The start directory, the return to the initial one (the same here),
    // then the blank with no line end.  A.BAK is deleted and listed.
    EXPECT_EQ(mh::after_banner(mh::output()), status("C:\\WORK") + "\rC:\\WORK\\A.BAK DELETED\n" +
                                                  status("C:\\WORK") + BLANK_STATUS);
}

TEST_F(RunDriver, RemoveWithoutRecurseRemovesNothing)
{
    mh::add_directory("C:\\WORK\\EMPTY");
    // Both EMPTY and OLD are empty and could be removed, so their survival shows that D has no
    // effect without R.
    EXPECT_EQ(mh::run({"-D", "C:\\WORK\\*.*"}), EXIT_DONE);
    EXPECT_TRUE(mh::exists("C:\\WORK\\EMPTY"));
    EXPECT_TRUE(mh::exists("C:\\WORK\\OLD"));
    EXPECT_FALSE(mh::exists("C:\\WORK\\A.BAK"));
    EXPECT_EQ(mh::calls(mh::Op::remove_directory), 0);
}

class HelpRequest : public RunDriver, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(HelpRequest, PrintsBannerAndUsageAndDoesNothing)
{
    EXPECT_EQ(mh::run(GetParam()), EXIT_DONE);
    EXPECT_EQ(mh::after_banner(mh::output()), USAGE);
    expect_nothing_done();
}

// Help wins wherever it stands: after -RD and a file argument nothing is deleted, after -T no test
// banner appears, and beside --version the usage is still printed.
INSTANTIATE_TEST_SUITE_P(Arguments, HelpRequest,
                         ::testing::Values(std::vector<std::string>{"-?"}, std::vector<std::string>{"/?"},
                                           std::vector<std::string>{"--help"},
                                           std::vector<std::string>{"-RD", "C:\\WORK\\*.*", "--help"},
                                           std::vector<std::string>{"-T", "-?"},
                                           std::vector<std::string>{"--version", "--help"}));

TEST_F(RunDriver, VersionPrintsTheBannerAlone)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"-R", "*.*", "--version"}}) {
        mh::clear_output();
        EXPECT_EQ(mh::run(arguments), EXIT_DONE);
        EXPECT_EQ(mh::after_banner(mh::output()), "");
    }
    // One check covers both command lines, since the host is not set up again between them.
    expect_nothing_done();
}

TEST_F(RunDriver, UnknownLongOptionIsRefused)
{
    for (const char* option : {"--dry-run", "--recurse", "--x"}) {
        mh::clear_output();
        EXPECT_EQ(mh::run({"-L", "C:\\WORK\\*.*", option}), EXIT_USAGE) << option;
        std::string message = mh::after_banner(mh::output());
        // One line, and it names the option.
        EXPECT_NE(message.find(option), std::string::npos) << message;
        // The first line end must be the last character. The check above has already ruled out an
        // empty message, for which both sides would be npos.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
        // Beside --version too: the command line is still not what the
        // user meant, and nothing else is said.
        mh::clear_output();
        // The refusal holds although --version comes first, so the whole command line has to be
        // read before any of it is acted on.
        EXPECT_EQ(mh::run({"--version", option}), EXIT_USAGE) << option;
        EXPECT_EQ(mh::after_banner(mh::output()), message) << option;
    }
    expect_nothing_done();
}

TEST_F(RunDriver, DoubleDashEndsTheOptions)
{
    // With both files present, dropping the leading "-" from the name would delete X.BAK instead,
    // and the checks below would show it.
    mh::add_file("C:\\WORK\\-X.BAK");
    mh::add_file("C:\\WORK\\X.BAK");
    EXPECT_EQ(mh::run({"-L", "--", "-x.bak"}), EXIT_DONE);
    EXPECT_STREQ(file_spec, "-X.BAK");
    EXPECT_FALSE(mh::exists("C:\\WORK\\-X.BAK"));
    EXPECT_TRUE(mh::exists("C:\\WORK\\X.BAK"));
    EXPECT_EQ(mh::after_banner(mh::output()), status("C:\\WORK") + "\rC:\\WORK\\-X.BAK DELETED\n" +
                                                  status("C:\\WORK") + BLANK_STATUS);
}

TEST_F(RunDriver, AfterDoubleDashHelpAndTestAreFileNames)
{
    EXPECT_EQ(mh::run({"--", "--help", "-T"}), EXIT_DONE);
    // The first name after "--" is the one searched for, in upper case. The -T behind it neither
    // replaces it nor turns on test mode.
    EXPECT_STREQ(file_spec, "--HELP");
    EXPECT_EQ(run_settings.test_only, 0);
    EXPECT_EQ(mh::after_banner(mh::output()), "");
    EXPECT_EQ(mh::events_of("search"), std::vector<std::string>{"search C:\\WORK --HELP"});
}

TEST_F(RunDriver, OverLongFileArgumentIsRefusedNotCut)
{
    // 259 characters are taken whole.
    std::string fits = "C:\\WORK\\" + std::string(251, 'A');
    // 8 characters of directory and 251 letters make 259, the most a path buffer holds beside its
    // NUL.
    ASSERT_EQ(fits.size(), 259u);
    EXPECT_EQ(mh::run({fits}), EXIT_DONE);
    EXPECT_EQ(std::string(file_spec), fits);

    // 260 are refused: one line, nothing resolved or searched, no cut name.
    SetUp();
    // The run above resolved and searched, so the host had to be set up again before
    // expect_nothing_done can count from zero.
    std::string over = fits + "B";
    EXPECT_EQ(mh::run({"-L", over.c_str()}), EXIT_USAGE);
    std::string message = mh::after_banner(mh::output());
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    // Neither the name from the run above nor the first 259 characters of this one may remain.
    EXPECT_STREQ(file_spec, "");
    expect_nothing_done();
}

TEST_F(RunDriver, ExitStatus)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // Finding no file, as with *.TXT, still counts as done. An empty command line gives the usage
    // status, although asking for the same text with -? is a success.
    const Case cases[] = {
        {{"*.TXT"}, EXIT_DONE},
        {{"-T", "*.*"}, EXIT_DONE},
        {{"Q:\\X\\*.*"}, EXIT_FAILED},
        {{"C:\\NONE\\*.*"}, EXIT_FAILED},
        {{"-N12/31/79", "*.TXT"}, EXIT_FAILED},  // "Unable to determine experation date"
        {{"--bogus"}, EXIT_USAGE},
        {{}, EXIT_USAGE},
        {{"-?"}, EXIT_DONE},
        {{"--version"}, EXIT_DONE},
    };
    for (const Case& c : cases) {
        SetUp();
        // The label guards against the case without arguments, where arguments[0] does not exist.
        EXPECT_EQ(mh::run(c.arguments), c.status) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST_F(RunDriver, ReturnToAnInitialDirectoryThatTheWalkRemoved)
{
    mh::add_directory("C:\\WORK\\SUB");
    mh::set_current("C:\\WORK\\SUB");
    // The walk does its work, yet the status is a failure because the initial directory,
    // C:\WORK\SUB, is gone when the run tries to return to it.
    EXPECT_EQ(mh::run({"-RD", "C:\\WORK\\*.*"}), EXIT_FAILED);
    EXPECT_FALSE(mh::exists("C:\\WORK\\SUB"));
    // A failed return gives this one line, without the "Unable to change to" line that follows a
    // failed start.
    EXPECT_EQ(mh::after_banner(mh::output()), "Unable to find C:\\WORK\\SUB as a directory\n");
    // The initial drive is current, in the directory where the walk ended.
    EXPECT_EQ(mh::current_drive(), 'C');
    EXPECT_EQ(mh::current_directory('C'), "C:\\WORK");
}

// Calls enter_directory directly, without a command line, to pin its result, its message and the
// drive it leaves current.
TEST_F(RunDriver, EnterDirectory)
{
    std::string long_path = "C:\\" + std::string(80, 'L');
    struct Case {
        std::string path;
        int list;
        int result;
        std::string output;
        char drive_afterwards;
    };
    // The first character is taken as the drive just as it stands: a small "c" is refused, and for
    // \\SERVER\SHARE the "drive" is a backslash. D:\NONE leaves D: current because the drive
    // changes before the directory is tried.
    const Case cases[] = {
        {"", 1, 0, "", 'C'},
        {"C:\\WORK\\OLD", 0, 1, "", 'C'},
        {"C:\\WORK\\OLD", 1, 1, status("C:\\WORK\\OLD"), 'C'},
        {"D:\\DATA", 1, 1, status("D:\\DATA"), 'D'},
        {long_path, 1, 1, "\r" + long_path + "\r", 'C'},  // printed whole between the returns
        {"c:\\WORK", 1, 0, "Unable to access the c drive\n", 'C'},
        {"\\\\SERVER\\SHARE", 1, 0, "Unable to access the \\ drive\n", 'C'},
        {"Q:\\X", 1, 0, "Unable to access the Q drive\n", 'C'},
        {"D:\\NONE", 1, 0, "Unable to find D:\\NONE as a directory\n", 'D'},
    };
    for (const Case& c : cases) {
        SetUp();
        mh::add_directory(long_path.c_str());
        // No command line is parsed here, so the L setting is put in place by hand for each case.
        run_settings.list_actions = static_cast<int16_t>(c.list);
        EXPECT_EQ(enter_directory(c.path.c_str()), c.result) << c.path;
        EXPECT_EQ(mh::output(), c.output) << c.path;
        EXPECT_EQ(mh::current_drive(), c.drive_afterwards) << c.path;
    }
    // The settings are global and outlive this test, so L is turned off again for tests that
    // follow in the same process.
    run_settings.list_actions = 0;
}

}  // namespace
