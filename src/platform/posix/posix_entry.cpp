// One directory entry as the program sees it: its status, never through a
// symbolic link, and the DOS attribute bits that stand for it here.
//
//   hidden    0x02  the name begins with "."
//   system    0x04  neither a regular file, a directory nor a symbolic link
//                   (FIFOs, sockets, device nodes); also a directory on
//                   which another file system is mounted, so that no search
//                   for plain directories ever gives one
//   read-only 0x01  the owner's write permission is off (a link has none)
//   directory 0x10  a directory itself; a link to one is not
//   archive   0x20  never
//
// Also the entry that the last search returned, remembered with its status
// so that deleting it next needs no second stat.

#include "platform/posix/posix_host.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// statx reports the roots of mounts, bind mounts included, which a
// comparison of devices misses.
#if CULLDIRS_LINUX_CALLS && defined(STATX_TYPE)
#define CULLDIRS_STATX 1
#else
#define CULLDIRS_STATX 0
#endif

#if CULLDIRS_STATX
#include <sys/sysmacros.h>

// 0 once statx has been refused (an old kernel, or a sandbox that forbids
// it): fstatat then, and the roots of mounts are told by their device.
static int statx_usable = 1;

static const unsigned STATX_WANTED =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;

static void from_statx(const struct statx* source, EntryStatus* status)
{
    status->mode = source->stx_mode;
    status->device = makedev(source->stx_dev_major, source->stx_dev_minor);
    status->inode = source->stx_ino;
    status->links = source->stx_nlink;
    status->size = static_cast<off_t>(source->stx_size);
    status->blocks = static_cast<blkcnt_t>(source->stx_blocks);
    status->modified = static_cast<time_t>(source->stx_mtime.tv_sec);
#ifdef STATX_ATTR_MOUNT_ROOT
    status->mount_root = (source->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                         (source->stx_attributes & STATX_ATTR_MOUNT_ROOT);
#else
    status->mount_root = 0;
#endif
}

static int try_statx(int directory, const char* name, int flags, EntryStatus* status)
{
    if (!statx_usable)
        return 1;
    struct statx result;
    if (statx(directory, name, flags | AT_NO_AUTOMOUNT, STATX_WANTED, &result) == 0) {
        from_statx(&result, status);
        return 0;
    }
    if (errno == ENOSYS || errno == EPERM) {
        statx_usable = 0;
        return 1;
    }
    return -1;
}
#endif

static void from_stat(const struct stat* source, EntryStatus* status)
{
    status->mode = source->st_mode;
    status->device = source->st_dev;
    status->inode = source->st_ino;
    status->links = source->st_nlink;
    status->size = source->st_size;
    status->blocks = source->st_blocks;
    status->modified = source->st_mtime;
    status->mount_root = 0;
}

int stat_entry(int directory, const char* name, EntryStatus* status)
{
#if CULLDIRS_STATX
    int tried = try_statx(directory, name, AT_SYMLINK_NOFOLLOW, status);
    if (tried != 1)
        return tried;
#endif
    struct stat result;
    if (fstatat(directory, name, &result, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    from_stat(&result, status);
    return 0;
}

int stat_descriptor(int descriptor, EntryStatus* status)
{
#if CULLDIRS_STATX
    int tried = try_statx(descriptor, "", AT_EMPTY_PATH, status);
    if (tried != 1)
        return tried;
#endif
    struct stat result;
    if (fstat(descriptor, &result) != 0)
        return -1;
    from_stat(&result, status);
    return 0;
}

uint16_t entry_attributes(const char* name, const EntryStatus* status, dev_t directory_device)
{
    uint16_t bits = 0;
    if (name[0] == '.')
        bits |= FILE_HIDDEN;
    mode_t type = status->mode & S_IFMT;
    if (type == S_IFDIR) {
        bits |= FILE_DIRECTORY;
        if (status->mount_root || status->device != directory_device)
            bits |= FILE_SYSTEM;
    } else if (type != S_IFREG && type != S_IFLNK) {
        bits |= FILE_SYSTEM;
    }
    if (type != S_IFLNK && !(status->mode & S_IWUSR))
        bits |= FILE_READONLY;
    return bits;
}

RememberedEntry remembered_entry;

void remember_entry(const char* name, const EntryStatus* status)
{
    size_t length = std::strlen(name);
    if (length >= sizeof remembered_entry.name) {
        remembered_entry.valid = 0;
        return;
    }
    std::memcpy(remembered_entry.name, name, length + 1);
    remembered_entry.status = *status;
    remembered_entry.generation = current_directory.generation;
    remembered_entry.valid = 1;
}

void forget_entry()
{
    remembered_entry.valid = 0;
}

int take_remembered_entry(const char* name, EntryStatus* status)
{
    if (!remembered_entry.valid || remembered_entry.generation != current_directory.generation ||
        std::strcmp(remembered_entry.name, name) != 0)
        return -1;
    *status = remembered_entry.status;
    remembered_entry.valid = 0;
    return 0;
}
