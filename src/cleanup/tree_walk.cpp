// The tree walk: the file pass in every directory below the start
// directory, deepest first, and in the start directory last; with option D
// each directory below the start directory is removed once left.
//
// The walk keeps no list of directories and does not recurse.  It moves the
// current directory down into a first subdirectory, across to the next one
// and up to the parent, and finds its way by searching the directory it
// stands in.  To learn which subdirectory follows the one just finished it
// would have to list the parent again from the start, which costs a
// directory with k subdirectories k listings; instead it keeps, for each
// level of depth, the search position of the directory it entered there and
// starts the next search at that position, checking that the entry found
// there is still that directory.  When it is not (the host keeps no
// positions, or the directory changed), the parent is listed from its start.
//
// Only an entry that is a plain directory and nothing else (attribute
// exactly FILE_DIRECTORY) is ever entered; the host reports symbolic links,
// junctions and the roots of other mounts otherwise, so the walk never
// leaves the tree it was given.

#include "cleanup/tree_walk.h"
#include "run/run_state.h"

#include <cstring>

// A level of depth takes at least two characters of a path ("\X").
constexpr int MAX_DEPTH = PATH_CAPACITY / 2 + 2;

// Search position, in its parent's listing, of the directory entered at
// each depth (0 is the start directory).
static int64_t entry_position[MAX_DEPTH];
static int depth;

// Position of the sibling that find_next_sibling found last.
static int64_t found_position;

static const uint16_t DIRECTORY_SEARCH = FILE_DIRECTORY | FIND_DIRECTORIES_ONLY;

static int is_walkable(const FILEFINDBUF* entry)
{
    return entry->attrFile == FILE_DIRECTORY;
}

static int is_dot_entry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

static void remember_position(int level, int64_t position)
{
    if (level >= 0 && level < MAX_DEPTH)
        entry_position[level] = position;
}

static int64_t position_of(int level)
{
    return (level >= 0 && level < MAX_DEPTH) ? entry_position[level] : NO_POSITION;
}

// The full path of entry `name` of the current directory, or 0 after a
// message when it cannot be formed whole.
static int compose_entry_path(char* out, const char* name)
{
    PathBuffer here;
    if (full_path(here, ".", PATH_CAPACITY) != 0) {
        print_out("Unable to determine the directory of %s\n", name);
        note_failure();
        return 0;
    }
    if (join_path(out, here, name, PATH_CAPACITY) != 0) {
        print_out("Unable to enter %s\\%s: the path is too long\n", here, name);
        note_failure();
        return 0;
    }
    return 1;
}

void descend_first_branch()
{
    for (;;) {
        FILEFINDBUF entry;
        HDIR handle = HDIR_CREATE;
        uint16_t count = 1;
        PathBuffer path;
        int found = 0;
        int status = DosFindFirst("*.*", &handle, DIRECTORY_SEARCH, &entry, sizeof entry, &count, 0);
        while (status == 0) {
            // Names beginning with a dot are never descended into.  A path
            // too long to hold is reported and passed over; its parent then
            // keeps it and is not removed.
            if (is_walkable(&entry) && entry.achName[0] != '.' && compose_entry_path(path, entry.achName)) {
                found = 1;
                break;
            }
            count = 1;
            status = DosFindNext(handle, &entry, sizeof entry, &count);
        }
        DosFindClose(handle);
        if (!found || !enter_directory(path))
            return;
        ++depth;
        remember_position(depth, entry.position);
    }
}

int ascend_to_parent(char* path)
{
    if (full_path(path, ".", PATH_CAPACITY) != 0)
        return 0;
    // The walk climbs only from a directory strictly below the start
    // directory, judged on the texts, so it can never climb above it.
    int ignore_case = names_ignore_case();
    if (!path_within(path, start_directory, ignore_case) ||
        names_equal(path, start_directory, ignore_case))
        return 0;
    PathBuffer parent;
    if (parent_path(parent, path, PATH_CAPACITY) != 0 || !enter_directory(parent))
        return 0;
    --depth;
    return 1;
}

// Reads on from an open search to the next walkable directory after the
// one just finished and composes its path into `answer`.
// Takes `entry`, when it is a directory the walk may enter, as the next
// sibling: composes its path into `answer`.
static int accept_sibling(const FILEFINDBUF* entry, char* answer)
{
    if (!is_walkable(entry) || is_dot_entry(entry->achName))
        return 0;
    PathBuffer path;
    if (!compose_entry_path(path, entry->achName))
        return 0;
    std::strcpy(answer, path);
    // A host that ignores case is given the upper-cased path, as it was
    // given the upper-cased file specification; a case-sensitive host gets
    // the name exactly as its search reported it, since another entry may
    // bear the upper-cased name.
    if (names_ignore_case())
        upper_case(answer);
    found_position = entry->position;
    return 1;
}

// Reads on from an open search to the next directory it may enter.
static int take_next_directory(HDIR handle, FILEFINDBUF* entry, char* answer)
{
    uint16_t count = 1;
    while (DosFindNext(handle, entry, sizeof *entry, &count) == 0) {
        count = 1;
        if (accept_sibling(entry, answer))
            return 1;
    }
    return 0;
}

// The first directory the walk may enter from `position` on.
static int first_directory_from(int64_t position, char* answer)
{
    FILEFINDBUF entry;
    HDIR handle = HDIR_CREATE;
    uint16_t count = 1;
    int found = 0;
    if (DosFindFirstAt("*.*", &handle, DIRECTORY_SEARCH, &entry, sizeof entry, &count, position) == 0)
        found = accept_sibling(&entry, answer) || take_next_directory(handle, &entry, answer);
    DosFindClose(handle);
    return found;
}

// Looks for the directory just finished, by its name, from `position` (or
// through the whole listing); on finding it, takes the next directory.  -1
// when it is not found: from a position, the first directory there is
// another one.
static int search_from(const char* sought, int64_t position, char* answer)
{
    int ignore_case = names_ignore_case();
    FILEFINDBUF entry;
    HDIR handle = HDIR_CREATE;
    uint16_t count = 1;
    int status = DosFindFirstAt("*.*", &handle, DIRECTORY_SEARCH, &entry, sizeof entry, &count, position);
    int result = -1;
    while (status == 0) {
        if (is_walkable(&entry) && names_equal(entry.achName, sought, ignore_case)) {
            result = take_next_directory(handle, &entry, answer);
            break;
        }
        if (position != NO_POSITION && is_walkable(&entry))
            break;  // something else stands where the directory stood
        count = 1;
        status = DosFindNext(handle, &entry, sizeof entry, &count);
    }
    DosFindClose(handle);
    return result;
}

int find_next_sibling(const char* finished, char* answer)
{
    const char* sought = finished + last_component_offset(finished);
    if (!sought[0])
        return 0;
    int64_t position = position_of(depth + 1);
    if (position != NO_POSITION) {
        int result = search_from(sought, position, answer);
        if (result != -1)
            return result;
    }
    int result = search_from(sought, NO_POSITION, answer);
    if (result != -1)
        return result;
    // The directory is gone from the listing: it vanished after the walk
    // found it (a sibling that then could not be entered, or one that
    // another process removed).  The entries after it still follow its
    // position, so the rest of the parent is not lost.
    return position != NO_POSITION && first_directory_from(position, answer);
}

int drop_directory(const char* path)
{
    int status = 0;
    if (!run_settings.test_only)
        status = remove_directory(path);
    if (status != 0) {
        print_out("Unable to remove direcory: %s\n", path);
        note_failure();
        return status;
    }
    if (run_settings.list_actions || run_settings.test_only)
        print_out("\r%s is REMOVED\n", path);
    return 0;
}

void walk_tree()
{
    depth = 0;
    for (int i = 0; i < MAX_DEPTH; ++i)
        entry_position[i] = NO_POSITION;

    descend_first_branch();
    sweep_files();
    if (!ascend_to_parent(current_path))
        return;
    // current_path names the directory just finished; `entered` is 0 when
    // it is a sibling that could not be entered, which is then neither
    // passed nor removed.
    int entered = 1;
    for (;;) {
        if (find_next_sibling(current_path, next_path)) {
            if (run_settings.remove_directories && entered)
                drop_directory(current_path);
            if (enter_directory(next_path)) {
                ++depth;
                remember_position(depth, found_position);
                entered = 1;
                descend_first_branch();
                sweep_files();
                if (!ascend_to_parent(current_path))
                    return;
            } else {
                // Go on with the sibling after the one that failed, so the
                // rest of the parent is still cleaned and no finished
                // subtree is walked again.
                std::strcpy(current_path, next_path);
                remember_position(depth + 1, found_position);
                entered = 0;
            }
            continue;
        }
        sweep_files();
        if (run_settings.remove_directories && entered)
            drop_directory(current_path);
        entered = 1;
        if (!ascend_to_parent(current_path))
            return;
    }
}
