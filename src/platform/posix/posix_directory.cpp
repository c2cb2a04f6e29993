// The drive, the current directory and full paths.
//
// There is one drive, C:, whose root is "/".  The current directory is kept
// as the text it was entered by, like a shell's logical working directory,
// and the process's working directory and an open descriptor follow it.
//
// The tree walk moves one level at a time, and those moves are made so that
// no other process can lead it out of the tree it was given:
// - into a subdirectory: the entry of the current directory is opened
//   without following a symbolic link, and refused when another file system
//   is mounted on it; the walk then stands in the very directory it listed;
// - back to the parent: ".." is taken only when it is the directory (device
//   and inode) that the walk came down from; when someone has moved the
//   directory the walk stands in, the climb is refused.
// Every other change (the directory the user named, the return to where the
// run began) resolves the path from the root, component by component,
// following the links that the user's path goes through.

#include "platform/posix/posix_host.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

CurrentDirectory current_directory = {{}, 0, -1, 0, 0, {}};

// The identities of the levels of a path being resolved from the root; they
// replace those of the current directory only once it is entered.
static DirectoryIdentity resolved_levels[MAX_LEVELS];

static int count_components(const char* path)
{
    int count = 0;
    for (const char* p = path + 3; *p; ++p)
        if (p == path + 3 || p[-1] == '\\')
            ++count;
    return count;
}

static void set_identity(DirectoryIdentity* identity, const EntryStatus* status, int entered_below)
{
    identity->device = status->device;
    identity->inode = status->inode;
    identity->known = 1;
    identity->entered_below = entered_below;
}

// Makes open directory `descriptor` the current directory, by the name
// `path` at depth `depth`.  The descriptor is given up on failure.
static int install_directory(int descriptor, const char* path, int depth)
{
    if (fchdir(descriptor) != 0) {
        close(descriptor);
        return -1;
    }
    if (current_directory.descriptor >= 0)
        close(current_directory.descriptor);
    current_directory.descriptor = descriptor;
    std::strcpy(current_directory.logical, path);
    current_directory.depth = depth;
    ++current_directory.generation;
    forget_entry();
    listing_descriptor_opened(descriptor);
    return 0;
}

int start_current_directory()
{
    current_directory.logical[0] = '\0';
    current_directory.depth = 0;
    for (int i = 0; i < MAX_LEVELS; ++i)
        current_directory.level[i].known = 0;

    // "/a/b" becomes "C:\a\b".  A directory whose path holds a backslash
    // cannot be named by a full path, and neither can one too long to
    // hold: the logical directory then stays unknown.
    static char working[PATH_CAPACITY];
    if (getcwd(working + 2, sizeof working - 2) && working[2] == '/' && !std::strchr(working + 2, '\\')) {
        working[0] = 'C';
        working[1] = ':';
        if (resolve_path(current_directory.logical, working, nullptr, PATH_CAPACITY) == 0)
            current_directory.depth = count_components(current_directory.logical);
    }
    current_directory.descriptor = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    listing_descriptor_opened(current_directory.descriptor);
    EntryStatus status;
    if (current_directory.descriptor < 0 || stat_descriptor(current_directory.descriptor, &status) != 0)
        return -1;
    set_identity(&current_directory.level[current_directory.depth], &status, 0);
    return 0;
}

int change_drive(int drive)
{
    return drive == 3 ? 0 : -1;
}

int full_path(char* out, const char* path, int capacity)
{
    const char* current = current_directory.logical[0] ? current_directory.logical : nullptr;
    return resolve_path(out, path, current, capacity);
}

// Into subdirectory `name` of the current directory, never through a link
// and never onto another file system.
static int enter_subdirectory(const char* name, const char* path)
{
    int depth = current_directory.depth;
    const DirectoryIdentity* here = &current_directory.level[depth];
    if (depth + 1 >= MAX_LEVELS || !here->known)
        return -1;
    int descriptor = open_directory_by_name(current_directory.descriptor, name, 0);
    if (descriptor == -1)
        return -1;
    EntryStatus status;
    if (stat_descriptor(descriptor, &status) != 0 || !S_ISDIR(status.mode) || status.mount_root ||
        status.device != here->device) {
        close(descriptor);
        return -1;
    }
    if (install_directory(descriptor, path, depth + 1) != 0)
        return -1;
    set_identity(&current_directory.level[depth + 1], &status, 1);
    return 0;
}

// Up into the parent, only when ".." is still the directory the walk came
// down from.
static int enter_parent(const char* path)
{
    int depth = current_directory.depth;
    const DirectoryIdentity* above = &current_directory.level[depth - 1];
    int descriptor = openat(current_directory.descriptor, "..",
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (descriptor == -1)
        return -1;
    EntryStatus status;
    if (stat_descriptor(descriptor, &status) != 0 || status.device != above->device ||
        status.inode != above->inode) {
        close(descriptor);
        return -1;
    }
    return install_directory(descriptor, path, depth - 1);
}

// Resolves full path `path` from the root, each component by the
// letter-case rule, following symbolic links.
static int enter_from_root(const char* path)
{
    int descriptor = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    EntryStatus status;
    if (descriptor == -1)
        return -1;
    if (stat_descriptor(descriptor, &status) != 0) {
        close(descriptor);
        return -1;
    }
    set_identity(&resolved_levels[0], &status, 0);
    int depth = 0;
    const char* p = path + 3;
    while (*p) {
        const char* end = std::strchr(p, '\\');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        char name[NAME_CAPACITY];
        int next = -1;
        if (length < sizeof name && depth + 1 < MAX_LEVELS) {
            std::memcpy(name, p, length);
            name[length] = '\0';
            next = open_directory_by_name(descriptor, name, 1);
        }
        close(descriptor);
        descriptor = next;
        if (descriptor == -1 || stat_descriptor(descriptor, &status) != 0) {
            if (descriptor != -1)
                close(descriptor);
            return -1;
        }
        set_identity(&resolved_levels[++depth], &status, 0);
        p = end ? end + 1 : p + length;
    }
    if (install_directory(descriptor, path, depth) != 0)
        return -1;
    std::memcpy(current_directory.level, resolved_levels, sizeof resolved_levels[0] * static_cast<size_t>(depth + 1));
    return 0;
}

// The bare name when `path` is the current directory plus one component.
static const char* child_name(const char* path)
{
    const char* here = current_directory.logical;
    size_t length = std::strlen(here);
    if (length < 3 || std::strncmp(path, here, length) != 0)
        return nullptr;
    const char* name = path + length;
    if (length > 3) {
        if (name[0] != '\\')
            return nullptr;
        ++name;
    }
    return name[0] && !std::strchr(name, '\\') ? name : nullptr;
}

static int is_recorded_parent(const char* path)
{
    int depth = current_directory.depth;
    if (depth < 1 || !current_directory.level[depth].entered_below ||
        !current_directory.level[depth - 1].known)
        return 0;
    PathBuffer parent;
    return parent_path(parent, current_directory.logical, PATH_CAPACITY) == 0 &&
           std::strcmp(parent, path) == 0;
}

int change_directory(const char* path)
{
    PathBuffer target;
    if (full_path(target, path, PATH_CAPACITY) != 0 || target[0] != 'C')
        return -1;
    int status;
    // The first directory entered is the one the user named: it may be
    // reached through a link or be a mount of its own.
    const char* name = current_directory.entered_once ? child_name(target) : nullptr;
    if (name)
        status = enter_subdirectory(name, target);
    else if (current_directory.entered_once && is_recorded_parent(target))
        status = enter_parent(target);
    else
        status = enter_from_root(target);
    if (status == 0)
        current_directory.entered_once = 1;
    return status == 0 ? 0 : -1;
}

int entry_of_current_directory(const char* path, char* name, int capacity)
{
    if (!current_directory.logical[0])
        return -1;
    PathBuffer full;
    PathBuffer parent;
    if (full_path(full, path, PATH_CAPACITY) != 0 || parent_path(parent, full, PATH_CAPACITY) != 0 ||
        !names_equal(parent, current_directory.logical, 0))
        return -1;
    const char* component = full + last_component_offset(full);
    size_t length = std::strlen(component);
    if (length == 0 || length >= static_cast<size_t>(capacity) || std::strcmp(component, ".") == 0 ||
        std::strcmp(component, "..") == 0 || std::strchr(component, '/'))
        return -1;
    std::memcpy(name, component, length + 1);
    return 0;
}
