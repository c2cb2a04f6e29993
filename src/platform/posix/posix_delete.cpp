// Deleting a file and removing a directory: delete_file and
// remove_directory.
//
// Both act only on an entry of the current directory and reach it by its
// bare name relative to it, never through the full path again, so that no
// other process can redirect them by renaming or replacing a directory above
// it.  An entry that is already gone counts as removed.

#include "platform/posix/posix_host.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

int delete_file(const char* path)
{
    char name[NAME_CAPACITY];
    if (entry_of_current_directory(path, name, NAME_CAPACITY) != 0)
        return -1;
    // The file pass deletes the entry its search has just returned, whose
    // status the search already has.
    EntryStatus status;
    if (take_remembered_entry(name, &status) != 0 && stat_entry(AT_FDCWD, name, &status) != 0)
        return errno == ENOENT ? 0 : -1;
    if (S_ISDIR(status.mode))
        return -1;
    // Read-only: the owner's write permission is off.  A symbolic link has
    // no permissions of its own and is removed as a link.
    if (!S_ISLNK(status.mode) && !(status.mode & S_IWUSR))
        return -1;
    if (unlinkat(AT_FDCWD, name, 0) == 0 || errno == ENOENT)
        return 0;
    return -1;
}

int remove_directory(const char* path)
{
    char name[NAME_CAPACITY];
    if (entry_of_current_directory(path, name, NAME_CAPACITY) != 0)
        return -1;
    // A directory that holds entries, or is the root of a mount (EBUSY), or
    // is no directory at all, stays.
    if (unlinkat(AT_FDCWD, name, AT_REMOVEDIR) == 0 || errno == ENOENT)
        return 0;
    return -1;
}
