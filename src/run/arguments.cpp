// The reading of the arguments.
//
// An option argument is not read letter by letter: it is searched as a
// whole for each option letter, in either case, so letters may be grouped,
// spread over several arguments and mixed with other characters.  The value
// of N is the text after its first N, read whole.  The first other argument
// is the file specification.

#include "run/run_state.h"

#include <cstring>

static int holds_letter(const char* argument, char letter)
{
    char lower = static_cast<char>(letter - 'A' + 'a');
    return std::strchr(argument, letter) != nullptr || std::strchr(argument, lower) != nullptr;
}

static int is_option_argument(const char* argument)
{
    return argument[0] == '\0' || argument[0] == '-' ||
           (argument[0] == '/' && slash_introduces_options());
}

static void take_file_argument(const char* argument)
{
    if (file_spec[0] || !argument[0])
        return;
    // The driver has refused a specification that does not fit, so the
    // copy is never cut; the bound only guards the buffer.
    std::strncpy(file_spec, argument, PATH_CAPACITY - 1);
    file_spec[PATH_CAPACITY - 1] = '\0';
    upper_case(file_spec);
}

static void read_option_argument(const char* argument)
{
    if (holds_letter(argument, 'D'))
        run_settings.remove_directories = 1;
    if (holds_letter(argument, 'H'))
        run_settings.include_hidden = 1;
    if (holds_letter(argument, 'L'))
        run_settings.list_actions = 1;
    if (holds_letter(argument, 'N')) {
        const char* upper = std::strchr(argument, 'N');
        const char* lower = std::strchr(argument, 'n');
        const char* letter = !upper ? lower : (!lower ? upper : (upper < lower ? upper : lower));
        compute_cutoff(letter + 1);
    }
    if (holds_letter(argument, 'O'))
        run_settings.override_confirmation = 1;
    if (holds_letter(argument, 'R'))
        run_settings.recurse = 1;
    if (holds_letter(argument, 'S'))
        run_settings.include_system = 1;
    if (holds_letter(argument, 'T')) {
        print_test_banner();
        run_settings.test_only = 1;
    }
}

void parse_arguments(int count, char** vector)
{
    int options_ended = 0;
    for (int i = 1; i < count; ++i) {
        const char* argument = vector[i];
        if (!options_ended && std::strcmp(argument, "--") == 0) {
            // Everything after a lone "--" is a file argument, so a
            // specification may begin with "-".
            options_ended = 1;
            continue;
        }
        if (!options_ended && is_option_argument(argument))
            read_option_argument(argument);
        else
            take_file_argument(argument);
    }
}
