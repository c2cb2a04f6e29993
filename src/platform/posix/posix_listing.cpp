// Reading a directory one entry at a time, from its start or from a
// position that an earlier reading of it reported.
//
// On Linux the entries come from getdents64 into the listing's own buffer,
// read straight from the directory's descriptor; the position of an entry is
// the offset of the record before it (0 for the first), which lseek takes
// back.  Several listings may share one descriptor, so a listing seeks to
// its own place before it reads unless it was the last to read there.  After
// a positioned start the first read is small: the tree walk starts there to
// find the directory after the one it has just finished, and one or two
// entries are all it wants, not a whole buffer of a large directory.
//
// Elsewhere a listing is a directory stream of its own, opened on the same
// directory, with telldir and seekdir for the positions.

#include "platform/posix/posix_host.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#ifdef DT_DIR
// The type of an entry as the directory read tells it.
static EntryType type_of(unsigned char d_type)
{
    switch (d_type) {
    case DT_DIR:
        return TYPE_DIRECTORY;
    case DT_REG:
        return TYPE_REGULAR;
    case DT_LNK:
        return TYPE_LINK;
    case DT_UNKNOWN:
        return TYPE_UNKNOWN;
    default:
        return TYPE_OTHER;
    }
}
#endif

#if CULLDIRS_LINUX_CALLS
#include <sys/syscall.h>

namespace {

// The record that getdents64 writes.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Enough for one record of the longest name, with room for a few more.
constexpr int FIRST_POSITIONED_READ = 1024;

// The listing whose read left the shared descriptor's offset where that
// listing goes on; any other listing of it must seek first.
const DirectoryListing* last_reader = nullptr;
int last_reader_descriptor = -1;

// A descriptor just opened and not read yet: its offset is the start.
int fresh_descriptor = -1;

}  // namespace

void listing_descriptor_opened(int descriptor)
{
    fresh_descriptor = descriptor;
    if (last_reader_descriptor == descriptor)
        last_reader = nullptr;
}

int listing_open(DirectoryListing* listing, int descriptor, int64_t position)
{
    int positioned = position != NO_POSITION && position > 0;
    listing->descriptor = descriptor;
    listing->next_position = positioned ? position : 0;
    listing->next_read_size = positioned ? FIRST_POSITIONED_READ : LISTING_BUFFER_SIZE;
    listing->filled = 0;
    listing->offset = 0;
    listing->at_end = descriptor < 0;
    if (last_reader == listing)
        last_reader = nullptr;  // a new listing in the same record starts afresh
    return descriptor < 0 ? -1 : 0;
}

// Fills the buffer with the next records; 0 when there are some.
static int read_records(DirectoryListing* listing)
{
    int descriptor = listing->descriptor;
    int in_place = (last_reader == listing && last_reader_descriptor == descriptor) ||
                   (fresh_descriptor == descriptor && listing->next_position == 0);
    if (!in_place) {
        if (listing->next_position < 0 ||
            lseek(descriptor, static_cast<off_t>(listing->next_position), SEEK_SET) == -1)
            return -1;
    }
    if (fresh_descriptor == descriptor)
        fresh_descriptor = -1;
    long count;
    do {
        count = syscall(SYS_getdents64, descriptor, listing->buffer,
                        static_cast<unsigned>(listing->next_read_size));
    } while (count == -1 && errno == EINTR);
    last_reader = listing;
    last_reader_descriptor = descriptor;
    if (count <= 0)
        return -1;
    listing->filled = static_cast<int>(count);
    listing->offset = 0;
    if (listing->next_read_size < LISTING_BUFFER_SIZE) {
        int grown = listing->next_read_size * 4;
        listing->next_read_size = grown < LISTING_BUFFER_SIZE ? grown : LISTING_BUFFER_SIZE;
    }
    return 0;
}

int listing_next(DirectoryListing* listing, ListedEntry* entry)
{
    if (listing->offset >= listing->filled) {
        if (listing->at_end || read_records(listing) != 0) {
            listing->at_end = 1;
            return -1;
        }
    }
    const LinuxDirent64* record =
        reinterpret_cast<const LinuxDirent64*>(listing->buffer + listing->offset);
    listing->offset += record->d_reclen;
    entry->name = record->d_name;
    entry->type = type_of(record->d_type);
    entry->position = listing->next_position;
    listing->next_position = record->d_off;
    return 0;
}

void listing_close(DirectoryListing* listing)
{
    if (last_reader == listing)
        last_reader = nullptr;
    listing->descriptor = -1;
    listing->filled = 0;
    listing->offset = 0;
    listing->at_end = 1;
}

#else  // a directory stream of its own

void listing_descriptor_opened(int)
{
}

static EntryType type_of(const struct dirent* record)
{
#ifdef DT_DIR
    return type_of(record->d_type);
#else
    (void)record;
    return TYPE_UNKNOWN;
#endif
}

int listing_open(DirectoryListing* listing, int descriptor, int64_t position)
{
    listing->descriptor = descriptor;
    listing->stream = nullptr;
    listing->next_position = NO_POSITION;
    if (descriptor < 0)
        return -1;
    // A descriptor of its own, so that its offset is not shared with any
    // other reading of the same directory.
    int own = openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own == -1)
        return -1;
    listing->stream = fdopendir(own);
    if (!listing->stream) {
        close(own);
        return -1;
    }
    if (position != NO_POSITION && position > 0)
        seekdir(listing->stream, static_cast<long>(position));
    return 0;
}

int listing_next(DirectoryListing* listing, ListedEntry* entry)
{
    if (!listing->stream)
        return -1;
    long before = telldir(listing->stream);
    errno = 0;
    const struct dirent* record = readdir(listing->stream);
    if (!record)
        return -1;
    entry->name = record->d_name;
    entry->type = type_of(record);
    entry->position = before >= 0 ? static_cast<int64_t>(before) : NO_POSITION;
    return 0;
}

void listing_close(DirectoryListing* listing)
{
    if (listing->stream)
        closedir(listing->stream);
    listing->stream = nullptr;
    listing->descriptor = -1;
}

#endif
