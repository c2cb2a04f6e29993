// The run-wide state of culldirs and the operations that share it.
//
// One RunSettings record and five PathBuffers, all static and of fixed
// size, live for the whole run.  The driver writes them at fixed points
// (see run_driver.cpp); the file pass and the tree walk read them.
#pragma once

#include "platform/platform.h"

struct RunSettings {
    int16_t remove_directories;     // D
    int16_t include_hidden;         // H
    int16_t list_actions;           // L
    int16_t override_confirmation;  // O
    int16_t include_system;         // S
    int16_t recurse;                // R
    int16_t test_only;              // T
    TimeValue cutoff_time;          // N, or the time at which the run began
};

extern RunSettings run_settings;

extern PathBuffer start_directory;    // the directory the run works in
extern PathBuffer initial_directory;  // where the run began; restored at the end
extern PathBuffer file_spec;          // the file specification, upper-cased
extern PathBuffer current_path;       // the directory the walk finished or stands in
extern PathBuffer next_path;          // the next sibling the walk enters

// 1 once the run has printed a failure message, or left in place a file
// that the user agreed to force: the exit status is then 1.
extern int run_failed;

// Exit statuses.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// One whole run, from the banner to the closing lines; gives the exit
// status.  Resets the run-wide state first, so a test may run it again.
int run_program(int argc, char** argv);

// Makes `path` (a full path) the current drive and directory; 1 when done,
// 0 after its message.
int enter_directory(const char* path);

// Reads the arguments into run_settings and file_spec.
void parse_arguments(int count, char** vector);

// Sets run_settings.cutoff_time from the text after the letter N.
void compute_cutoff(const char* text);

// Deletes the qualifying files of the current directory.
void sweep_files();

// The time value of the last-write date of a search entry, or -1.
TimeValue file_time_of(const FILEFINDBUF* entry);

// Sweeps every directory below the start directory, deepest first, and the
// start directory last; removes the emptied ones with option D.
void walk_tree();

// Prints "TEST  " thirteen times and a blank line.
void print_test_banner();

// Marks the run as failed (exit status 1).
void note_failure();
