// The calendar services on top of the C library's localtime_r and mktime,
// with the host's time-zone and daylight-saving rules.  Used by the POSIX
// hosts and the in-memory test host; the host supplies calendar::time.
//
// The time value is 64-bit, so the calendar goes on past January 2038.
// mktime holds to the span that a packed file date can name: -1 before
// 1980-01-01 00:00:00 and after 2107-12-31 23:59:59 local time.

#include "platform/platform.h"

#include <ctime>

namespace calendar {

int localtime(TimeValue value, CalendarRecord* out)
{
    time_t seconds = static_cast<time_t>(value);
    struct tm broken {};
    if (!localtime_r(&seconds, &broken) || broken.tm_year > 32767 - 1900)
        return -1;
    out->tm_sec = static_cast<int16_t>(broken.tm_sec);
    out->tm_min = static_cast<int16_t>(broken.tm_min);
    out->tm_hour = static_cast<int16_t>(broken.tm_hour);
    out->tm_mday = static_cast<int16_t>(broken.tm_mday);
    out->tm_mon = static_cast<int16_t>(broken.tm_mon);
    out->tm_year = static_cast<int16_t>(broken.tm_year);
    out->tm_wday = static_cast<int16_t>(broken.tm_wday);
    out->tm_yday = static_cast<int16_t>(broken.tm_yday);
    out->tm_isdst = static_cast<int16_t>(broken.tm_isdst);
    return 0;
}

TimeValue mktime(const CalendarRecord* record)
{
    struct tm broken {};
    broken.tm_sec = record->tm_sec;
    broken.tm_min = record->tm_min;
    broken.tm_hour = record->tm_hour;
    broken.tm_mday = record->tm_mday;
    broken.tm_mon = record->tm_mon;
    broken.tm_year = record->tm_year;
    broken.tm_isdst = record->tm_isdst < 0 ? -1 : (record->tm_isdst > 0 ? 1 : 0);
    time_t seconds = ::mktime(&broken);
    // mktime has normalised the fields into the local date it names; that
    // date decides the range, so no second conversion is needed.
    if (seconds == static_cast<time_t>(-1) && broken.tm_year == 69)
        return -1;
    if (broken.tm_year < 80 || broken.tm_year > 207)
        return -1;
    return static_cast<TimeValue>(seconds);
}

}  // namespace calendar
