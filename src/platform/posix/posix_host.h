// What the files of the POSIX host share: the logical current directory and
// the open descriptor that goes with it, the reading of a directory one
// entry at a time, the lookup of a name by the letter-case rule, the stat of
// one entry and its attribute bits, and the start of the output.
//
// The host shows the file system as one drive, C:, whose root is "/".  The
// current directory is kept as the text it was last entered by ("C:\TMP"
// even when the directory is really /tmp), and the process's own working
// directory follows it, so that every entry of the current directory is
// reached by its bare name relative to it and never through a full path.
#pragma once

#include "platform/platform.h"

#include <sys/stat.h>
#include <sys/types.h>

// The Linux-only calls (getdents64, statx, O_PATH, /proc/self/fd) are used
// where they exist; everywhere else, and in a build that defines
// CULLDIRS_PORTABLE_POSIX, the host keeps to POSIX.
#if defined(__linux__) && !defined(CULLDIRS_PORTABLE_POSIX)
#define CULLDIRS_LINUX_CALLS 1
#else
#define CULLDIRS_LINUX_CALLS 0
#endif

#if !CULLDIRS_LINUX_CALLS
#include <dirent.h>
#endif

// ---------------------------------------------------------------------------
// The current directory (posix_directory.cpp)

// A directory level: one component of the logical path.  Level 0 is the
// root; level `depth` is the current directory.
constexpr int MAX_LEVELS = PATH_CAPACITY / 2 + 2;

struct DirectoryIdentity {
    dev_t device;
    ino_t inode;
    int known;          // 1 when device and inode were taken from the directory itself
    int entered_below;  // 1 when it was entered from level - 1 as a plain subdirectory
};

struct CurrentDirectory {
    PathBuffer logical;  // "C:\..." as last entered; empty when unknown
    int depth;           // number of components of `logical`
    int descriptor;      // the directory itself, open for reading; -1 when none
    unsigned long generation;  // changes every time the current directory changes
    int entered_once;    // 1 after the first change_directory of the process
    DirectoryIdentity level[MAX_LEVELS];
};

extern CurrentDirectory current_directory;

// Sets the logical directory from the process's working directory; at start.
int start_current_directory();

// The bare name of `path` when it names an entry of the current directory
// ("C:\TMP\X" while in C:\TMP gives "X"), written into `name`; -1 when it
// names anything else, or ".", "..", or a name that is not one component.
int entry_of_current_directory(const char* path, char* name, int capacity);

// ---------------------------------------------------------------------------
// Reading a directory (posix_listing.cpp)

#if CULLDIRS_LINUX_CALLS
constexpr int LISTING_BUFFER_SIZE = 32768;
#endif

struct DirectoryListing {
    int descriptor;     // the directory read (not owned)
    int64_t next_position;  // the position of the entry that comes next
#if CULLDIRS_LINUX_CALLS
    int next_read_size;     // bytes asked for by the next getdents64
    int filled;             // bytes in `buffer`
    int offset;             // where the next record starts in `buffer`
    int at_end;
    alignas(8) char buffer[LISTING_BUFFER_SIZE];
#else
    DIR* stream;
#endif
};

// Types of entry as the directory read gives them.
enum EntryType { TYPE_UNKNOWN, TYPE_DIRECTORY, TYPE_REGULAR, TYPE_LINK, TYPE_OTHER };

struct ListedEntry {
    const char* name;  // valid until the next listing_next
    EntryType type;
    int64_t position;  // a listing started here gives this entry first
};

// Starts a listing of `descriptor` at `position` (0 or NO_POSITION: the
// start).  After a positioned start, the first read is small, since the
// caller usually wants one or two entries from there.
int listing_open(DirectoryListing* listing, int descriptor, int64_t position);

// The next entry, "." and ".." included; 0 when `entry` holds one, -1 at the
// end or on a read error.
int listing_next(DirectoryListing* listing, ListedEntry* entry);

void listing_close(DirectoryListing* listing);

// Tells the listings that `descriptor` was just opened (its offset is the
// start) and that no earlier reading of a descriptor by that number counts.
void listing_descriptor_opened(int descriptor);

// ---------------------------------------------------------------------------
// Names by the letter-case rule (posix_lookup.cpp)

// Opens directory `name` of directory `parent`: the entry of exactly that
// name when there is one, else, when `follow_links` is 1 (a path the user
// gave), the one entry whose name matches it without regard to ASCII case.
// With `follow_links` 0 a symbolic link is never opened and the name must
// be exact.  The descriptor, or -1.
int open_directory_by_name(int parent, const char* name, int follow_links);

// ---------------------------------------------------------------------------
// One entry's stat and attributes (posix_entry.cpp)

struct EntryStatus {
    mode_t mode;
    dev_t device;
    ino_t inode;
    nlink_t links;
    off_t size;
    blkcnt_t blocks;
    time_t modified;
    int mount_root;  // 1 when the system reports the entry as the root of a mount
};

// The status of entry `name` of directory `directory`, never following a
// link; 0 or -1 (errno set).
int stat_entry(int directory, const char* name, EntryStatus* status);

// The status of the open file `descriptor`; 0 or -1.
int stat_descriptor(int descriptor, EntryStatus* status);

// The attribute bits of an entry named `name` with `status`, found in a
// directory on device `directory_device`.
uint16_t entry_attributes(const char* name, const EntryStatus* status, dev_t directory_device);

// The entry that the last search returned, kept so that deleting that very
// entry next needs no second stat.  The file pass deletes exactly the entry
// its search has just given.
struct RememberedEntry {
    int valid;
    unsigned long generation;  // of the current directory it was found in
    char name[NAME_CAPACITY];
    EntryStatus status;
};

extern RememberedEntry remembered_entry;

void remember_entry(const char* name, const EntryStatus* status);
void forget_entry();

// The remembered status of `name` when it is the entry last returned in the
// current directory; 0 and the status once (the record is used up), -1 when
// there is none.
int take_remembered_entry(const char* name, EntryStatus* status);

// ---------------------------------------------------------------------------
// Output (posix_output.cpp)

// Decides once whether standard output is a terminal.
void start_output();
