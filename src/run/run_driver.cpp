// The run driver: the banner, the usage text, and the run from the reading
// of the arguments to the return to the directory in which it began.

#include "run/run_state.h"

#include <cstring>

static void print_banner()
{
    print_out("\nCULLDIRS (Directory culler) for OS/2 and DOS\n");
    print_out("Written anew in C++ for POSIX and Windows hosts\n");
    print_out("Version 1.02\n\n");
}

static void print_usage()
{
    print_out("CULLDIRS [-flags] <filename>\n");
    print_out("\n");
    print_out("   -D  Remove the directories\n");
    print_out("   -H  Remove hidden files\n");
    print_out("   -L  List the files and directories that are being deleted\n");
    print_out("   -Nx Remove the files that are older than x days\n");
    print_out("   -O  Override any confirmation questions\n");
    print_out("   -R  Recursively do subdirectories\n");
    print_out("   -S  Remove system files\n");
    print_out("   -T  Do a test of what will be removed\n");
    print_out("\n\n");
}

void print_test_banner()
{
    for (int i = 0; i < 13; ++i)
        print_out("TEST  ");
    print_out("\n\n");
}

static void reset_run_state()
{
    std::memset(&run_settings, 0, sizeof run_settings);
    initial_directory[0] = '\0';
    start_directory[0] = '\0';
    file_spec[0] = '\0';
    current_path[0] = '\0';
    next_path[0] = '\0';
    run_failed = 0;
}

// What the command line asks for before any option letter is read.
enum CommandLineRequest { RUN, SHOW_HELP, SHOW_VERSION, REFUSE };

static int is_help_request(const char* argument)
{
    return std::strcmp(argument, "-?") == 0 || std::strcmp(argument, "--help") == 0 ||
           (slash_introduces_options() && std::strcmp(argument, "/?") == 0);
}

// Help, version and long options are looked for in every position before a
// lone "--".  Without this, "-?" would hold no letter and clean the current
// directory, "--help" would set H and L, and "--dry-run" would set D, R and
// N.  A file argument that does not fit a path buffer is refused rather
// than cut, since a cut name can name another file.
static CommandLineRequest read_request(int argc, char** argv)
{
    int version = 0;
    const char* unknown = nullptr;
    const char* too_long = nullptr;
    int options_ended = 0;
    int have_file = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!options_ended) {
            if (std::strcmp(argument, "--") == 0) {
                options_ended = 1;
                continue;
            }
            if (is_help_request(argument))
                return SHOW_HELP;
            if (std::strcmp(argument, "--version") == 0) {
                version = 1;
                continue;
            }
            if (std::strncmp(argument, "--", 2) == 0) {
                if (!unknown)
                    unknown = argument;
                continue;
            }
            if (argument[0] == '-' || argument[0] == '\0' ||
                (argument[0] == '/' && slash_introduces_options()))
                continue;
        }
        if (argument[0] && !have_file) {
            have_file = 1;
            if (std::strlen(argument) > static_cast<size_t>(PATH_CAPACITY - 1))
                too_long = argument;
        }
    }
    if (unknown) {
        print_out("Unknown option %s: the options are single letters after \"-\"\n", unknown);
        return REFUSE;
    }
    if (version)
        return SHOW_VERSION;
    if (too_long) {
        print_out("The file specification is longer than %d characters: %s\n", PATH_CAPACITY - 1,
                  too_long);
        return REFUSE;
    }
    return RUN;
}

// The directory part of file_spec: up to and including its last separator,
// else its drive and colon, else ".".
static void directory_part(char* out, const char* spec)
{
    size_t offset = name_part_offset(spec);
    if (offset == 0) {
        std::strcpy(out, ".");
        return;
    }
    std::memcpy(out, spec, offset);
    out[offset] = '\0';
}

int run_program(int argc, char** argv)
{
    reset_run_state();
    print_banner();
    if (argc < 2) {
        print_usage();
        return EXIT_USAGE;
    }
    switch (read_request(argc, argv)) {
    case SHOW_HELP:
        print_usage();
        return EXIT_DONE;
    case SHOW_VERSION:
        return EXIT_DONE;
    case REFUSE:
        return EXIT_USAGE;
    case RUN:
        break;
    }

    run_settings.cutoff_time = calendar::time();
    parse_arguments(argc, argv);

    full_path(initial_directory, ".", PATH_CAPACITY);
    PathBuffer directory;
    directory_part(directory, file_spec);
    full_path(start_directory, directory, PATH_CAPACITY);

    if (!enter_directory(start_directory)) {
        print_out("Unable to change to %s\n\n", start_directory);
        note_failure();
    } else if (run_settings.recurse) {
        walk_tree();
    } else {
        sweep_files();
    }

    enter_directory(initial_directory);
    if (run_settings.list_actions) {
        print_out("\r");
        print_out("%-79s", "");
    }
    if (run_settings.test_only) {
        print_out("\n");
        print_test_banner();
    }
    return run_failed ? EXIT_FAILED : EXIT_DONE;
}
