// The calendar of the Windows host: local time and time values by a zone's
// rules, as the C library of a POSIX host gives them for the same zone.
//
// The zones are fixed here, so the tests do not depend on the machine's
// setting: the rules of US Eastern time as they were in 1992 (daylight time
// from the first Sunday of April, 02:00, to the last Sunday of October,
// 02:00), the rules of Sydney in 1992 (daylight time from the last Sunday of
// October, 02:00 standard time, to the first Sunday of March, 03:00
// daylight time), a zone two hours east of UTC whose daylight time ends
// when the last Saturday of October does (written, as Windows writes it, as
// 23:59:59.999), and UTC.  The expected values are what the GNU C library
// gives for the POSIX zones "EST5EDT,M4.1.0,M10.5.0",
// "AEST-10AEDT,M10.5.0,M3.1.0/3", "EET-2EEST,M3.5.0/0,M10.5.6/24" and
// "UTC0".

#include "host_test_support.h"

#include <ctime>

namespace {

SYSTEMTIME change(WORD month, WORD weekday, WORD week, WORD hour)
{
    SYSTEMTIME when{};
    when.wMonth = month;
    when.wDayOfWeek = weekday;
    when.wDay = week;
    when.wHour = hour;
    return when;
}

TIME_ZONE_INFORMATION eastern_1992()
{
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = 300;
    zone.DaylightBias = -60;
    zone.StandardDate = change(10, 0, 5, 2);
    zone.DaylightDate = change(4, 0, 1, 2);
    return zone;
}

TIME_ZONE_INFORMATION sydney_1992()
{
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = -600;
    zone.DaylightBias = -60;
    zone.StandardDate = change(3, 0, 1, 3);
    zone.DaylightDate = change(10, 0, 5, 2);
    return zone;
}

TIME_ZONE_INFORMATION end_of_day()
{
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = -120;
    zone.DaylightBias = -60;
    zone.StandardDate = change(10, 6, 5, 23);
    zone.StandardDate.wMinute = 59;
    zone.StandardDate.wSecond = 59;
    zone.StandardDate.wMilliseconds = 999;
    zone.DaylightDate = change(3, 0, 5, 0);
    return zone;
}

TIME_ZONE_INFORMATION utc()
{
    TIME_ZONE_INFORMATION zone{};
    zone.DaylightBias = -60;
    return zone;
}

struct Fields {
    int year, month, day, hour, minute, second, wday, yday, isdst;
};

struct LocalCase {
    TimeValue value;
    Fields local;
};

struct ValueCase {
    int16_t year, mon, mday, hour, min, sec, isdst;  // as the record holds them
    TimeValue value;
};

struct Zone {
    const char* name;
    TIME_ZONE_INFORMATION (*rules)();
    std::vector<LocalCase> local;
    std::vector<ValueCase> values;
};

const std::vector<Zone>& zones()
{
    static const std::vector<Zone> all = {
        {"eastern",
         eastern_1992,
         {
             {702457199, {1992, 4, 5, 1, 59, 59, 0, 95, 0}},    // the last second of standard time
             {702457200, {1992, 4, 5, 3, 0, 0, 0, 95, 1}},      // 02:00 becomes 03:00
             {719992799, {1992, 10, 25, 1, 59, 59, 0, 298, 1}}, // the last second of daylight time
             {719992800, {1992, 10, 25, 1, 0, 0, 0, 298, 0}},   // 02:00 becomes 01:00
             {697753800, {1992, 2, 10, 15, 30, 0, 1, 40, 0}},
             {710796600, {1992, 7, 10, 15, 30, 0, 5, 191, 1}},
             {315532800, {1979, 12, 31, 19, 0, 0, 1, 364, 0}},
             {2147483648LL, {2038, 1, 18, 22, 14, 8, 1, 17, 0}}, // past a signed 32-bit count
             {4354776000LL, {2107, 12, 31, 7, 0, 0, 6, 364, 0}},
             {-1, {1969, 12, 31, 18, 59, 59, 3, 364, 0}},
         },
         {
             {92, 1, 5, 0, 0, 0, 0, 697266000},      // -N5 on 10 February 1992
             {92, 6, 5, 0, 0, 0, 1, 710308800},      // -N5 on 10 July 1992
             {92, 6, 4, 0, 0, 0, 0, 710226000},      // -N7/4/92: 01:00 daylight time
             {92, 1, 10, 15, 30, 0, 1, 697750200},   // a winter date read as daylight time
             {92, 6, 10, 15, 30, 0, 0, 710800200},   // a summer date read as standard time
             {92, 6, 10, 15, 30, 0, -1, 710796600},
             {92, 1, 10, 15, 30, 0, -1, 697753800},
             {92, 3, 5, 2, 30, 0, -1, 702459000},    // skipped by the change: read as standard time
             {92, 9, 25, 1, 30, 0, -1, 719991000},   // repeated by the change: read as daylight time
             {91, 12, 1, 0, 0, 0, 0, 694242000},     // month 12 is January of the next year
             {92, 2, 0, 0, 0, 0, 0, 699339600},      // day 0 is the last of the month before
             {92, 1, 30, 0, 0, 0, 0, 699426000},     // 30 February is 1 March
             {92, 1, 10, 24, 0, 0, 0, 697784400},
             {92, 1, -20, 0, 0, 0, 0, 695106000},
             {92, -1, 1, 0, 0, 0, 0, 691563600},
             {92, 1, 10, 0, 0, -61, 0, 697697939},
             {80, 0, 1, 0, 0, 0, 0, 315550800},      // the first moment of the range
             {79, 11, 31, 23, 59, 59, 0, -1},
             {207, 11, 31, 23, 59, 59, 0, 4354837199LL}, // the last moment of the range
             {208, 0, 1, 0, 0, 0, 0, -1},
             {80, 0, 1, 0, 30, 0, 1, -1},            // daylight time: 23:30 on 31 December 1979
             {80, 0, 1, 0, 0, 0, -1, 315550800},
             {79, 13, 1, 0, 0, 0, 0, 318229200},     // carried into the range
             {140, 6, 1, 12, 0, 0, -1, 2224771200LL},
         }},
        {"sydney",
         sydney_1992,
         {
             {699379199, {1992, 3, 1, 2, 59, 59, 0, 60, 1}},
             {699379200, {1992, 3, 1, 2, 0, 0, 0, 60, 0}},
             {719942399, {1992, 10, 25, 1, 59, 59, 0, 298, 0}},
             {719942400, {1992, 10, 25, 3, 0, 0, 0, 298, 1}},
             {694186200, {1992, 1, 1, 0, 30, 0, 3, 0, 1}},  // the new year in daylight time
             {710746200, {1992, 7, 10, 15, 30, 0, 5, 191, 0}},
         },
         {
             {92, 1, 10, 0, 0, 0, 1, 697640400},
             {92, 6, 10, 0, 0, 0, 0, 710690400},
             {92, 1, 10, 0, 0, 0, -1, 697640400},
             {92, 6, 10, 0, 0, 0, -1, 710690400},
             {92, 9, 25, 2, 30, 0, -1, 719944200},
             {92, 0, 1, 0, 30, 0, -1, 694186200},
         }},
        {"end of day",
         end_of_day,
         {
             {1319921999, {2011, 10, 29, 23, 59, 59, 6, 301, 1}},
             {1319922000, {2011, 10, 29, 23, 0, 0, 6, 301, 0}},
             {1301176799, {2011, 3, 26, 23, 59, 59, 6, 84, 0}},
             {1301176800, {2011, 3, 27, 1, 0, 0, 0, 85, 1}},
         },
         {}},
        {"utc",
         utc,
         {
             {697735800, {1992, 2, 10, 15, 30, 0, 1, 40, 0}},
             {-1, {1969, 12, 31, 23, 59, 59, 3, 364, 0}},
             {0, {1970, 1, 1, 0, 0, 0, 4, 0, 0}},
         },
         {
             {92, 1, 10, 15, 30, 0, 0, 697735800},
             {92, 1, 10, 15, 30, 0, 1, 697732200},  // daylight time is an hour ahead even here
             {92, 1, 10, 15, 30, 0, -1, 697735800},
         }},
    };
    return all;
}

class CalendarTest : public ::testing::Test {
protected:
    void TearDown() override { calendar::use_fixed_zone(nullptr); }
    void use(const Zone& zone)
    {
        TIME_ZONE_INFORMATION rules = zone.rules();
        calendar::use_fixed_zone(&rules);
    }
};

TEST_F(CalendarTest, LocalTimeOfValuesAroundTheChanges)
{
    for (const Zone& zone : zones()) {
        use(zone);
        for (const LocalCase& c : zone.local) {
            SCOPED_TRACE(std::string(zone.name) + " " + std::to_string(c.value));
            CalendarRecord r;
            ASSERT_EQ(calendar::localtime(c.value, &r), 0);
            Fields got{r.tm_year + 1900, r.tm_mon + 1, r.tm_mday, r.tm_hour, r.tm_min,
                       r.tm_sec,         r.tm_wday,    r.tm_yday, r.tm_isdst};
            EXPECT_EQ(got.year, c.local.year);
            EXPECT_EQ(got.month, c.local.month);
            EXPECT_EQ(got.day, c.local.day);
            EXPECT_EQ(got.hour, c.local.hour);
            EXPECT_EQ(got.minute, c.local.minute);
            EXPECT_EQ(got.second, c.local.second);
            EXPECT_EQ(got.wday, c.local.wday);
            EXPECT_EQ(got.yday, c.local.yday);
            EXPECT_EQ(got.isdst, c.local.isdst);
        }
    }
}

TEST_F(CalendarTest, TimeValueOfRecords)
{
    for (const Zone& zone : zones()) {
        use(zone);
        for (const ValueCase& c : zone.values) {
            SCOPED_TRACE(std::string(zone.name) + " " + std::to_string(c.year) + "/" + std::to_string(c.mon) + "/" +
                         std::to_string(c.mday) + " " + std::to_string(c.hour) + ":" + std::to_string(c.min) + ":" +
                         std::to_string(c.sec) + " isdst " + std::to_string(c.isdst));
            CalendarRecord r{};
            r.tm_year = c.year;
            r.tm_mon = c.mon;
            r.tm_mday = c.mday;
            r.tm_hour = c.hour;
            r.tm_min = c.min;
            r.tm_sec = c.sec;
            r.tm_isdst = c.isdst;
            r.tm_wday = 5;    // ignored
            r.tm_yday = 300;  // ignored
            EXPECT_EQ(calendar::mktime(&r), c.value);
        }
    }
}

// Every hour of 1992 and of 2107 read back through mktime with the
// daylight flag localtime gave is the same moment, in every zone, across
// both changes of each year.
TEST_F(CalendarTest, LocalTimeAndMktimeAgreeEveryHour)
{
    for (const Zone& zone : zones()) {
        use(zone);
        for (TimeValue start : {TimeValue{694224000}, TimeValue{4323283200LL}}) {
            int mismatches = 0;
            for (TimeValue value = start; value < start + 366 * 86400; value += 3600) {
                CalendarRecord r;
                ASSERT_EQ(calendar::localtime(value, &r), 0);
                TimeValue back = calendar::mktime(&r);
                if (back != value && r.tm_year >= 80 && r.tm_year <= 207 && mismatches++ < 5)
                    ADD_FAILURE() << zone.name << ": " << value << " came back as " << back;
            }
            EXPECT_EQ(mismatches, 0) << zone.name;
        }
    }
}

TEST_F(CalendarTest, ValuesTooFarOutForTheRecordFail)
{
    use(zones()[0]);
    CalendarRecord r;
    EXPECT_EQ(calendar::localtime(TimeValue{1} << 50, &r), -1);
    EXPECT_EQ(calendar::localtime(-(TimeValue{1} << 50), &r), -1);
    EXPECT_EQ(calendar::localtime(TimeValue{28000} * 365 * 86400, &r), 0);  // the year 29951 still fits
    EXPECT_EQ(r.tm_year + 1900, 29951);
}

TEST_F(CalendarTest, ClockReadsTheSystemTime)
{
    TimeValue before = static_cast<TimeValue>(std::time(nullptr));
    TimeValue now = calendar::time();
    TimeValue after = static_cast<TimeValue>(std::time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after + 1);
}

// The rules of the system's zone are taken year by year.  Under Wine the
// zone follows TZ of the Unix side: the CI runs these tests with
// TZ=America/New_York, where the United States moved the start of daylight
// time from April to March in 2007.
TEST(SystemZone, RulesChangeFromYearToYear)
{
    DYNAMIC_TIME_ZONE_INFORMATION zone;
    GetDynamicTimeZoneInformation(&zone);
    if (std::wstring(zone.TimeZoneKeyName) != L"Eastern Standard Time")
        GTEST_SKIP() << "the system's time zone is not US Eastern time";
    calendar::use_fixed_zone(nullptr);
    struct Case {
        TimeValue value;
        int hour;
        int isdst;
    } cases[] = {
        {1142856000, 7, 0},  // 2006-03-20 12:00 UTC: still standard time under the 2006 rules
        {1174392000, 8, 1},  // 2007-03-20 12:00 UTC: daylight time under the 2007 rules
        {1719835200, 8, 1},  // 2024-07-01 12:00 UTC
        {1705320000, 7, 0},  // 2024-01-15 12:00 UTC
    };
    for (const Case& c : cases) {
        CalendarRecord r;
        ASSERT_EQ(calendar::localtime(c.value, &r), 0);
        EXPECT_EQ(r.tm_hour, c.hour) << c.value;
        EXPECT_EQ(r.tm_isdst, c.isdst) << c.value;
        EXPECT_EQ(calendar::mktime(&r), c.value);
    }
}

}  // namespace
