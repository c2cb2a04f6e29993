// The start and end of the process on a POSIX host, and the host's
// properties: names are case-sensitive here, and only "-" introduces
// options, since every absolute path begins with "/".

#include "platform/posix/posix_host.h"

#include <cstdlib>
#include <ctime>

void host_start(int*, char***)
{
    start_output();
    // Without TZ the C library looks at /etc/localtime again on every
    // mktime call, and the file pass makes one for every file.  Naming the
    // same file once keeps the same rules.
    if (!std::getenv("TZ"))
        setenv("TZ", ":/etc/localtime", 1);
    tzset();
    start_current_directory();
}

void host_finish()
{
    output_flush();
}

int names_ignore_case()
{
    return 0;
}

int slash_introduces_options()
{
    return 0;
}
