// The two POSIX functions of the C library that the in-memory test host and
// the C-library calendar call, in terms of the Windows C runtime.  Included
// ahead of every source of the in-memory host library when it is built for
// Windows, so those sources stay as they are.
//
// The Windows runtime reads TZ in its own form ("EST5EDT": a name, the hours
// west of UTC, a daylight name); the rules after a comma in a POSIX TZ
// string are not read, and the United States rules of the runtime apply to
// every zone with a daylight name.
#pragma once

#ifdef _WIN32
#include <cstdlib>
#include <ctime>

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name))
        return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline struct tm* localtime_r(const time_t* value, struct tm* out)
{
    return localtime_s(out, value) == 0 ? out : nullptr;
}
#endif
