// Standard output: one static buffer of 64 KiB, written out with write(2)
// when it fills and whenever the program asks for a flush.  Whether standard
// output is a terminal is decided once, at start.

#include "platform/posix/posix_host.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace {

constexpr size_t OUTPUT_BUFFER_SIZE = 65536;

char output_buffer[OUTPUT_BUFFER_SIZE];
size_t output_used;
int output_terminal;

}  // namespace

// Writes all of `bytes`, through short writes and interruptions.  What
// cannot be written (a full disk) is dropped.  A closed pipe ends the
// program by SIGPIPE, as it ends find and ls: each deletion is done whole
// before its message, so none is left half made.
static void write_all(const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Standard output was left non-blocking: wait until it drains.
                struct pollfd waiting = {STDOUT_FILENO, POLLOUT, 0};
                if (poll(&waiting, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

void start_output()
{
    output_terminal = isatty(STDOUT_FILENO) ? 1 : 0;
}

void output_write(const char* bytes, size_t count)
{
    if (count > OUTPUT_BUFFER_SIZE - output_used) {
        output_flush();
        if (count >= OUTPUT_BUFFER_SIZE) {
            write_all(bytes, count);
            return;
        }
    }
    std::memcpy(output_buffer + output_used, bytes, count);
    output_used += count;
}

void output_flush()
{
    if (output_used > 0)
        write_all(output_buffer, output_used);
    output_used = 0;
}

int output_is_terminal()
{
    return output_terminal;
}
