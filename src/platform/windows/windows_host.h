// What the files of the Windows host share among themselves: <windows.h>
// with the settings every one of them uses, the conversions between the
// UTF-8 that the logic holds and the UTF-16 of the wide-character API, and
// the one hook by which a test fixes the time-zone rules.
//
// The logic holds every name and path as UTF-8.  The host never goes
// through an ANSI code page: a name read from the directory is converted
// from UTF-16 exactly or not returned at all, so that no name can turn into
// another one on its way back to the file system.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // Windows 7: FIND_FIRST_EX_LARGE_FETCH, per-year zone rules
#endif
#include <windows.h>

#include "platform/platform.h"

// Room for a path in UTF-16.  A path of the logic has at most
// PATH_CAPACITY - 1 bytes of UTF-8, which never take more UTF-16 units than
// bytes; the rest is room for what the system reports (the current
// directory, a full path) before it is judged too long.
constexpr int WIDE_PATH_CAPACITY = 1024;

// UTF-8 `text` to UTF-16 in `out` (capacity in units, NUL included).
// -1 (and `out` empty) when the text is not valid UTF-8 or does not fit.
int utf8_to_wide(const char* text, wchar_t* out, int capacity);

// UTF-16 `text` to UTF-8 in `out` (capacity in bytes, NUL included).
// -1 (and `out` empty) when the text holds an unpaired surrogate, which no
// UTF-8 can name, or does not fit.
int wide_to_utf8(const wchar_t* text, char* out, int capacity);

// The time value of a FILETIME (100 ns steps since 1601-01-01 UTC), in
// whole seconds, rounded down.
TimeValue time_value_of(const FILETIME& stamp);

// Records the current directory of the process as the current directory of
// its drive (the "=X:" variable that Windows reads for "X:").  Called at the
// start of a run.
void remember_current_directory();

namespace calendar {

// Makes the calendar use the rules of `zone` for every year instead of the
// system's time zone, or the system's again when `zone` is null.  For
// tests, which need zones that do not depend on the machine.
void use_fixed_zone(const TIME_ZONE_INFORMATION* zone);

}  // namespace calendar
