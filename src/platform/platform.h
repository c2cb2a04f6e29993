// The services that culldirs takes from its host.
//
// Everything the program logic needs from the operating system is declared
// here and nowhere else: the directory search, attributes, drives and the
// current directory, deletion and removal, full paths, the keyboard, the
// output and the calendar.  Each host (POSIX, Windows, and the in-memory host
// of the tests) implements the host-specific part in its own files; the rules
// that work on path text alone are shared by all of them and make no system
// call.
//
// The logic sees DOS-style paths on every host: a drive letter, a colon, a
// backslash and components separated by single backslashes, with no trailing
// backslash except at a drive's root ("C:\" but "C:\WORK").
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Sizes

// Room for a path and its terminating NUL.  The build of each host sets it:
// 4096 on POSIX (the host's own limit), 260 on DOS-like hosts and in the
// in-memory test host.
#ifndef CULLDIRS_PATH_CAPACITY
#define CULLDIRS_PATH_CAPACITY 260
#endif
constexpr int PATH_CAPACITY = CULLDIRS_PATH_CAPACITY;

typedef char PathBuffer[PATH_CAPACITY];

// Room for one entry name and its NUL.  Windows names are UTF-16 of up to
// 255 units, which can take three bytes each in UTF-8.
#ifdef _WIN32
constexpr int NAME_CAPACITY = 768;
#else
constexpr int NAME_CAPACITY = 256;
#endif

// ---------------------------------------------------------------------------
// Directory search

typedef uint16_t HDIR;
constexpr HDIR HDIR_CREATE = 0xFFFF;

// attrFile bits
constexpr uint16_t FILE_NORMAL = 0x00;
constexpr uint16_t FILE_READONLY = 0x01;
constexpr uint16_t FILE_HIDDEN = 0x02;
constexpr uint16_t FILE_SYSTEM = 0x04;
constexpr uint16_t FILE_DIRECTORY = 0x10;
constexpr uint16_t FILE_ARCHIVE = 0x20;

// A hint a caller may add to the attributes it asks for: it only wants
// directories, so the host may pass over every other entry without looking
// at it.  Entries are still filtered by the other bits as usual.
constexpr uint16_t FIND_DIRECTORIES_ONLY = 0x0100;

// The values the search gives for "no entry", as the original system
// numbered them.  Callers only test a result against 0.
constexpr int PATH_NOT_FOUND = 3;
constexpr int INVALID_HANDLE = 6;
constexpr int NO_MORE_FILES = 18;
constexpr int INVALID_PARAMETER = 87;
constexpr int BUFFER_OVERFLOW = 111;
constexpr int NO_MORE_SEARCH_HANDLES = 113;

// A search position that names nothing.
constexpr int64_t NO_POSITION = -1;

struct FILEFINDBUF {
    uint16_t fdateCreation;
    uint16_t ftimeCreation;
    uint16_t fdateLastAccess;
    uint16_t ftimeLastAccess;
    uint16_t fdateLastWrite;  // bits 0-4 day, 5-8 month, 9-15 years since 1980
    uint16_t ftimeLastWrite;  // bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours
    uint32_t cbFile;
    uint32_t cbFileAlloc;
    uint16_t attrFile;
    // Where a later search of the same directory can start so that this
    // entry is the first it returns (DosFindFirstAt), or NO_POSITION when
    // the host keeps no positions.
    int64_t position;
    uint16_t cchName;
    char achName[NAME_CAPACITY];
};

// Opens a search of the current directory for the names that match
// `pattern` (a bare name with wildcards, never a path) and gives the first
// entry.  An entry is returned only when each of its hidden, system and
// directory bits is among `attribute`.  `*handle` must be HDIR_CREATE on
// entry and names the open search afterwards.  `*count` is the number of
// entries wanted (1) and becomes the number given.  0 when an entry is in
// `buffer`, non-zero when there is none.
int DosFindFirst(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer,
                 uint16_t length, uint16_t* count, uint32_t reserved);

// As DosFindFirst, but the listing starts at `position`, a value that an
// earlier search of the same directory reported in FILEFINDBUF::position.
// A host without positions, or given NO_POSITION, starts at the beginning.
int DosFindFirstAt(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer,
                   uint16_t length, uint16_t* count, int64_t position);

// The next entry of an open search; 0 when one is in `buffer`, non-zero at
// the end.  Deleting the entry just returned does not disturb the search.
int DosFindNext(HDIR handle, FILEFINDBUF* buffer, uint16_t length, uint16_t* count);

// Ends a search.  Safe to call for a search that found nothing.
int DosFindClose(HDIR handle);

// With attribute 0, clears what the host lets the program clear of the
// entry's read-only, hidden, system and archive attributes.  0 on success.
int DosSetFileMode(const char* path, uint16_t attribute, uint32_t reserved);

// ---------------------------------------------------------------------------
// Drives, directories, deletion

// Makes drive `drive` (1 = A, 2 = B, ...) current.  0 on success, -1 when
// that drive cannot be made current, including every number that names no
// drive.
int change_drive(int drive);

// Makes the directory that the full or relative `path` names the current
// directory of its drive, without changing the current drive.  0 on
// success, -1 when there is no such directory or it cannot be entered.
int change_directory(const char* path);

// Removes the directory `path`.  0 when it is gone (also when it was
// already gone), -1 when the host refused, as for a directory that is not
// empty.
int remove_directory(const char* path);

// Deletes the file `path`.  0 when it is gone (also when it was already
// gone), -1 when the host refused, as for a read-only file or a directory.
int delete_file(const char* path);

// Writes the full path of `path`, resolved against the current drive and
// that drive's current directory, into `out` (capacity `capacity`).  0 on
// success; on failure -1 and `out` holds the empty string.
int full_path(char* out, const char* path, int capacity);

// ---------------------------------------------------------------------------
// Start and end of the process

// Called first by main.  Sets the host up (output mode, time zone, the
// current directory) and may replace the argument vector with the host's
// own reading of the command line (Windows gives it as UTF-8).
void host_start(int* argc, char*** argv);

// Called last by main: everything printed reaches standard output.
void host_finish();

// ---------------------------------------------------------------------------
// Host properties

// 1 when names that differ only in ASCII letter case name the same entry.
int names_ignore_case();

// 1 when "/" introduces option arguments as "-" does (DOS-like hosts); 0 on
// hosts where every absolute path begins with "/".
int slash_introduces_options();

// ---------------------------------------------------------------------------
// Keyboard

// Reads one keystroke from the keyboard itself (never standard input),
// without waiting for Enter, and echoes it.  Type-ahead is discarded first.
// Gives the character code, 0 for a key that sends no single character, or
// -1 when there is no keyboard to read.  Output is flushed first.
int read_key_echo();

// ---------------------------------------------------------------------------
// Output

// Writes bytes to standard output (buffered by the host).
void output_write(const char* bytes, size_t count);

// Makes everything written so far reach standard output.
void output_flush();

// 1 when standard output is a terminal: every message is then flushed as it
// is printed, and control characters in names are shown as "?".
int output_is_terminal();

// Prints `format` to standard output.  The conversions are "%s", "%-Ns"
// (left-aligned in N columns, never cut), "%c" and "%%".  Text put in by
// "%s" goes through `printable_text` when standard output is a terminal,
// so that a name cannot send control sequences to the user's terminal.
// Flushed at once when standard output is a terminal.
void print_out(const char* format, ...);

// ---------------------------------------------------------------------------
// Calendar

typedef int64_t TimeValue;  // seconds since 1970-01-01 00:00:00 UTC

struct CalendarRecord {
    int16_t tm_sec;
    int16_t tm_min;
    int16_t tm_hour;
    int16_t tm_mday;
    int16_t tm_mon;   // 0-11
    int16_t tm_year;  // since 1900
    int16_t tm_wday;
    int16_t tm_yday;
    int16_t tm_isdst;
};

namespace calendar {

// The current time.
TimeValue time();

// The local calendar record of `value`; 0 on success.
int localtime(TimeValue value, CalendarRecord* out);

// The time value of a local calendar record.  Fields out of range are
// carried (month 12 is January of the next year, day 0 the last day of the
// month before); tm_wday and tm_yday are ignored; tm_isdst above 0 reads the
// fields as daylight time, 0 as standard time, below 0 lets the date
// decide.  -1 before 1980-01-01 00:00:00 and after 2107-12-31 23:59:59
// local time, the span a packed file date can name.
TimeValue mktime(const CalendarRecord* record);

}  // namespace calendar

// The packed date and time of a file (FILEFINDBUF::fdateLastWrite and
// ftimeLastWrite) for a moment in local time, held to the span that they
// can name: before 1980 reads as 1980-01-01 00:00:00, after 2107 as
// 2107-12-31 23:59:58.
void pack_file_time(const CalendarRecord* local, uint16_t* fdate, uint16_t* ftime);

// ---------------------------------------------------------------------------
// Path text rules.  These work on text alone, make no system call and are
// the same on every host.

// 1 for "\" and "/", the characters that separate path components.
int is_separator(char c);

// a-z to A-Z in place; every other byte is left alone.
void upper_case(char* text);

// 1 when the two names are equal, ignoring ASCII letter case when
// `ignore_case` is 1.
int names_equal(const char* a, const char* b, int ignore_case);

// Offset just past the last separator or, when there is none, just past the
// last colon; 0 when the text holds neither.  The text before it is the
// directory part of a file specification and the text after it the name.
size_t name_part_offset(const char* spec);

// Offset of the last component of a full path: just past its last "\".
size_t last_component_offset(const char* path);

// Writes the parent of full path `path` into `out`: "C:\S" for "C:\S\A",
// "C:\" for "C:\A".  -1 (and `out` empty) for a root or a path without a
// backslash.
int parent_path(char* out, const char* path, int capacity);

// Joins directory full path `directory`, a backslash unless it already ends
// in one, and `name` into `out`.  -1 (and `out` empty) when the result would
// not fit in `capacity` bytes with its NUL.
int join_path(char* out, const char* directory, const char* name, int capacity);

// Resolves `path` against `current` (the full path of the current directory
// of `path`'s drive when `path` names one, else of the current drive) into
// a full path in `out`: "\" and "/" both separate, "." and ".." are
// resolved, the result has no trailing backslash except at a root.  A path
// with a drive and a backslash after it needs no `current` (it may be null
// or empty).  -1 (and `out` empty) when ".." climbs above the root, when a
// needed `current` is missing, or when the result does not fit.
int resolve_path(char* out, const char* path, const char* current, int capacity);

// 1 when `path` is `root` itself or lies below it (compared as text, letter
// case ignored when `ignore_case` is 1).
int path_within(const char* path, const char* root, int ignore_case);

// Copies `text` into `out` with every byte below 0x20, and 0x7F, shown as
// "?".  Gives the number of bytes written (at most capacity - 1).
size_t printable_text(char* out, const char* text, size_t capacity);

// 1 when `name` matches the DOS wildcard `pattern`, ASCII letter case
// ignored: "*" any run of characters, "?" one character (or none at the end
// of the name or before its last dot), "*.*" every name, a pattern that ends
// in "." only names without a dot.
int wildcard_match(const char* pattern, const char* name);
