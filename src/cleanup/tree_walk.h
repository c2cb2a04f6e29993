// The three moves of the tree walk and the removal of a directory it has
// left.  walk_tree (run/run_state.h) drives them.
#pragma once

// Goes down from the current directory into its first subdirectory, again
// and again, as deep as it can.
void descend_first_branch();

// Writes the current directory's full path into `path` and climbs to its
// parent; 1 when the walk now stands in the parent, 0 when it has not moved
// (the start directory is never climbed out of).
int ascend_to_parent(char* path);

// Finds the subdirectory of the current directory that follows `finished`
// (the full path of the one just done) and writes its full path into
// `answer`; 1 when found, 0 when there is none (`answer` untouched).
int find_next_sibling(const char* finished, char* answer);

// Removes directory `path` (nothing in test mode); 0 when removed, else the
// host's refusal after a message.
int drop_directory(const char* path);
