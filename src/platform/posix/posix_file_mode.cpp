// DosSetFileMode: clearing an entry's attributes, which on this host means
// giving the owner write permission back, the one attribute a file here has
// that the program may clear.
//
// It acts only on the entry in hand and never through a symbolic link: if
// the entry was replaced by a link meanwhile, nothing changes.  Nor does
// anything change for a file with more than one hard link, since its
// permissions are shared with every other name of it, and those may lie
// outside the directory being cleaned.  A device node is never opened.

#include "platform/posix/posix_host.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// Permission bits of `status` with the owner's write permission added.
static mode_t writable_mode(const EntryStatus* status)
{
    return static_cast<mode_t>((status->mode & 07777) | S_IWUSR);
}

// 0 when the entry may be changed: not a link, not a directory, one name.
static int may_change(const EntryStatus* status)
{
    if (S_ISLNK(status->mode) || S_ISDIR(status->mode) || status->links > 1)
        return -1;
    return 0;
}

// The open-and-fchmod way, for a regular file only: opening anything else
// could block (a FIFO) or act on a device.  The file opened must be the one
// that was examined.  0 when changed, 1 when the file cannot be opened for
// reading (its permissions forbid it), -1 when it must not be changed.
static int change_regular_file(const char* name, const EntryStatus* examined)
{
    if (!S_ISREG(examined->mode))
        return -1;
    int descriptor = openat(AT_FDCWD, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor == -1)
        return errno == EACCES ? 1 : -1;
    EntryStatus opened;
    int status = -1;
    if (stat_descriptor(descriptor, &opened) == 0 && S_ISREG(opened.mode) &&
        opened.device == examined->device && opened.inode == examined->inode && opened.links == 1)
        status = fchmod(descriptor, writable_mode(&opened)) == 0 ? 0 : -1;
    close(descriptor);
    return status;
}

#if CULLDIRS_LINUX_CALLS

// The entry is held by an O_PATH descriptor, which opens nothing, and
// changed through /proc/self/fd, which names exactly that inode.
static int give_write_permission(const char* name)
{
    int descriptor = openat(AT_FDCWD, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor == -1)
        return -1;
    EntryStatus status;
    int result = -1;
    if (stat_descriptor(descriptor, &status) == 0 && may_change(&status) == 0) {
        if (status.mode & S_IWUSR) {
            result = 0;
        } else {
            char held[32];
            std::snprintf(held, sizeof held, "/proc/self/fd/%d", descriptor);
            if (chmod(held, writable_mode(&status)) == 0)
                result = 0;
            else if (errno == ENOENT)
                result = change_regular_file(name, &status) == 0 ? 0 : -1;  // no /proc
        }
    }
    close(descriptor);
    return result;
}

#else

static int give_write_permission(const char* name)
{
    EntryStatus status;
    if (stat_entry(AT_FDCWD, name, &status) != 0 || may_change(&status) != 0)
        return -1;
    if (status.mode & S_IWUSR)
        return 0;
    int changed = S_ISREG(status.mode) ? change_regular_file(name, &status) : 1;
    if (changed != 1)
        return changed;
    // Not a regular file, or not open to reading: change the entry itself,
    // never what a link might name.
    return fchmodat(AT_FDCWD, name, writable_mode(&status), AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -1;
}

#endif

int DosSetFileMode(const char* path, uint16_t attribute, uint32_t)
{
    if (attribute != 0)
        return -1;  // only clearing is offered
    char name[NAME_CAPACITY];
    if (entry_of_current_directory(path, name, NAME_CAPACITY) != 0)
        return -1;
    forget_entry();  // what the search saw of it is about to be out of date
    return give_write_permission(name);
}
