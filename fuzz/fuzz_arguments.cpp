// Fuzz target: a whole run of culldirs on the in-memory host, with an
// argument vector taken from the input.
//
// The input is split at every NUL byte; each piece is one argument (empty
// pieces are empty arguments).  Every run starts on a fresh machine that
// holds a small tree with old and new, read-only, hidden and system files,
// read-only and hidden directories, names that begin alike, a subdirectory
// bearing its parent's name, a file whose date cannot be read and a chain
// of directories up to the path limit, so that the options, the file pass,
// the question and the walk all have something to work on.
// Nothing touches the real disk.
//
// Besides the sanitizers, each run is checked for what must hold whatever
// the arguments: the banner comes first, the exit status is 0, 1 or 2,
// every search is closed, the search protocol is kept, at most one search
// is open at a time, a refused command line changes nothing, the run ends
// in the directory it began in, and a drive that no argument names is left
// alone.

#include "memory_host/memory_host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using memory_host::Moment;

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "culldirs fuzz: %s\n", what);
        std::abort();
    }
}

void build(int status)
{
    require(status == 0, "the machine could not be built");
}

void build_machine()
{
    memory_host::reset();
    memory_host::set_time_zone("EST5EDT,M3.2.0,M11.1.0");
    memory_host::set_clock_local({1992, 7, 10, 15, 30, 0});

    const Moment old_time{1985, 3, 1, 10, 0, 0};
    const Moment new_time{1992, 7, 10, 9, 0, 0};
    build(memory_host::add_file("C:\\WORK\\OLD.BAK", FILE_NORMAL, old_time));
    build(memory_host::add_file("C:\\WORK\\NEW.BAK", FILE_NORMAL, new_time));
    build(memory_host::add_file("C:\\WORK\\README", FILE_ARCHIVE, old_time));
    build(memory_host::add_file("C:\\WORK\\LOCKED.TXT", FILE_READONLY, old_time));
    build(memory_host::add_file("C:\\WORK\\SECRET.TXT", FILE_HIDDEN, old_time));
    build(memory_host::add_file("C:\\WORK\\KERNEL.SYS", FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY, old_time));
    build(memory_host::add_file("C:\\WORK\\EDGE.LOG", FILE_NORMAL, {1980, 1, 1, 0, 0, 0}));
    build(memory_host::add_file("C:\\WORK\\LATE.LOG", FILE_NORMAL, {2107, 12, 31, 23, 59, 58}));
    // Month 0, day 0: no date can be formed from it.
    build(memory_host::add_file_packed("C:\\WORK\\NODATE.DAT", FILE_NORMAL, 0, 0));
    build(memory_host::add_file("C:\\WORK\\A\\A1\\DEEP.BAK", FILE_NORMAL, old_time));
    build(memory_host::add_file("C:\\WORK\\A\\KEEP.BAK", FILE_NORMAL, new_time));
    build(memory_host::add_directory("C:\\WORK\\A\\EMPTY"));
    build(memory_host::add_file("C:\\WORK\\AB\\X.TMP", FILE_NORMAL, old_time));
    build(memory_host::add_file("C:\\WORK\\Next\\Y.TMP", FILE_NORMAL, old_time));
    build(memory_host::add_file("C:\\WORK\\WORK\\Z.TMP", FILE_NORMAL, old_time));
    build(memory_host::add_directory("C:\\WORK\\RO", FILE_DIRECTORY | FILE_READONLY));
    build(memory_host::add_file("C:\\WORK\\RO\\IN.TMP", FILE_NORMAL, old_time));
    build(memory_host::add_directory("C:\\WORK\\HIDDEN", FILE_DIRECTORY | FILE_HIDDEN));
    build(memory_host::add_file("C:\\WORK\\HIDDEN\\H.TMP", FILE_NORMAL, old_time));

    // A chain of directories that ends a few characters short of the path
    // limit, with a file whose full path is just too long.
    std::string deep = "C:\\WORK\\LONG";
    while (deep.size() + 41 < static_cast<size_t>(PATH_CAPACITY) - 12)
        deep += "\\" + std::string(40, 'D');
    build(memory_host::add_directory(deep.c_str()));
    std::string too_long = deep + "\\" + std::string(PATH_CAPACITY - 1 - deep.size(), 'F');
    build(memory_host::add_file(too_long.c_str(), FILE_NORMAL, old_time));

    build(memory_host::add_file("D:\\DATA\\OTHER.TMP", FILE_NORMAL, old_time));
    build(memory_host::add_file("C:\\OUTSIDE.BAK", FILE_NORMAL, old_time));

    build(memory_host::set_current("D:\\DATA"));
    build(memory_host::set_current("C:\\WORK"));
    memory_host::queue_keys("ynY");
    memory_host::clear_events();
}

std::vector<std::string> split_arguments(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments;
    std::string piece;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0)
        arguments.push_back(piece);
    return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    build_machine();
    std::vector<std::string> arguments = split_arguments(data, size);

    int status = memory_host::run(arguments);

    require(status == 0 || status == 1 || status == 2, "exit status outside 0, 1, 2");
    require(memory_host::after_banner(memory_host::output()).rfind("<no banner>", 0) != 0,
            "the output does not begin with the banner");
    require(memory_host::searches_open() == 0, "a search was left open");
    require(memory_host::most_searches_open() <= 1, "more than one search open at a time");
    require(memory_host::protocol_errors() == 0, "the search protocol was broken");
    if (status == 2) {
        require(memory_host::events_of("delete").empty() && memory_host::events_of("remove").empty() &&
                    memory_host::events_of("mode").empty(),
                "a refused command line changed the file system");
    }
    if (arguments.empty()) {
        require(status == 2, "a run without arguments did not give status 2");
        require(memory_host::events().empty(), "a run without arguments touched the machine");
    }
    // C:\WORK always keeps LATE.LOG (no cutoff reaches past it) and the
    // over-long file, so it is never removed, and the run must end back in
    // it on drive C:.
    require(memory_host::exists("C:\\WORK"), "the directory the run began in was removed");
    require(memory_host::current_drive() == 'C', "the current drive was not restored");
    require(memory_host::current_directory('C') == "C:\\WORK", "the current directory was not restored");
    // Only an argument that names drive D: can lead the run there.
    bool names_d = false;
    for (const std::string& argument : arguments)
        names_d = names_d || argument.find("D:") != std::string::npos || argument.find("d:") != std::string::npos;
    if (!names_d)
        require(memory_host::exists("D:\\DATA\\OTHER.TMP"), "a file on a drive never named was deleted");
    return 0;
}
