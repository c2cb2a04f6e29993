// The calendar of the Windows host: the clock, and local time by the rules
// of the time zone that Windows is set to.
//
// The C runtime's localtime and mktime are not used.  Their range and their
// reading of daylight saving differ from one runtime to the next (msvcrt,
// the UCRT), and they read the TZ variable in a form of their own: a TZ left
// by a POSIX shell ("Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3") comes out
// as a zone of another offset, or one without daylight saving.  Windows
// programs show file times in the zone of the system's settings, so that is
// the zone here too, and TZ is not read.
//
// The rules of a year come from GetTimeZoneInformationForYear, so years
// whose rules differ from today's (the United States before 2007) are read
// as Windows reads them.  Local time and the time value are converted by
// this file's own arithmetic on those rules:
// - daylight saving starts at DaylightDate, given in local standard time,
//   and ends at StandardDate, given in local daylight time; on the southern
//   half of the world the start comes later in the year than the end;
// - mktime reads the fields as daylight time when tm_isdst is above 0, as
//   standard time when it is 0, and lets the date decide when it is below
//   0.  A clock time that the change to daylight saving skips is read as
//   standard time, and one that the change back repeats as daylight time:
//   the offset in force just before the change, both times.  In a zone
//   without daylight saving, daylight time is an hour ahead of standard
//   time, as the GNU C library reads it;
// - mktime gives -1 when the local date of the result lies before
//   1980-01-01 00:00:00 or after 2107-12-31 23:59:59, the span that a packed
//   file date can name.
//
// Rules are read once per year and kept in a small table, since the file
// pass converts a time for every file.

#include "platform/windows/windows_host.h"

#include <cstring>

namespace {

struct YearRules {
    int year;              // 0 when the slot holds nothing
    int has_daylight;      // 1 when the year has a period of daylight saving
    int64_t standard_bias; // seconds: UTC = local standard time + this
    int64_t daylight_bias; // seconds: UTC = local daylight time + this
    int64_t start;         // UTC moment at which daylight saving starts
    int64_t end;           // UTC moment at which it ends
};

constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int CACHED_YEARS = 8;

YearRules cached_rules[CACHED_YEARS];
int fixed_zone_in_use = 0;
TIME_ZONE_INFORMATION fixed_zone;

int64_t floor_divide(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    int64_t era = floor_divide(year, 400);
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

void civil_from_days(int64_t days, int64_t* year, int* month, int* day)
{
    days += 719468;
    int64_t era = floor_divide(days, 146097);
    int64_t day_of_era = days - era * 146097;
    int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t shifted_month = (5 * day_of_year + 2) / 153;
    *day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    *month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    *year = year_of_era + era * 400 + (*month <= 2 ? 1 : 0);
}

int is_leap_year(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int64_t year, int month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

// 0 for Sunday.  1970-01-01 was a Thursday.
int weekday_of(int64_t days)
{
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

// The local moment, in seconds since 1970-01-01 read as UTC, at which a
// change of the zone takes place in `year`.  `when` holds either a date of
// its own (wYear set) or "the wDay-th wDayOfWeek of wMonth", 5 meaning the
// last.
int64_t change_moment(int64_t year, const SYSTEMTIME& when)
{
    int month = when.wMonth;
    int day;
    if (when.wYear != 0) {
        day = when.wDay;
    } else {
        int first_weekday = weekday_of(days_from_civil(year, month, 1));
        day = 1 + (when.wDayOfWeek - first_weekday + 7) % 7 + (when.wDay - 1) * 7;
        while (day > days_in_month(year, month))
            day -= 7;
        while (day < 1)
            day += 7;
    }
    // Windows writes "the end of the day" as 23:59:59.999.
    int64_t seconds = when.wHour * 3600 + when.wMinute * 60 + when.wSecond + (when.wMilliseconds >= 500 ? 1 : 0);
    return days_from_civil(year, month, day) * SECONDS_PER_DAY + seconds;
}

void read_zone(int64_t year, TIME_ZONE_INFORMATION* zone)
{
    if (fixed_zone_in_use) {
        *zone = fixed_zone;
        return;
    }
    // Years outside what Windows keeps rules for take the nearest year's.
    USHORT asked = static_cast<USHORT>(year < 1601 ? 1601 : (year > 30827 ? 30827 : year));
    if (GetTimeZoneInformationForYear(asked, nullptr, zone))
        return;
    if (GetTimeZoneInformation(zone) == TIME_ZONE_ID_INVALID)
        std::memset(zone, 0, sizeof *zone);
}

const YearRules* rules_of(int64_t year)
{
    YearRules* slot = &cached_rules[static_cast<size_t>(year & (CACHED_YEARS - 1))];
    if (slot->year == year && year != 0)
        return slot;
    TIME_ZONE_INFORMATION zone;
    read_zone(year, &zone);
    slot->year = static_cast<int>(year);
    slot->standard_bias = static_cast<int64_t>(zone.Bias + zone.StandardBias) * 60;
    slot->has_daylight = zone.DaylightDate.wMonth != 0 && zone.StandardDate.wMonth != 0;
    if (slot->has_daylight) {
        slot->daylight_bias = static_cast<int64_t>(zone.Bias + zone.DaylightBias) * 60;
        slot->start = change_moment(year, zone.DaylightDate) + slot->standard_bias;
        slot->end = change_moment(year, zone.StandardDate) + slot->daylight_bias;
    } else {
        slot->daylight_bias = slot->standard_bias - 3600;
        slot->start = slot->end = 0;
    }
    return slot;
}

int in_daylight_time(const YearRules* rules, int64_t moment)
{
    if (!rules->has_daylight)
        return 0;
    if (rules->start < rules->end)
        return moment >= rules->start && moment < rules->end;
    return moment >= rules->start || moment < rules->end;  // southern half of the world
}

int64_t year_of_seconds(int64_t seconds)
{
    int64_t year;
    int month, day;
    civil_from_days(floor_divide(seconds, SECONDS_PER_DAY), &year, &month, &day);
    return year;
}

}  // namespace

namespace calendar {

void use_fixed_zone(const TIME_ZONE_INFORMATION* zone)
{
    fixed_zone_in_use = zone != nullptr;
    if (zone)
        fixed_zone = *zone;
    std::memset(cached_rules, 0, sizeof cached_rules);
}

TimeValue time()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return time_value_of(now);
}

int localtime(TimeValue value, CalendarRecord* out)
{
    // Beyond some 30,000 years the fields no longer fit the record.
    constexpr TimeValue LIMIT = 900000000000LL;
    if (value > LIMIT || value < -LIMIT)
        return -1;
    const YearRules* rules = rules_of(year_of_seconds(value));
    int daylight = in_daylight_time(rules, value);
    int64_t local = value - (daylight ? rules->daylight_bias : rules->standard_bias);

    int64_t days = floor_divide(local, SECONDS_PER_DAY);
    int64_t second_of_day = local - days * SECONDS_PER_DAY;
    int64_t year;
    int month, day;
    civil_from_days(days, &year, &month, &day);
    if (year - 1900 > 32767 || year - 1900 < -32768)
        return -1;
    out->tm_sec = static_cast<int16_t>(second_of_day % 60);
    out->tm_min = static_cast<int16_t>(second_of_day / 60 % 60);
    out->tm_hour = static_cast<int16_t>(second_of_day / 3600);
    out->tm_mday = static_cast<int16_t>(day);
    out->tm_mon = static_cast<int16_t>(month - 1);
    out->tm_year = static_cast<int16_t>(year - 1900);
    out->tm_wday = static_cast<int16_t>(weekday_of(days));
    out->tm_yday = static_cast<int16_t>(days - days_from_civil(year, 1, 1));
    out->tm_isdst = static_cast<int16_t>(daylight);
    return 0;
}

TimeValue mktime(const CalendarRecord* record)
{
    // Months carry into years; days, hours, minutes and seconds count on
    // from the first of the month.  The fields are 16-bit, so none of this
    // can overflow.
    int64_t year = record->tm_year + 1900 + floor_divide(record->tm_mon, 12);
    int month = static_cast<int>(record->tm_mon - floor_divide(record->tm_mon, 12) * 12) + 1;
    int64_t local = (days_from_civil(year, month, 1) + record->tm_mday - 1) * SECONDS_PER_DAY +
                    static_cast<int64_t>(record->tm_hour) * 3600 + record->tm_min * 60 + record->tm_sec;

    const YearRules* rules = rules_of(year_of_seconds(local));
    int64_t value;
    if (record->tm_isdst > 0) {
        value = local + rules->daylight_bias;
    } else if (record->tm_isdst == 0 || !rules->has_daylight) {
        value = local + rules->standard_bias;
    } else {
        int64_t as_standard = local + rules->standard_bias;
        int64_t as_daylight = local + rules->daylight_bias;
        int standard_fits = !in_daylight_time(rules, as_standard);
        int daylight_fits = in_daylight_time(rules, as_daylight);
        if (standard_fits && daylight_fits)
            value = as_daylight;  // the hour the change back repeats
        else if (daylight_fits)
            value = as_daylight;
        else
            value = as_standard;  // standard time, or the hour the change skips
    }

    // The local date of the result decides the range.
    CalendarRecord check;
    if (localtime(value, &check) != 0 || check.tm_year < 80 || check.tm_year > 207)
        return -1;
    return value;
}

}  // namespace calendar
