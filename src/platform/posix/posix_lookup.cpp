// Opening a directory by name under the letter-case rule of this host.
//
// The program upper-cases the file specification, as DOS did, so a path the
// user typed as /tmp arrives as C:\TMP.  A component names the entry of
// exactly that name when there is one; otherwise the one entry whose name
// matches it without regard to ASCII case.  When two or more entries match
// that way and none exactly, the name is ambiguous and counts as not found:
// the program never guesses between NEXT and Next.

#include "platform/posix/posix_host.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// The listing used to look for a name; lookups never overlap.
static DirectoryListing lookup_listing;

// The name of the single entry of `parent` that matches `name` without
// regard to case, copied into `match`; -1 when there is none, or more than
// one.
static int find_single_match(int parent, const char* name, char* match)
{
    if (listing_open(&lookup_listing, parent, 0) != 0)
        return -1;
    int matches = 0;
    ListedEntry entry;
    while (listing_next(&lookup_listing, &entry) == 0) {
        if (!names_equal(entry.name, name, 1))
            continue;
        if (++matches > 1)
            break;
        std::strcpy(match, entry.name);  // as long as `name`, which fits
    }
    listing_close(&lookup_listing);
    return matches == 1 ? 0 : -1;
}

int open_directory_by_name(int parent, const char* name, int follow_links)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
    int descriptor = openat(parent, name, flags);
    // The walk (which never follows links) names entries exactly as the
    // search reported them: if that entry is gone, another that differs
    // only in case is another directory, never a stand-in for it.
    if (descriptor != -1 || errno != ENOENT || !follow_links)
        return descriptor;
    // No entry of exactly that name: look for one that differs in case only.
    static char match[NAME_CAPACITY];
    if (std::strlen(name) >= sizeof match || find_single_match(parent, name, match) != 0) {
        errno = ENOENT;
        return -1;
    }
    return openat(parent, match, flags);
}
