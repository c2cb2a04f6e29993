// The cutoff of option N in a zone with daylight saving (US rules of 1992:
// from the first Sunday of April to the last Sunday of October), and the
// range of the calendar that it rests on.

#include "memory_host/memory_host.h"
#include "run/run_state.h"

#include <gtest/gtest.h>

#include <string>

namespace mh = memory_host;

namespace {

const char* const ZONE = "EST5EDT,M4.1.0,M10.5.0";
const std::string NO_DATE = "Unable to determine experation date\n";

using memory_host::utc;

// Local midnight in this zone is 05:00 UTC in standard time and 04:00 UTC
// in daylight time.
TimeValue est_midnight(int year, int month, int day)
{
    return utc(year, month, day, 5);
}
TimeValue edt_midnight(int year, int month, int day)
{
    return utc(year, month, day, 4);
}

struct CutoffCase {
    mh::Moment now;
    const char* text;
    TimeValue expected;  // -1: the message, and the cutoff is -1
};

void PrintTo(const CutoffCase& c, std::ostream* os)
{
    *os << "\"" << c.text << "\" on " << c.now.year << "-" << c.now.month << "-" << c.now.day;
}

const mh::Moment WINTER = {1992, 2, 10, 15, 30, 0};
const mh::Moment SUMMER = {1992, 7, 10, 15, 30, 0};

class ComputeCutoff : public ::testing::TestWithParam<CutoffCase> {
protected:
    void SetUp() override
    {
        mh::reset();
        mh::set_time_zone(ZONE);
    }
    void TearDown() override { mh::set_time_zone("UTC0"); }
};

TEST_P(ComputeCutoff, GivesLocalMidnightOrTheMessage)
{
    const CutoffCase& c = GetParam();
    mh::set_clock_local(c.now);
    run_settings.cutoff_time = 12345;  // whatever stood before is replaced
    compute_cutoff(c.text);
    EXPECT_EQ(run_settings.cutoff_time, c.expected);
    EXPECT_EQ(mh::output(), c.expected == -1 ? NO_DATE : "");
}

INSTANTIATE_TEST_SUITE_P(
    Winter, ComputeCutoff,
    ::testing::Values(
        CutoffCase{WINTER, "5", est_midnight(1992, 2, 5)}, CutoffCase{WINTER, "0", est_midnight(1992, 2, 10)},
        CutoffCase{WINTER, "", est_midnight(1992, 2, 10)}, CutoffCase{WINTER, "abc", est_midnight(1992, 2, 10)},
        CutoffCase{WINTER, "5x", est_midnight(1992, 2, 5)}, CutoffCase{WINTER, "+5", est_midnight(1992, 2, 5)},
        CutoffCase{WINTER, " \t5", est_midnight(1992, 2, 5)}, CutoffCase{WINTER, "5N3", est_midnight(1992, 2, 5)},
        CutoffCase{WINTER, "12/25/92", est_midnight(1992, 12, 25)},
        CutoffCase{WINTER, "12-25-92", est_midnight(1992, 12, 25)},
        CutoffCase{WINTER, "12\\25\\92", est_midnight(1992, 12, 25)},
        CutoffCase{WINTER, "//12//25/92", est_midnight(1992, 12, 25)},  // runs of separators count as one
        CutoffCase{WINTER, "12/ 25/+92", est_midnight(1992, 12, 25)},
        CutoffCase{WINTER, "12/25/92/7", est_midnight(1992, 12, 25)},   // pieces after the third are ignored
        CutoffCase{WINTER, "1/1/80", est_midnight(1980, 1, 1)}, CutoffCase{WINTER, "12/31/79", -1},
        CutoffCase{WINTER, "12-25-1992", -1},  // the year 3892
        CutoffCase{WINTER, "12/25/5", -1},     // the year 1905
        CutoffCase{WINTER, "13/1/92", est_midnight(1993, 1, 1)},
        CutoffCase{WINTER, "0/1/92", est_midnight(1991, 12, 1)},
        CutoffCase{WINTER, "2/30/92", est_midnight(1992, 3, 1)},
        CutoffCase{WINTER, "3/0/92", est_midnight(1992, 2, 29)},
        // A date is read as standard time whatever the season: 01:00 daylight time.
        CutoffCase{WINTER, "7/4/92", est_midnight(1992, 7, 4)},
        // Back from standard time into daylight time: 01:00 of the target day.
        CutoffCase{WINTER, "130", est_midnight(1991, 10, 3)},
        CutoffCase{WINTER, "5000", -1},
        // More days than the calendar record can count.
        CutoffCase{WINTER, "40000", -1}, CutoffCase{WINTER, "99999999999999999999", -1},
        // A leading minus makes a date; fewer than three pieces give none.
        CutoffCase{WINTER, "-5", -1}, CutoffCase{WINTER, "12/25", -1}, CutoffCase{WINTER, "///", -1},
        // The ends of the range, and beyond 2038.
        CutoffCase{WINTER, "12/31/207", est_midnight(2107, 12, 31)}, CutoffCase{WINTER, "1/1/208", -1},
        CutoffCase{WINTER, "1/20/138", est_midnight(2038, 1, 20)},
        CutoffCase{WINTER, "6/1/150", edt_midnight(2050, 6, 1) + 3600}));

INSTANTIATE_TEST_SUITE_P(
    Summer, ComputeCutoff,
    ::testing::Values(
        CutoffCase{SUMMER, "5", edt_midnight(1992, 7, 5)}, CutoffCase{SUMMER, "0", edt_midnight(1992, 7, 10)},
        CutoffCase{SUMMER, "7/4/92", edt_midnight(1992, 7, 4) + 3600},  // 01:00 daylight time
        // Back from daylight time into standard time: 23:00 of the day before.
        CutoffCase{SUMMER, "120", est_midnight(1992, 3, 12) - 3600}, CutoffCase{SUMMER, "12/31/79", -1}));

INSTANTIATE_TEST_SUITE_P(
    After2038, ComputeCutoff,
    ::testing::Values(CutoffCase{{2040, 3, 1, 12, 0, 0}, "5", est_midnight(2040, 2, 25)},
                      CutoffCase{{2040, 3, 1, 12, 0, 0}, "1/1/139", est_midnight(2039, 1, 1)},
                      CutoffCase{{2107, 12, 31, 12, 0, 0}, "0", est_midnight(2107, 12, 31)}));

TEST(CalendarRange, MktimeHoldsTo1980Through2107)
{
    mh::reset();
    mh::set_time_zone(ZONE);
    struct Case {
        int year, month, day, hour, minute, second;
        TimeValue expected;
    };
    const Case cases[] = {
        {1980, 1, 1, 0, 0, 0, utc(1980, 1, 1, 5)},
        {1979, 12, 31, 23, 59, 59, -1},
        {2107, 12, 31, 23, 59, 59, utc(2108, 1, 1, 4, 59, 59)},
        {2108, 1, 1, 0, 0, 0, -1},
        {2038, 1, 19, 3, 14, 8, utc(2038, 1, 19, 8, 14, 8)},  // past the end of a signed 32-bit count
        {1991, 13, 1, 0, 0, 0, utc(1992, 1, 1, 5)},           // month 12 of 0-11 carries into the next year
        {1980, 1, 0, 23, 59, 59, -1},                         // day 0 is the day before
    };
    for (const Case& c : cases) {
        CalendarRecord record{};
        record.tm_year = static_cast<int16_t>(c.year - 1900);
        record.tm_mon = static_cast<int16_t>(c.month - 1);
        record.tm_mday = static_cast<int16_t>(c.day);
        record.tm_hour = static_cast<int16_t>(c.hour);
        record.tm_min = static_cast<int16_t>(c.minute);
        record.tm_sec = static_cast<int16_t>(c.second);
        record.tm_isdst = -1;
        EXPECT_EQ(calendar::mktime(&record), c.expected) << c.year << "-" << c.month << "-" << c.day;
    }
    mh::set_time_zone("UTC0");
}

TEST(CutoffInTheRun, MessageOncePerFailingOption)
{
    mh::reset();
    mh::add_directory("C:\\S");
    mh::set_current("C:\\S");
    EXPECT_EQ(mh::run({"-N5000", "-N12/31/79", "*.TXT"}), EXIT_FAILED);
    EXPECT_EQ(mh::after_banner(mh::output()), NO_DATE + NO_DATE);
    EXPECT_EQ(run_settings.cutoff_time, -1);
}

}  // namespace
