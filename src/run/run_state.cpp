// The run-wide records.  They are static and live for the whole run; the
// driver empties them at the start of each run.

#include "run/run_state.h"

RunSettings run_settings;

PathBuffer start_directory;
PathBuffer initial_directory;
PathBuffer file_spec;
PathBuffer current_path;
PathBuffer next_path;

int run_failed;

void note_failure()
{
    run_failed = 1;
}
