// The cutoff of option N.
//
// The text after the letter is a number of days ("-N30": local midnight at
// the start of the day thirty days ago) or, when it holds "/", "\" or "-", a
// date month/day/year with the year counted from 1900 ("-N12/25/92").  Files
// last written at or before the cutoff qualify.  When no time can be formed
// (before 1980, after 2107) the cutoff is -1 and a message says so.

#include "run/run_state.h"

#include <cstring>

// Numbers are read with saturation well beyond every field's range, so a
// long run of digits cannot overflow and still reads as out of range.
static const long long NUMBER_LIMIT = 1000000000LL;

// Blanks and tabs, one optional sign, then digits up to the first other
// character.  No digits read as 0.
static long long read_number(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int negative = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > NUMBER_LIMIT)
            value = NUMBER_LIMIT;
    }
    return negative ? -value : value;
}

static int fits_field(long long value)
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

static int is_date_separator(char c)
{
    return c == '/' || c == '\\' || c == '-';
}

static TimeValue cutoff_from_days(const char* text)
{
    CalendarRecord record;
    if (calendar::localtime(calendar::time(), &record) != 0)
        return -1;
    record.tm_sec = 0;
    record.tm_min = 0;
    record.tm_hour = 0;
    // The daylight-saving flag of today carries over to the target day.
    long long day = record.tm_mday - read_number(text, std::strlen(text));
    if (!fits_field(day))
        return -1;  // further back than the calendar record can count
    record.tm_mday = static_cast<int16_t>(day);
    return calendar::mktime(&record);
}

static TimeValue cutoff_from_date(const char* text)
{
    long long pieces[3];
    int count = 0;
    const char* p = text;
    while (*p && count < 3) {
        while (is_date_separator(*p))
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && !is_date_separator(*p))
            ++p;
        pieces[count++] = read_number(start, static_cast<size_t>(p - start));
    }
    // A date needs its month, day and year; without one there is no date.
    if (count < 3)
        return -1;
    long long month = pieces[0] - 1;
    if (!fits_field(month) || !fits_field(pieces[1]) || !fits_field(pieces[2]))
        return -1;
    CalendarRecord record{};
    record.tm_mon = static_cast<int16_t>(month);
    record.tm_mday = static_cast<int16_t>(pieces[1]);
    record.tm_year = static_cast<int16_t>(pieces[2]);
    record.tm_isdst = 0;  // read as standard time whatever the season
    return calendar::mktime(&record);
}

void compute_cutoff(const char* text)
{
    int is_date = 0;
    for (const char* p = text; *p; ++p)
        if (is_date_separator(*p))
            is_date = 1;
    run_settings.cutoff_time = is_date ? cutoff_from_date(text) : cutoff_from_days(text);
    if (run_settings.cutoff_time == -1) {
        print_out("Unable to determine experation date\n");
        note_failure();
    }
}
