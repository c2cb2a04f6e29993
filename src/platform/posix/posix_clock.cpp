// The clock: calendar::time, the current time in 64-bit seconds.

#include "platform/posix/posix_host.h"

#include <ctime>

namespace calendar {

TimeValue time()
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) == 0)
        return static_cast<TimeValue>(now.tv_sec);
    return static_cast<TimeValue>(::time(nullptr));
}

}  // namespace calendar
