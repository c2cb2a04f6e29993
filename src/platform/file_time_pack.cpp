// The packed date and time of a directory entry, as FAT and OS/2 keep it:
// 16 bits of date (day, month, years since 1980) and 16 bits of time
// (seconds / 2, minutes, hours).  Shared by every host.

#include "platform/platform.h"

void pack_file_time(const CalendarRecord* local, uint16_t* fdate, uint16_t* ftime)
{
    int year = local->tm_year;
    if (year < 80) {
        // Before 1980: the earliest moment a packed date can name.
        *fdate = static_cast<uint16_t>((1 << 5) | 1);
        *ftime = 0;
        return;
    }
    if (year > 207) {
        // After 2107: the latest, 2107-12-31 23:59:58.
        *fdate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *ftime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *fdate = static_cast<uint16_t>(((year - 80) << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
    *ftime = static_cast<uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
}
