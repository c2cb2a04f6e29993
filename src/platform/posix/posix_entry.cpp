// One directory entry as the program sees it: its status, never through a
// symbolic link, and the DOS attribute bits that stand for it here.
//
//   hidden    0x02  the name begins with "."
//   system    0x04  neither a regular file, a directory nor a symbolic link
//                   (FIFOs, sockets, device nodes); also a directory that
//                   is the root of another mount (another file system, or
//                   a bind mount), so that no search for plain directories
//                   ever gives one
//   read-only 0x01  the owner's write permission is off (a link has none)
//   directory 0x10  a directory itself; a link to one is not
//   archive   0x20  never
//
// Also the entry that the last search returned, remembered with its status
// so that deleting it next needs no second stat.

#include "platform/posix/posix_host.h"

#include <cerrno>
#include <climits>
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

// What try_statx gives; without statx, always STATX_REFUSED.
constexpr int STATX_REFUSED = 1;  // no status: ask fstatat

#if CULLDIRS_STATX
#include <sys/sysmacros.h>

constexpr int STATX_DONE = 0;     // the status, the root of a mount told
constexpr int STATX_UNTOLD = 2;   // the status, but not whether it is the root of a mount
constexpr int STATX_FAILED = -1;  // no such entry, or another error (errno)

// 0 once statx has been refused (a sandbox that forbids it): fstatat then.
// Wherever statx does not tell the roots of mounts, they are told by their
// mount ID.
static int statx_usable = 1;

static const unsigned STATX_WANTED =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;

// STATX_DONE, or STATX_UNTOLD when the system does not report the roots of
// mounts: kernels before 5.8, and the C library's stand-in made of fstatat
// where the kernel has no statx at all.
static int from_statx(const struct statx* source, EntryStatus* status)
{
    status->mode = source->stx_mode;
    status->device = makedev(source->stx_dev_major, source->stx_dev_minor);
    status->inode = source->stx_ino;
    status->links = source->stx_nlink;
    status->size = static_cast<off_t>(source->stx_size);
    status->blocks = static_cast<blkcnt_t>(source->stx_blocks);
    status->modified = static_cast<time_t>(source->stx_mtime.tv_sec);
    status->mount_root = 0;
#ifdef STATX_ATTR_MOUNT_ROOT
    if (source->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
        status->mount_root = (source->stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return STATX_DONE;
    }
#endif
    return STATX_UNTOLD;
}

static int try_statx(int directory, const char* name, int flags, EntryStatus* status)
{
    if (!statx_usable)
        return STATX_REFUSED;
    struct statx result;
    if (statx(directory, name, flags | AT_NO_AUTOMOUNT, STATX_WANTED, &result) == 0)
        return from_statx(&result, status);
    if (errno == ENOSYS || errno == EPERM) {
        statx_usable = 0;
        return STATX_REFUSED;
    }
    return STATX_FAILED;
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

#if CULLDIRS_LINUX_CALLS
// A bind mount is on the same device as the directory it is mounted in, so
// where statx does not tell the roots of mounts they are told by their
// mount ID instead: a directory whose mount ID is not that of the directory
// it is reached from is the root of another mount.  The ID comes from
// name_to_handle_at; where that is refused or the file system has no
// handles, from the "mnt_id:" line of the descriptor's /proc/self/fdinfo;
// where neither answers, the device alone tells.

// 0 once name_to_handle_at has been refused (a kernel without it, or a
// sandbox that forbids it).
static int handles_usable = 1;
// 0 once /proc/self/fdinfo cannot be read (no /proc mounted).
static int fdinfo_usable = 1;

alignas(struct file_handle) static unsigned char handle_space[sizeof(struct file_handle) + MAX_HANDLE_SZ];

// The mount ID of `name` in `directory` (with AT_EMPTY_PATH and "", of
// `directory` itself); 0 or -1.
static int mount_id_by_handle(int directory, const char* name, int flags, int* id)
{
    if (!handles_usable)
        return -1;
    struct file_handle* handle = reinterpret_cast<struct file_handle*>(handle_space);
    handle->handle_bytes = MAX_HANDLE_SZ;
    *id = -1;
    // A handle that does not fit still comes back with its mount ID.
    if (name_to_handle_at(directory, name, handle, id, flags) == 0 || (errno == EOVERFLOW && *id >= 0))
        return 0;
    if (errno == ENOSYS || errno == EPERM)
        handles_usable = 0;
    return -1;
}

static char fdinfo_path[40];
static char fdinfo_text[1024];

// The mount ID of open `descriptor` from its "mnt_id:" line; 0 or -1.
static int mount_id_by_fdinfo(int descriptor, int* id)
{
    if (!fdinfo_usable || descriptor < 0)
        return -1;
    static const char prefix[] = "/proc/self/fdinfo/";
    char digits[12];
    int count = 0;
    unsigned value = static_cast<unsigned>(descriptor);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    std::memcpy(fdinfo_path, prefix, sizeof prefix - 1);
    for (int i = 0; i < count; ++i)
        fdinfo_path[sizeof prefix - 1 + i] = digits[count - 1 - i];
    fdinfo_path[sizeof prefix - 1 + count] = '\0';

    int info = open(fdinfo_path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (info == -1) {
        if (errno != EMFILE && errno != ENFILE && errno != EINTR && errno != ENOMEM)
            fdinfo_usable = 0;
        return -1;
    }
    size_t filled = 0;
    for (;;) {
        ssize_t got = read(info, fdinfo_text + filled, sizeof fdinfo_text - 1 - filled);
        if (got > 0 && (filled += static_cast<size_t>(got)) < sizeof fdinfo_text - 1)
            continue;
        if (got == -1 && errno == EINTR)
            continue;
        break;
    }
    close(info);
    fdinfo_text[filled] = '\0';
    static const char key[] = "mnt_id:";
    for (const char* line = fdinfo_text; *line;) {
        if (std::strncmp(line, key, sizeof key - 1) == 0) {
            const char* p = line + sizeof key - 1;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (*p < '0' || *p > '9')
                return -1;
            long parsed = 0;
            while (*p >= '0' && *p <= '9' && parsed <= INT_MAX)
                parsed = parsed * 10 + (*p++ - '0');
            if (parsed > INT_MAX)
                return -1;
            *id = static_cast<int>(parsed);
            return 0;
        }
        const char* end = std::strchr(line, '\n');
        if (!end)
            break;
        line = end + 1;
    }
    return -1;
}

// The mount ID of `name` in `directory`, never through a link.
static int mount_id_of_entry(int directory, const char* name, int* id)
{
    if (mount_id_by_handle(directory, name, 0, id) == 0)
        return 0;
    if (!fdinfo_usable)
        return -1;
    int entry = openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry == -1)
        return -1;
    int found = mount_id_by_fdinfo(entry, id);
    close(entry);
    return found;
}

// The mount ID of open directory `descriptor` (or AT_FDCWD).
static int mount_id_of_directory(int descriptor, int* id)
{
    if (mount_id_by_handle(descriptor, "", AT_EMPTY_PATH, id) == 0)
        return 0;
    if (descriptor != AT_FDCWD)
        return mount_id_by_fdinfo(descriptor, id);
    return mount_id_of_entry(AT_FDCWD, ".", id);
}

// The mount ID of the current directory, which every search lists, asked
// once each time the current directory changes.
static int listed_id = -1;
static unsigned long listed_generation;
static int listed_known = 0;

static int mount_id_of_listed(int directory, int* id)
{
    int current = directory == current_directory.descriptor && directory >= 0;
    if (current && listed_known && listed_generation == current_directory.generation) {
        *id = listed_id;
        return 0;
    }
    if (mount_id_of_directory(directory, id) != 0)
        return -1;
    if (current) {
        listed_id = *id;
        listed_generation = current_directory.generation;
        listed_known = 1;
    }
    return 0;
}

// Whether directory `name` of `directory` is the root of another mount
// than `directory`'s; 0 when that cannot be told.
static int is_mount_root_entry(int directory, const char* name)
{
    int above;
    int own;
    if (!handles_usable && !fdinfo_usable)
        return 0;
    if (mount_id_of_listed(directory, &above) != 0 || mount_id_of_entry(directory, name, &own) != 0)
        return 0;
    return own != above;
}

// Whether open directory `descriptor` is the root of a mount: ".." of the
// root of a mount leads into the mount it is mounted on.
static int is_mount_root_descriptor(int descriptor)
{
    int above;
    int own;
    if (!handles_usable && !fdinfo_usable)
        return 0;
    if (mount_id_of_directory(descriptor, &own) != 0 || mount_id_of_entry(descriptor, "..", &above) != 0)
        return 0;
    return own != above;
}
#endif

int stat_entry(int directory, const char* name, EntryStatus* status)
{
    int tried = STATX_REFUSED;
#if CULLDIRS_STATX
    tried = try_statx(directory, name, AT_SYMLINK_NOFOLLOW, status);
    if (tried == STATX_DONE || tried == STATX_FAILED)
        return tried;
#endif
    if (tried == STATX_REFUSED) {
        struct stat result;
        if (fstatat(directory, name, &result, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        from_stat(&result, status);
    }
#if CULLDIRS_LINUX_CALLS
    // Files never need it: only a directory can be the root of a mount
    // that the walk could enter.
    if (S_ISDIR(status->mode))
        status->mount_root = is_mount_root_entry(directory, name);
#endif
    return 0;
}

int stat_descriptor(int descriptor, EntryStatus* status)
{
    int tried = STATX_REFUSED;
#if CULLDIRS_STATX
    tried = try_statx(descriptor, "", AT_EMPTY_PATH, status);
    if (tried == STATX_DONE || tried == STATX_FAILED)
        return tried;
#endif
    if (tried == STATX_REFUSED) {
        struct stat result;
        if (fstat(descriptor, &result) != 0)
            return -1;
        from_stat(&result, status);
    }
#if CULLDIRS_LINUX_CALLS
    if (S_ISDIR(status->mode))
        status->mount_root = is_mount_root_descriptor(descriptor);
#endif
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
