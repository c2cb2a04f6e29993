// enter_directory: the one operation that makes a directory current.  The
// driver uses it for the start directory and the return at the end, the
// tree walk for every directory it enters.

#include "run/run_state.h"

int enter_directory(const char* path)
{
    if (!path[0])
        return 0;
    // Every path handed here begins with an upper-case drive letter; any
    // other first character gives a number that names no drive.
    int drive = static_cast<unsigned char>(path[0]) - 64;
    if (change_drive(drive) != 0) {
        print_out("Unable to access the %c drive\n", path[0]);
        note_failure();
        return 0;
    }
    if (change_directory(path) != 0) {
        print_out("Unable to find %s as a directory\n", path);
        note_failure();
        return 0;
    }
    if (run_settings.list_actions)
        print_out("\r%-79s\r", path);
    return 1;
}
