// The file pass: in the current directory, delete every file that matches
// the name part of the file specification and was last written at or before
// the cutoff, listing, testing, asking and forcing as the options say.
//
// The directory is read one entry at a time into one reused buffer and each
// entry is dealt with before the next is asked for, so a directory of any
// size takes the same memory.

#include "run/run_state.h"

#include <cstring>

// The search pattern: the text after the last separator or colon of the
// file specification, or every name when that is empty.
static const char* search_pattern()
{
    const char* pattern = file_spec + name_part_offset(file_spec);
    return pattern[0] ? pattern : "*.*";
}

TimeValue file_time_of(const FILEFINDBUF* entry)
{
    CalendarRecord record;
    if (calendar::localtime(calendar::time(), &record) != 0)
        record.tm_isdst = 0;
    // Only the daylight-saving flag of the present moment is kept: a file's
    // clock time is read as daylight time exactly when daylight saving is in
    // force now.
    uint16_t time_bits = entry->ftimeLastWrite;
    uint16_t date_bits = entry->fdateLastWrite;
    record.tm_sec = static_cast<int16_t>((time_bits & 0x1F) * 2);
    record.tm_min = static_cast<int16_t>((time_bits >> 5) & 0x3F);
    record.tm_hour = static_cast<int16_t>((time_bits >> 11) & 0x1F);
    record.tm_mday = static_cast<int16_t>(date_bits & 0x1F);
    record.tm_mon = static_cast<int16_t>(((date_bits >> 5) & 0x0F) - 1);
    record.tm_year = static_cast<int16_t>(((date_bits >> 9) & 0x7F) + 80);
    record.tm_wday = 0;
    record.tm_yday = 0;
    TimeValue value = calendar::mktime(&record);
    // Read as daylight time, the first hour of 1980 lies in 1979, before
    // any time value, and every file older than 1980 bears 1980-01-01
    // 00:00:00: read as standard time, the date is one after all.
    if (value == -1 && record.tm_isdst > 0) {
        record.tm_isdst = 0;
        value = calendar::mktime(&record);
    }
    return value;
}

static void report_deleted(const char* path)
{
    if (run_settings.list_actions)
        print_out("\r%s DELETED\n", path);
}

// The file system refused the first deletion: ask, and on yes clear the
// attributes and try once more.
static void force_or_keep(const char* path)
{
    print_out("Unable to remove %s, Are you sure (Y/N)? ", path);
    int yes;
    if (run_settings.override_confirmation) {
        print_out("Y\n");
        yes = 1;
    } else {
        int key = read_key_echo();
        yes = key == 'Y' || key == 'y';
        print_out("\n");
    }
    if (!yes)
        return;
    DosSetFileMode(path, 0, 0);
    if (delete_file(path) == 0)
        report_deleted(path);
    else
        note_failure();  // the user agreed to remove it, and it stays
}

static void handle_entry(const FILEFINDBUF* entry)
{
    // The current directory is asked again for every entry; a path that
    // cannot be formed whole is never cut or built from an old buffer.
    PathBuffer path;
    if (full_path(path, ".", PATH_CAPACITY) != 0) {
        print_out("Unable to determine the directory of %s\n", entry->achName);
        note_failure();
        return;
    }
    if (join_path(path, path, entry->achName, PATH_CAPACITY) != 0) {
        print_out("Unable to handle %s\\%s: the path is too long\n", path, entry->achName);
        note_failure();
        return;
    }

    TimeValue written = file_time_of(entry);
    if (written == -1) {
        print_out("Unable to determine %ss' date\n", entry->achName);
        note_failure();
    }
    if (written > run_settings.cutoff_time)
        return;

    if (run_settings.test_only) {
        print_out("\r%s DELETED\n", path);
        return;
    }
    if (delete_file(path) == 0)
        report_deleted(path);
    else
        force_or_keep(path);
}

void sweep_files()
{
    uint16_t attributes = 0;
    if (run_settings.include_hidden)
        attributes |= FILE_HIDDEN;
    if (run_settings.include_system)
        attributes |= FILE_SYSTEM;

    FILEFINDBUF entry;
    HDIR handle = HDIR_CREATE;
    uint16_t count = 1;
    int status = DosFindFirst(search_pattern(), &handle, attributes, &entry, sizeof entry, &count, 0);
    while (status == 0) {
        handle_entry(&entry);
        count = 1;
        status = DosFindNext(handle, &entry, sizeof entry, &count);
    }
    DosFindClose(handle);
}
