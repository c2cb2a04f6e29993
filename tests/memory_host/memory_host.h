// The in-memory host: a small DOS-like machine that the unit tests run the
// program on.
//
// It implements every host function of platform.h that is not shared
// (drives, directories, the directory search, attributes, deletion, full
// paths, the keyboard, the output and the clock), and this header is how a
// test builds the machine, drives it and looks at what the program did.
//
// The machine follows DOS rules:
// - Drives are letters A-Z; after reset() C: and D: exist, each with an
//   empty root, and every other drive (Q: for instance) does not.  C: is the
//   current drive, and each drive's current directory is its root.
// - Every drive keeps its own current directory, held as the full-path text
//   that was last entered (resolve_path on the text given to
//   change_directory), so full_path gives back letter case as it was typed.
//   change_directory never changes the current drive.
// - Names are compared without regard to ASCII letter case; "\" and "/" both
//   separate path components.  A test may make names case-sensitive
//   instead, as on POSIX (set_names_ignore_case): then every name in a path
//   must match an entry's name exactly, so a directory can hold both Next
//   and NEXT, while the wildcard match of the search still ignores case.
//   Drive letters are never case-sensitive.
// - A directory lists its entries in the order in which they were added;
//   removing one keeps the order of the others.  Below a root, "." and ".."
//   come first, and a search returns them only when it asks for 0x10.
// - A search returns an entry when its name matches the pattern
//   (wildcard_match) and each of its hidden, system and directory bits is
//   among the bits asked for; with FIND_DIRECTORIES_ONLY only directories.
//   Deleting the entry just returned does not disturb an open search.
// - delete_file refuses directories and read-only files; remove_directory
//   refuses files, roots, non-empty and read-only directories, and the
//   current directory of any drive.  Both give 0 for a path that names
//   nothing (it is already gone).
// - DosSetFileMode(path, 0, 0) clears 0x01, 0x02, 0x04 and 0x20; any other
//   value sets those bits to the value given.  The directory bit never
//   changes.
// - The clock stands still until a test sets it.  After reset() the time
//   zone is "UTC0" and the clock reads 1992-02-10 15:30:00 in it.
// - Output is captured in a string.  output_is_terminal() is 0 until a test
//   sets it.
// - read_key_echo flushes the output, takes the next queued keystroke and
//   echoes it into the output; an empty queue or "no keyboard" gives -1.
//
// Each test starts with reset(), which gives a fresh machine; nothing is
// carried over from one test to the next.  The program's own run-wide state
// (run_settings and the path buffers) is not the host's: run_program resets
// it, and a test that calls sweep_files or walk_tree directly sets it.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <initializer_list>
#include <functional>
#include <string>
#include <vector>

namespace memory_host {

// ---------------------------------------------------------------------------
// The machine as a whole

// A fresh machine, as described above: drives C: and D:, no files, no
// failures, no keys, empty output, counters and events at zero, resume
// positions on (Positions::stable), names compared without regard to case,
// time zone "UTC0", the clock at 1992-02-10 15:30:00.
void reset();

// true (the DOS rule, and the state after reset()): names that differ only
// in ASCII letter case name the same entry, and names_ignore_case() gives 1.
// false: names_ignore_case() gives 0, and every name the host looks up
// (change_directory, set_current, DosSetFileMode, delete_file,
// remove_directory, the controls that build and look at the file system,
// the paths of fail()) must match exactly.  add_directory and add_file then
// make Next beside an existing NEXT.  full_path, which gives back the text
// last entered, then gives each component as the entry is named.  Entries
// keep their names when the mode changes, so a test switches it before it
// builds the file system.
void set_names_ignore_case(bool ignore);

// Adds an (empty) drive, 'A' to 'Z'.  0 on success, -1 for a bad letter or a
// drive that exists.
int add_drive(char letter);

// Selects the time zone of the calendar (setenv("TZ") and tzset), for
// instance "EST5EDT,M4.1.0,M10.5.0" for a zone with daylight saving.  Set the
// clock again afterwards: the clock holds a time value, not a local time.
void set_time_zone(const char* zone);

// ---------------------------------------------------------------------------
// Building the file system.  Paths are full paths such as "C:\\WORK\\A" or
// "C:/WORK/A" (both separators work), or relative to the current directory.

// A local date and time, for the packed last-write stamp of an entry.
struct Moment {
    int year;    // 1980-2107
    int month;   // 1-12
    int day;     // 1-31
    int hour;
    int minute;
    int second;  // stored in two-second steps, so an odd second is rounded down
};

// The stamp that add_file gives when none is named: 1991-06-01 12:00:00,
// older than the clock of a fresh machine in every zone.
extern const Moment DEFAULT_FILE_TIME;

// The packed fdateLastWrite / ftimeLastWrite of a moment, FAT style.
uint16_t packed_date(const Moment& moment);
uint16_t packed_time(const Moment& moment);

// Adds a directory, with every missing directory above it.  `attributes`
// may add 0x01, 0x02, 0x04 and 0x20 to the directory bit, which is always
// set.  A directory that exists already takes the attributes given.  0 on
// success; -1 when the drive does not exist, a file is in the way, or a
// name is empty or too long.
int add_directory(const char* path, uint16_t attributes = FILE_DIRECTORY);

// Adds a file, with every missing directory above it.  `attributes` is any
// combination of 0x01, 0x02, 0x04, 0x20.  0 on success; -1 when an entry of
// that name exists, the drive does not exist, or the name is unusable.
int add_file(const char* path, uint16_t attributes = FILE_NORMAL,
             const Moment& written = DEFAULT_FILE_TIME);

// As add_file, with the packed stamp given as is (so that a test can store
// dates that no Moment gives, a day 0 for instance).
int add_file_packed(const char* path, uint16_t attributes, uint16_t fdate, uint16_t ftime);

// Sets the attributes of an existing entry (the directory bit of a
// directory stays).  0 on success, -1 when there is no such entry.
int set_attributes(const char* path, uint16_t attributes);

// ---------------------------------------------------------------------------
// Looking at the file system

// 1 when `path` names an entry (a file, a directory or a root).
bool exists(const char* path);

// The attributes of the entry `path` names, or -1 when there is none.
int attributes_of(const char* path);

// The names in directory `path`, in listing order, without "." and "..".
// Empty when `path` is no directory.
std::vector<std::string> listing(const char* path);

// ---------------------------------------------------------------------------
// Current drive and directories

// Makes the drive of full path `path` current and `path` its current
// directory, as a user's "D:" then "CD \DATA" would.  0 on success, -1 when
// the drive or the directory does not exist.  To give two drives current
// directories, call it for the other drive first, then for the current one.
int set_current(const char* path);

// The current drive's letter.
char current_drive();

// The current directory of drive `letter` (the current drive when 0), as
// full-path text; empty for a drive that does not exist.
std::string current_directory(char letter = 0);

// ---------------------------------------------------------------------------
// Clock

void set_clock(TimeValue value);

// Sets the clock to a local moment in the selected zone and gives the value.
TimeValue set_clock_local(const Moment& moment);

TimeValue clock_value();

// ---------------------------------------------------------------------------
// Keyboard

// Queues the keystrokes of `keys`, one per character, for read_key_echo.
void queue_keys(const char* keys);

// Queues one keystroke by its code; 0 is a key that sends no character (an
// arrow or function key), which echoes nothing.
void queue_key(int code);

// 0: there is no keyboard; read_key_echo gives -1 whatever is queued.
void set_keyboard(bool present);

// Keystrokes still queued.
size_t keys_left();

// ---------------------------------------------------------------------------
// Output

// Everything written to standard output, echoed keys included.
const std::string& output();

void clear_output();

// What output_is_terminal() gives.
void set_terminal(bool terminal);

// The length of output() at the last output_flush.
size_t flushed_length();

// ---------------------------------------------------------------------------
// Resume positions of the directory search (FILEFINDBUF::position)

enum class Positions {
    none,      // every entry reports NO_POSITION; DosFindFirstAt starts at the beginning
    stable,    // an entry's position is its place in insertion order, kept while others go
    shifting,  // an entry's position is its index in the listing, which moves when an
               // entry before it is removed (so a resumed search may land elsewhere)
};

void set_positions(Positions positions);

// Runs `action` with the full path each time change_directory is asked to
// enter one, before the host looks at it: a test can make another process's
// work happen at that moment (a directory removed just before it is
// entered).  An empty function, the state after reset(), does nothing.
void on_change_directory(std::function<void(const std::string& full)> action);

// ---------------------------------------------------------------------------
// Failures a test switches on

// The host operations, for failures and call counters.
enum class Op {
    change_drive,
    change_directory,
    full_path,
    find_first,  // DosFindFirst and DosFindFirstAt
    find_next,
    find_close,
    set_file_mode,
    delete_file,
    remove_directory,
    read_key,
    time,
    output_flush,
    count_  // the number of operations, not one of them
};

enum class Repeat {
    once,          // only the nth matching call fails
    from_then_on,  // the nth matching call and every one after it fail
};

// Makes operation `op` fail on the nth call that concerns `path` (1 for
// the first), once or from then on.  An empty `path` matches every call.
// A call concerns `path` when `path` equals, letter case ignored unless
// names are case-sensitive, either the text the program passed or the full
// path it resolves to.  What each operation resolves to:
//   change_directory, set_file_mode, delete_file, remove_directory: the
//     path named;
//   full_path: the full path it would give (so full_path can be made to
//     fail while C:\S is current with the path "C:\\S", or for every
//     call with ".");
//   find_first, find_next: the directory being searched;
//   change_drive: the drive as "C:";
//   read_key, time: nothing (give an empty path).
// A failing call does nothing and gives the operation's failure: -1, or a
// non-zero search result (DosFindFirst still opens a handle, which must
// be closed), and full_path leaves its output empty.  Failures of
// find_close and time are not supported.
void fail(Op op, const char* path = "", int nth = 1, Repeat repeat = Repeat::from_then_on);

void clear_failures();

// ---------------------------------------------------------------------------
// Counters

// Calls of an operation, failed ones included.
int calls(Op op);

// Entries handed to the program by DosFindFirst, DosFindFirstAt and
// DosFindNext.
long entries_returned();

// Listing entries the host stepped over to answer them, returned or not.
long entries_read();

// Searches opened and not yet closed: 0 at the end of every run.
int searches_open();

// The most searches that were open at one time.
int most_searches_open();

// Calls that broke the search protocol: a handle other than HDIR_CREATE
// given to DosFindFirst, a count other than 1, a buffer shorter than a
// FILEFINDBUF, a pattern that holds a separator, an unknown handle.
int protocol_errors();

// ---------------------------------------------------------------------------
// Events, in the order they happened.  Paths are as resolved (drive letter
// upper-cased, letter case of the rest as the program gave it).
//   "drive C"                     change_drive made C: current
//   "drive refused Q"             change_drive refused (a number that
//                                 names no letter shows as "#28")
//   "enter C:\S"                  change_directory done
//   "enter refused C:\S"          change_directory refused
//   "search C:\S *.BAK"           DosFindFirst, or DosFindFirstAt from
//                                 the beginning
//   "search C:\S *.* from 5"      DosFindFirstAt from position 5
//   "mode C:\S\A"                 DosSetFileMode done ("mode refused ...")
//   "delete C:\S\A"               delete_file done, or nothing to delete
//                                 ("delete refused ...")
//   "remove C:\S\A"               remove_directory done, or nothing to
//                                 remove ("remove refused ...")
//   "key y"                       read_key_echo gave a key ("key none"
//                                 when it gave -1, "key #0" for code 0)
const std::vector<std::string>& events();

// The events that begin with `kind` and a blank ("enter", "delete", ...).
std::vector<std::string> events_of(const char* kind);

void clear_events();

// ---------------------------------------------------------------------------
// Running the program

// Runs run_program with "CULLDIRS" as element 0 and `arguments` after it;
// gives the exit status.  The machine is not reset first.
// Seconds since 1970 of a UTC moment, from the civil calendar, computed
// without the C library so that tests can check its conversions.
TimeValue utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// An argument vector that lives as long as the object: element 0 is the
// program's name, then `arguments`, then a null pointer.
struct ArgumentVector {
    std::vector<std::vector<char>> storage;
    std::vector<char*> pointers;
    int count() const { return static_cast<int>(storage.size()); }
    char** vector() { return pointers.data(); }
};
ArgumentVector argument_vector(const std::vector<std::string>& arguments);

int run(std::initializer_list<const char*> arguments);
int run(const std::vector<std::string>& arguments);

// The text after the program's banner (its first line, one credit line,
// "Version 1.02", a blank line); "<no banner>" followed by the whole text
// when the text does not begin with the banner.
std::string after_banner(const std::string& text);

}  // namespace memory_host
