// Drives, the current drive and the current directory of each drive, and
// full paths, as Windows keeps them.
//
// A Windows process has one current directory.  The current directory of
// every other drive lives in the hidden environment variables "=C:", "=D:"
// and so on, which cmd.exe and the C runtime keep, and which
// GetFullPathNameW reads to resolve "D:" or "D:FILE".  This host keeps them
// the same way: whenever a drive's directory changes, its "=X:" variable is
// set, so that leaving a drive and coming back finds its directory again.
//
// change_directory changes the directory of the path's drive and leaves the
// current drive as it was: for a path on another drive it makes that
// directory current, records it in the drive's variable and goes back.
//
// Entering a directory one level below the current directory of its drive,
// which is how the walk goes down and across, refuses a reparse point
// (symbolic link, junction, mount point): the walk never follows one.  The
// entry is opened without following a reparse point and held open, without
// leave to delete or rename it, while the directory is changed; the new
// current directory must then be that very directory.  Other directories
// (the start directory a user named, the way back up, the directory a run
// began in) are entered as named, links included.

#include "platform/windows/windows_host.h"

#include <cwchar>

namespace {

wchar_t upper_letter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

int is_drive_path(const wchar_t* path)
{
    wchar_t c = upper_letter(path[0]);
    return c >= L'A' && c <= L'Z' && path[1] == L':' && path[2] == L'\\';
}

// Brings a full path from the system to the form of the logic: an upper-case
// drive letter and no trailing backslash except at a root.  0, or -1 when it
// names no drive (a UNC path, a device).
int tidy_full_path(wchar_t* path)
{
    if (!is_drive_path(path))
        return -1;
    path[0] = upper_letter(path[0]);
    size_t length = std::wcslen(path);
    while (length > 3 && path[length - 1] == L'\\')
        path[--length] = L'\0';
    return 0;
}

// GetFullPathNameW into `out`, tidied.  0 or -1.
int system_full_path(const wchar_t* path, wchar_t* out)
{
    DWORD length = GetFullPathNameW(path, WIDE_PATH_CAPACITY, out, nullptr);
    if (length == 0 || length >= static_cast<DWORD>(WIDE_PATH_CAPACITY)) {
        out[0] = L'\0';
        return -1;
    }
    return tidy_full_path(out);
}

// The current directory of the process, tidied.  0 or -1.
int process_directory(wchar_t* out)
{
    DWORD length = GetCurrentDirectoryW(WIDE_PATH_CAPACITY, out);
    if (length == 0 || length >= static_cast<DWORD>(WIDE_PATH_CAPACITY)) {
        out[0] = L'\0';
        return -1;
    }
    return tidy_full_path(out);
}

// Records `directory` (a tidied full path) as the current directory of its
// drive.
void remember_directory(const wchar_t* directory)
{
    wchar_t name[4] = {L'=', directory[0], L':', L'\0'};
    SetEnvironmentVariableW(name, directory);
}

int same_text(const wchar_t* a, const wchar_t* b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// 1 when `path` lies exactly one component below `directory`.
int is_child_of(const wchar_t* path, const wchar_t* directory)
{
    const wchar_t* last = std::wcsrchr(path, L'\\');
    if (!last || last[1] == L'\0')
        return 0;
    wchar_t parent[WIDE_PATH_CAPACITY];
    size_t keep = static_cast<size_t>(last - path);
    if (keep == 2)
        keep = 3;  // the parent is the drive's root and keeps its backslash
    std::wmemcpy(parent, path, keep);
    parent[keep] = L'\0';
    return same_text(parent, directory);
}

int same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// Opens `path` itself, never what a reparse point there leads to, for
// reading its attributes; others may read and write it but neither delete
// nor rename it while the handle is open.
HANDLE open_entry(const wchar_t* path)
{
    return CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

int is_plain_directory(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Makes the subdirectory `target` of the current directory current, unless
// it is a reparse point or not a directory.  On failure the current
// directory is `before` again.  0 or -1.
int enter_child(const wchar_t* target, const wchar_t* before)
{
    if (!is_plain_directory(GetFileAttributesW(target)))
        return -1;
    HANDLE held = open_entry(target);
    if (held == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION entry;
    int result = -1;
    if (GetFileInformationByHandle(held, &entry) && is_plain_directory(entry.dwFileAttributes) &&
        SetCurrentDirectoryW(target)) {
        HANDLE here = open_entry(L".");
        BY_HANDLE_FILE_INFORMATION now;
        if (here != INVALID_HANDLE_VALUE && GetFileInformationByHandle(here, &now) && same_file(entry, now) &&
            is_plain_directory(now.dwFileAttributes) && is_plain_directory(GetFileAttributesW(target)))
            result = 0;
        if (here != INVALID_HANDLE_VALUE)
            CloseHandle(here);
        if (result != 0)
            SetCurrentDirectoryW(before);
    }
    CloseHandle(held);
    return result;
}

}  // namespace

// Called at the start: the current drive's variable names the directory the
// process was started in.
void remember_current_directory()
{
    wchar_t here[WIDE_PATH_CAPACITY];
    if (process_directory(here) == 0)
        remember_directory(here);
}

int change_drive(int drive)
{
    if (drive < 1 || drive > 26 || !((GetLogicalDrives() >> (drive - 1)) & 1))
        return -1;
    wchar_t letter = static_cast<wchar_t>(L'A' + drive - 1);
    wchar_t here[WIDE_PATH_CAPACITY];
    if (process_directory(here) == 0) {
        if (here[0] == letter)
            return 0;
        remember_directory(here);
    }
    // The directory Windows keeps for that drive, or its root when there is
    // none or it is gone.
    wchar_t spec[3] = {letter, L':', L'\0'};
    wchar_t target[WIDE_PATH_CAPACITY];
    if (system_full_path(spec, target) == 0 && SetCurrentDirectoryW(target)) {
        remember_directory(target);
        return 0;
    }
    wchar_t root[4] = {letter, L':', L'\\', L'\0'};
    if (SetCurrentDirectoryW(root)) {
        remember_directory(root);
        return 0;
    }
    return -1;
}

int change_directory(const char* path)
{
    wchar_t wide[WIDE_PATH_CAPACITY];
    wchar_t target[WIDE_PATH_CAPACITY];
    wchar_t before[WIDE_PATH_CAPACITY];
    if (utf8_to_wide(path, wide, WIDE_PATH_CAPACITY) != 0 || wide[0] == L'\0' ||
        system_full_path(wide, target) != 0)
        return -1;
    int have_before = process_directory(before) == 0;
    int same_drive = !have_before || before[0] == target[0];

    // The current directory of the target's drive, before the change.
    wchar_t drive_directory[WIDE_PATH_CAPACITY];
    wchar_t spec[3] = {target[0], L':', L'\0'};
    const wchar_t* current = nullptr;
    if (same_drive && have_before)
        current = before;
    else if (system_full_path(spec, drive_directory) == 0)
        current = drive_directory;

    int entered;
    if (current && is_child_of(target, current))
        entered = enter_child(target, have_before ? before : current) == 0;
    else
        entered = SetCurrentDirectoryW(target) != 0;
    if (!entered)
        return -1;
    remember_directory(target);
    if (!same_drive && !SetCurrentDirectoryW(before)) {
        // The directory the process stood in is gone; stay on its drive.
        wchar_t root[4] = {before[0], L':', L'\\', L'\0'};
        if (SetCurrentDirectoryW(root))
            remember_directory(root);
    }
    return 0;
}

int full_path(char* out, const char* path, int capacity)
{
    if (capacity <= 0)
        return -1;
    out[0] = '\0';
    wchar_t wide[WIDE_PATH_CAPACITY];
    wchar_t full[WIDE_PATH_CAPACITY];
    if (utf8_to_wide(path, wide, WIDE_PATH_CAPACITY) != 0 || wide[0] == L'\0' ||
        system_full_path(wide, full) != 0)
        return -1;
    return wide_to_utf8(full, out, capacity);
}

int names_ignore_case()
{
    return 1;
}

int slash_introduces_options()
{
    return 1;
}
