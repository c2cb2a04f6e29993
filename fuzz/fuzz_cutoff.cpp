// Fuzz target: the cutoff of option N, computed from the input as the text
// after the letter.
//
// The clock of the in-memory host stands at 10 July 1992, 15:30, in a zone
// with daylight saving, so both the day count and the date form cross
// daylight-saving changes.  Whatever the text, the cutoff must come out as
// a time between 1980-01-01 00:00:00 and 2107-12-31 23:59:59 local time, or
// as -1 with the message printed once; nothing else.

#include "memory_host/memory_host.h"
#include "run/run_state.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// 1980-01-01 00:00:00 and 2107-12-31 23:59:59 in EST5EDT.
const TimeValue EARLIEST = 315550800;
const TimeValue LATEST = 4354837199;

// A value compute_cutoff can never give, to see that it replaced it.
const TimeValue UNTOUCHED = 1;

const char MESSAGE[] = "Unable to determine experation date\n";

void require(bool condition, const char* what, const std::string& text)
{
    if (!condition) {
        std::fprintf(stderr, "culldirs fuzz: %s (cutoff_time %lld, output \"%s\")\n", what,
                     static_cast<long long>(run_settings.cutoff_time), text.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    memory_host::reset();
    memory_host::set_time_zone("EST5EDT,M3.2.0,M11.1.0");
    memory_host::set_clock_local({1992, 7, 10, 15, 30, 0});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the argument ends at its first NUL, as on a command line

    memory_host::clear_output();
    run_settings.cutoff_time = UNTOUCHED;
    compute_cutoff(text.c_str());

    TimeValue cutoff = run_settings.cutoff_time;
    const std::string& output = memory_host::output();
    require(cutoff != UNTOUCHED, "the cutoff was not replaced", output);
    if (cutoff == -1) {
        require(output == MESSAGE, "no valid cutoff, but not the one message", output);
    } else {
        require(output.empty(), "a valid cutoff with a message", output);
        require(cutoff >= EARLIEST && cutoff <= LATEST, "a cutoff outside 1980 to 2107", output);
    }
    return 0;
}
