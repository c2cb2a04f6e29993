// The directory search: DosFindFirst, DosFindFirstAt, DosFindNext and
// DosFindClose over the current directory.
//
// Each call reads on from the listing to the next entry that the pattern and
// the attribute bits let through, so no list of names is ever collected and a
// directory of any size takes the same memory.  An entry is looked at with a
// stat call only when it may be returned: the name, and the type that the
// directory read gives, already rule out most of the entries that a search
// does not want (directories in a search for files, files in a search for
// directories, dot names when hidden files are not asked for).  An entry that
// is gone by the time it is looked at is passed over, so deleting entries
// while a search is open does not disturb it.
//
// "." and ".." are never returned, nor a name that holds a backslash: no
// full path can name such an entry, and a path built from it would name
// another one.

#include "platform/posix/posix_host.h"

#include <cstddef>
#include <cstring>

namespace {


constexpr int SEARCH_SLOTS = 4;
constexpr uint16_t SELECTING_BITS = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

struct Search {
    int open;
    unsigned long generation;  // of the current directory it reads
    dev_t device;              // of that directory
    uint16_t attribute;
    char pattern[NAME_CAPACITY];
    DirectoryListing listing;
};

Search searches[SEARCH_SLOTS];

}  // namespace

static HDIR handle_of(int slot)
{
    return static_cast<HDIR>(slot + 1);
}

static Search* search_of(HDIR handle)
{
    int slot = static_cast<int>(handle) - 1;
    if (slot < 0 || slot >= SEARCH_SLOTS || !searches[slot].open)
        return nullptr;
    return &searches[slot];
}

// 1 when what the directory read tells of the entry already rules it out.
static int excluded_unseen(const ListedEntry* entry, uint16_t attribute)
{
    int directories_only = (attribute & FIND_DIRECTORIES_ONLY) != 0;
    if (entry->name[0] == '.' && !(attribute & FILE_HIDDEN))
        return 1;
    switch (entry->type) {
    case TYPE_DIRECTORY:
        return !(attribute & FILE_DIRECTORY);
    case TYPE_REGULAR:
    case TYPE_LINK:
        return directories_only;
    case TYPE_OTHER:
        return directories_only || !(attribute & FILE_SYSTEM);
    case TYPE_UNKNOWN:
        break;
    }
    return 0;
}

static int is_dot_name(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

static uint32_t clamp_32(long long value)
{
    if (value < 0)
        return 0;
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

static void fill_buffer(FILEFINDBUF* buffer, const ListedEntry* entry, const EntryStatus* status,
                        uint16_t bits)
{
    std::memset(buffer, 0, offsetof(FILEFINDBUF, achName));
    CalendarRecord local;
    if (calendar::localtime(static_cast<TimeValue>(status->modified), &local) != 0) {
        // Beyond what the calendar can hold: the latest date a file can bear.
        std::memset(&local, 0, sizeof local);
        local.tm_year = status->modified < 0 ? 0 : 32767;
    }
    pack_file_time(&local, &buffer->fdateLastWrite, &buffer->ftimeLastWrite);
    buffer->cbFile = clamp_32(static_cast<long long>(status->size));
    buffer->cbFileAlloc = clamp_32(static_cast<long long>(status->blocks) * 512);
    buffer->attrFile = bits;
    buffer->position = entry->position;
    size_t length = std::strlen(entry->name);
    buffer->cchName = static_cast<uint16_t>(length);
    std::memcpy(buffer->achName, entry->name, length + 1);
}

// Reads on to the next entry that `search` returns.
static int find_entry(Search* search, FILEFINDBUF* buffer)
{
    if (search->generation != current_directory.generation)
        return NO_MORE_FILES;  // the directory it read is no longer current
    ListedEntry entry;
    while (listing_next(&search->listing, &entry) == 0) {
        const char* name = entry.name;
        if (is_dot_name(name) || std::strchr(name, '\\') || std::strlen(name) >= NAME_CAPACITY ||
            excluded_unseen(&entry, search->attribute) || !wildcard_match(search->pattern, name))
            continue;
        EntryStatus status;
        if (stat_entry(search->listing.descriptor, name, &status) != 0)
            continue;  // gone meanwhile, or not to be looked at
        uint16_t bits = entry_attributes(name, &status, search->device);
        if ((bits & SELECTING_BITS & ~search->attribute) != 0)
            continue;
        if ((search->attribute & FIND_DIRECTORIES_ONLY) && !(bits & FILE_DIRECTORY))
            continue;
        fill_buffer(buffer, &entry, &status, bits);
        remember_entry(name, &status);
        return 0;
    }
    return NO_MORE_FILES;
}

static int check_request(const FILEFINDBUF* buffer, uint16_t length, const uint16_t* count)
{
    if (!buffer || !count || *count < 1)
        return INVALID_PARAMETER;
    if (length < sizeof(FILEFINDBUF))
        return BUFFER_OVERFLOW;
    return 0;
}

int DosFindFirstAt(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer,
                   uint16_t length, uint16_t* count, int64_t position)
{
    int problem = check_request(buffer, length, count);
    if (problem)
        return problem;
    *count = 0;
    if (!handle || *handle != HDIR_CREATE)
        return INVALID_HANDLE;
    // A bare name only: the search never looks into another directory.
    size_t pattern_length = std::strlen(pattern);
    if (pattern_length == 0 || pattern_length >= NAME_CAPACITY || std::strchr(pattern, '\\') ||
        std::strchr(pattern, '/'))
        return INVALID_PARAMETER;
    const DirectoryIdentity* here = &current_directory.level[current_directory.depth];
    if (current_directory.descriptor < 0 || !here->known)
        return NO_MORE_FILES;

    int slot = 0;
    while (slot < SEARCH_SLOTS && searches[slot].open)
        ++slot;
    if (slot == SEARCH_SLOTS)
        return NO_MORE_SEARCH_HANDLES;
    Search* search = &searches[slot];
    if (listing_open(&search->listing, current_directory.descriptor, position) != 0)
        return NO_MORE_FILES;
    search->open = 1;
    search->generation = current_directory.generation;
    search->device = here->device;
    search->attribute = attribute;
    std::memcpy(search->pattern, pattern, pattern_length + 1);

    int status = find_entry(search, buffer);
    if (status != 0) {
        // Nothing found: the search is over and no handle is given out.
        listing_close(&search->listing);
        search->open = 0;
        return status;
    }
    *handle = handle_of(slot);
    *count = 1;
    return 0;
}

int DosFindFirst(const char* pattern, HDIR* handle, uint16_t attribute, FILEFINDBUF* buffer,
                 uint16_t length, uint16_t* count, uint32_t)
{
    return DosFindFirstAt(pattern, handle, attribute, buffer, length, count, NO_POSITION);
}

int DosFindNext(HDIR handle, FILEFINDBUF* buffer, uint16_t length, uint16_t* count)
{
    int problem = check_request(buffer, length, count);
    if (problem)
        return problem;
    *count = 0;
    Search* search = search_of(handle);
    if (!search)
        return INVALID_HANDLE;
    int status = find_entry(search, buffer);
    if (status == 0)
        *count = 1;
    return status;
}

int DosFindClose(HDIR handle)
{
    Search* search = search_of(handle);
    if (!search)
        return INVALID_HANDLE;
    listing_close(&search->listing);
    search->open = 0;
    return 0;
}
