// Formatted output to standard output, shared by every host.
//
// The program's messages are fixed texts with "%s", "%-Ns", "%c" and "%%"
// in them, so this formatter knows just those.  Text put in by "%s" is a
// path or a name, and names come from other users: when standard output is
// a terminal, its control characters are shown as "?", as ls does, so that a
// file name cannot send escape sequences to the terminal of the person
// running the program.  Output to a file or a pipe keeps the bytes as they
// are.

#include "platform/platform.h"

#include <cstdarg>
#include <cstring>

static void write_text(const char* text, int sanitize)
{
    if (!sanitize) {
        output_write(text, std::strlen(text));
        return;
    }
    const char* run = text;
    for (const char* p = text;; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\0' || c < 0x20 || c == 0x7F) {
            if (p > run)
                output_write(run, static_cast<size_t>(p - run));
            if (c == '\0')
                return;
            output_write("?", 1);
            run = p + 1;
        }
    }
}

static void write_spaces(size_t count)
{
    static const char spaces[] = "                                ";
    while (count > 0) {
        size_t piece = count < sizeof spaces - 1 ? count : sizeof spaces - 1;
        output_write(spaces, piece);
        count -= piece;
    }
}

void print_out(const char* format, ...)
{
    int terminal = output_is_terminal();
    va_list arguments;
    va_start(arguments, format);
    const char* run = format;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p > run)
            output_write(run, static_cast<size_t>(p - run));
        ++p;
        int left = 0;
        size_t width = 0;
        if (*p == '-') {
            left = 1;
            ++p;
        }
        while (*p >= '0' && *p <= '9')
            width = width * 10 + static_cast<size_t>(*p++ - '0');
        if (*p == 's') {
            const char* text = va_arg(arguments, const char*);
            size_t length = std::strlen(text);
            if (!left && length < width)
                write_spaces(width - length);
            write_text(text, terminal);
            if (left && length < width)
                write_spaces(width - length);
        } else if (*p == 'c') {
            char c = static_cast<char>(va_arg(arguments, int));
            char one[2] = {c, '\0'};
            write_text(one, terminal);
        } else if (*p == '%') {
            output_write("%", 1);
        } else if (*p == 'd') {
            int value = va_arg(arguments, int);
            char digits[16];
            int count = 0;
            unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
            do {
                digits[count++] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude);
            if (value < 0)
                output_write("-", 1);
            while (count > 0)
                output_write(&digits[--count], 1);
        } else {
            // Unknown conversions are the program's own mistake; print them
            // as they stand rather than read an argument that is not there.
            output_write(p - 1, 2);
            if (!*p)
                break;
        }
        ++p;
        run = p;
    }
    if (p > run)
        output_write(run, static_cast<size_t>(p - run));
    va_end(arguments);
    if (terminal)
        output_flush();
}
