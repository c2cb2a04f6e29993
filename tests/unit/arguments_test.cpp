// The reading of the arguments: option letters searched for in a whole
// argument, the value of N, the first file argument, test banners.
// The clock reads 1992-02-10 15:30:00 in UTC0, so the cutoffs below are
// plain UTC midnights.

#include "memory_host/memory_host.h"
#include "run/run_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mh = memory_host;

namespace {

constexpr TimeValue DEFAULT = -2;  // the cutoff stays the clock's time
constexpr TimeValue FAILED = -1;

// Seconds of a UTC date at midnight, worked out from the civil calendar.
TimeValue utc_midnight(int year, int month, int day)
{
    int y = month <= 2 ? year - 1 : year;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (static_cast<TimeValue>(era) * 146097 + doe - 719468) * 86400;
}

std::string test_banner()
{
    std::string line;
    for (int i = 0; i < 13; ++i)
        line += "TEST  ";
    return line + "\n\n";
}

const std::string NO_DATE = "Unable to determine experation date\n";

// The flags that are set, as their letters in the order D H L O R S T.
std::string flags()
{
    std::string letters;
    if (run_settings.remove_directories) letters += 'D';
    if (run_settings.include_hidden) letters += 'H';
    if (run_settings.list_actions) letters += 'L';
    if (run_settings.override_confirmation) letters += 'O';
    if (run_settings.recurse) letters += 'R';
    if (run_settings.include_system) letters += 'S';
    if (run_settings.test_only) letters += 'T';
    return letters;
}

// The state parse_arguments expects (the driver's steps before it), then
// the parse of `arguments`.
void parse(const std::vector<std::string>& arguments)
{
    std::memset(&run_settings, 0, sizeof run_settings);
    file_spec[0] = '\0';
    run_settings.cutoff_time = calendar::time();
    mh::ArgumentVector argv = mh::argument_vector(arguments);
    parse_arguments(argv.count(), argv.vector());
}

struct ParseCase {
    std::vector<std::string> arguments;
    const char* flags;
    TimeValue cutoff;  // DEFAULT, FAILED or a time value
    const char* file_spec;
    std::string output;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    for (const std::string& argument : c.arguments)
        *os << '"' << argument << "\" ";
}

class ParseArguments : public ::testing::TestWithParam<ParseCase> {
protected:
    void SetUp() override { mh::reset(); }
};

TEST_P(ParseArguments, SetsFlagsCutoffAndFileSpec)
{
    const ParseCase& c = GetParam();
    parse(c.arguments);
    EXPECT_EQ(flags(), c.flags);
    EXPECT_EQ(run_settings.cutoff_time, c.cutoff == DEFAULT ? mh::clock_value() : c.cutoff);
    EXPECT_STREQ(file_spec, c.file_spec);
    EXPECT_EQ(mh::output(), c.output);
    // The parse never touches a directory.
    EXPECT_EQ(mh::calls(mh::Op::change_directory) + mh::calls(mh::Op::change_drive) +
                  mh::calls(mh::Op::full_path) + mh::calls(mh::Op::find_first),
              0);
}

// The examples of the argument table, each argument alone.
INSTANTIATE_TEST_SUITE_P(
    Examples, ParseArguments,
    ::testing::Values(
        ParseCase{{"-R"}, "R", DEFAULT, "", ""}, ParseCase{{"/rdl"}, "DLR", DEFAULT, "", ""},
        ParseCase{{"/R/D"}, "DR", DEFAULT, "", ""},
        ParseCase{{"-HELP"}, "HL", DEFAULT, "", ""},  // E and P are no letters of the table
        ParseCase{{"-N30"}, "", utc_midnight(1992, 1, 11), "", ""},
        ParseCase{{"-N12/25/90"}, "", utc_midnight(1990, 12, 25), "", ""},
        // Read whole, the year is 1990 + 1900; cut to eight characters it
        // would be 1919.  Both are out of range.
        ParseCase{{"-N12/25/1990"}, "", FAILED, "", NO_DATE},
        ParseCase{{"-RN7"}, "R", utc_midnight(1992, 2, 3), "", ""},
        ParseCase{{"-N7R"}, "R", utc_midnight(1992, 2, 3), "", ""},  // the R of the value counts
        ParseCase{{"-n"}, "", utc_midnight(1992, 2, 10), "", ""},
        ParseCase{{"-T"}, "T", DEFAULT, "", test_banner()}, ParseCase{{"-X"}, "", DEFAULT, "", ""},
        ParseCase{{"-?"}, "", DEFAULT, "", ""}, ParseCase{{"-"}, "", DEFAULT, "", ""},
        ParseCase{{"/"}, "", DEFAULT, "", ""}, ParseCase{{""}, "", DEFAULT, "", ""},
        ParseCase{{"c:\\tmp\\*.bak"}, "", DEFAULT, "C:\\TMP\\*.BAK", ""},
        ParseCase{{"/TMP/*.BAK"}, "T", DEFAULT, "", test_banner()}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ParseArguments,
    ::testing::Values(
        // The first file argument is taken, the second ignored silently.
        ParseCase{{"A.BAK", "B.BAK"}, "", DEFAULT, "A.BAK", ""},
        // -N gives an empty value (today's midnight); 30 is the file argument.
        ParseCase{{"-N", "30"}, "", utc_midnight(1992, 2, 10), "30", ""},
        // Each argument with T prints its own banner.
        ParseCase{{"-T", "-RT"}, "RT", DEFAULT, "", test_banner() + test_banner()},
        // The cutoff's message comes before the banner of the same argument.
        ParseCase{{"-TN12/31/79"}, "T", FAILED, "", NO_DATE + test_banner()},
        // An empty argument does not take the place of the file argument.
        ParseCase{{"", "A.BAK"}, "", DEFAULT, "A.BAK", ""},
        // Options may come after the file argument.
        ParseCase{{"-D", "x.tmp", "-s"}, "DS", DEFAULT, "X.TMP", ""},
        // Bytes above 127 are left as they are.
        ParseCase{{"c:\\caf\xe9\\x.txt"}, "", DEFAULT, "C:\\CAF\xe9\\X.TXT", ""},
        // The value of N is read whole: cut to eight characters this would
        // be 1/15/202, the year 2102, and every file would be older.
        ParseCase{{"-N1/15/2024"}, "", FAILED, "", NO_DATE},
        // The letters after the N are not read twice.
        ParseCase{{"-N5N3"}, "", utc_midnight(1992, 2, 5), "", ""},
        // The last N counts, a good one or a failing one.
        ParseCase{{"-N30", "-N5"}, "", utc_midnight(1992, 2, 5), "", ""},
        ParseCase{{"-N5", "-N12/31/79"}, "", FAILED, "", NO_DATE},
        ParseCase{{"-N12/31/79", "-N5"}, "", utc_midnight(1992, 2, 5), "", NO_DATE},
        // After a lone "--" every argument is a file argument.
        ParseCase{{"--", "-x.bak", "-T"}, "", DEFAULT, "-X.BAK", ""}));

TEST(ParseArgumentsLength, FileArgumentFillsThePathBuffer)
{
    mh::reset();
    std::string spec(PATH_CAPACITY - 1, 'a');
    parse({spec});
    EXPECT_EQ(std::string(file_spec), std::string(PATH_CAPACITY - 1, 'A'));
}

}  // namespace
