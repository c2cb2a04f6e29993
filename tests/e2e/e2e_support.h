// Helpers for the end-to-end tests: they run the built culldirs binary as a
// child process on real files and look at what it printed and what it left
// on disk.
//
// Two ways to run it:
//   run_culldirs        no terminal at all: a new session (so no controlling
//                       terminal), standard input /dev/null, standard output
//                       and standard error each into a pipe;
//   run_culldirs_on_pty a pseudo-terminal as standard input, standard output
//                       and controlling terminal, with keys typed (or a
//                       signal sent) each time the question appears.
// Both have a time limit, so that a program that waits forever fails the
// test instead of hanging the suite.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>

namespace e2e {

// ---------------------------------------------------------------------------
// The binary and its fixed texts

// The path of the culldirs binary under test.
std::string culldirs_binary();

// The first line of the banner (after its leading "\n") and its last line.
// The line between them is a credit line of free wording.
extern const char* const BANNER_TITLE;    // "CULLDIRS (Directory culler) for OS/2 and DOS\n"
extern const char* const BANNER_VERSION;  // "Version 1.02\n\n"

// The usage text, exactly as the program prints it after the banner.
std::string usage_text();

// 13 times "TEST  " and "\n\n".
std::string test_banner();

// "\r" + path padded with spaces to 79 columns + "\r".
std::string status_line(const std::string& path);

// "\r" and 79 spaces: the blanked status line at the end of a run with L.
std::string blank_status_line();

// "\r" + path + " DELETED\n".
std::string deleted_line(const std::string& path);

// "Unable to remove " + path + ", Are you sure (Y/N)? ".
std::string question(const std::string& path);

// Checks that `out` begins with the banner: "\n", BANNER_TITLE, one line of
// any text ending in "\n", BANNER_VERSION.
::testing::AssertionResult has_banner(const std::string& out);

// What follows the banner.  When `out` does not begin with the banner the
// result is "<no banner> " followed by the whole output, so that any
// comparison with it fails and shows what came out.
std::string after_banner(const std::string& out);

// The text with control characters spelt out (\r, \n, \x1b...), for
// failure messages.
std::string visible(const std::string& text);

// Number of times `needle` occurs in `haystack` (non-overlapping).
int count_of(const std::string& haystack, const std::string& needle);

// ---------------------------------------------------------------------------
// Paths as the program shows them

// "/tmp/abc/Def" -> "C:\tmp\abc\Def"; with upper, "C:\TMP\ABC\DEF".
std::string dos_path(const std::string& posix_path, bool upper = false);

// ---------------------------------------------------------------------------
// Running the binary

struct RunOptions {
    // Added to (or replacing in) the environment the tests run in.
    std::map<std::string, std::string> env;
    // Names removed from that environment.
    std::vector<std::string> unset_env;
    // Run the child as the user nobody and the group nogroup (or nobody),
    // with no supplementary groups.  Needs the tests to run as root.
    bool as_nobody = false;
    // The child is killed (SIGKILL) after this many milliseconds.
    int timeout_ms = 10000;
    // Standard input of run_culldirs (the pty runs have the terminal).
    std::string stdin_path = "/dev/null";
};

struct RunResult {
    int status = -1;       // exit status, or 128 + signal number
    std::string out;       // standard output
    std::string err;       // standard error (the program writes nothing there)
    bool timed_out = false;
    double seconds = 0;    // wall-clock time of the run
};

// Runs culldirs with `args` (without the program name) in directory `cwd`,
// with no controlling terminal (the child calls setsid()), standard input
// /dev/null, standard output and standard error captured separately.  PWD
// is set to `cwd`, as a shell would have it, unless `env` sets it.
RunResult run_culldirs(const std::vector<std::string>& args, const std::string& cwd,
                       const std::map<std::string, std::string>& env = {});
RunResult run_culldirs(const std::vector<std::string>& args, const std::string& cwd,
                       const RunOptions& options);

// One answer to one question on the terminal: either `keys`, typed into the
// terminal, or `signal`, sent to the program's process group.
struct PtyStep {
    std::string keys;
    int signal = 0;
};

struct PtyOptions {
    RunOptions run;
    // The text after which each step is taken.
    std::string prompt = "Are you sure (Y/N)? ";
};

struct PtyResult {
    int status = -1;            // exit status, or 128 + signal number
    std::string transcript;     // everything the program wrote to the terminal
    std::string err;            // standard error (a pipe, not the terminal)
    bool timed_out = false;
    int prompts_seen = 0;       // how often the prompt text came out
    int steps_taken = 0;        // how many steps were carried out
    std::string stty_before;    // `stty -g` of the terminal before the program starts
    std::string stty_after;     // `stty -g` of the terminal after it has ended
    double seconds = 0;
};

// Runs culldirs on a fresh pseudo-terminal: its standard input, standard
// output and controlling terminal are the terminal's slave side, standard
// error is a pipe.  Each time the prompt comes out, the next step is taken:
// its keys are typed once the program has put the terminal out of canonical
// mode (that is, when it is waiting for a key), or its signal is sent.
// Prompts beyond the steps get no answer; the time limit then ends the run.
PtyResult run_culldirs_on_pty(const std::vector<std::string>& args, const std::string& cwd,
                              const std::vector<PtyStep>& steps, const PtyOptions& options = {});

// The same with one key (or several bytes of one key) per question: each
// character of `keys` answers one question, in order.
PtyResult run_culldirs_on_pty(const std::vector<std::string>& args, const std::string& cwd,
                              const std::string& keys, const PtyOptions& options = {});

// ---------------------------------------------------------------------------
// Files

// A fresh directory under /tmp (mkdtemp), removed with all it holds when the
// object goes: modes are set back first so that nothing stands in the way,
// and symbolic links are removed, never followed.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "culldirs-e2e-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const;

private:
    std::string path_;
};

// A test fixture holding one TempDir, `dir`.
class E2eTest : public ::testing::Test {
protected:
    TempDir dir;
};

// Creates or replaces a regular file holding `text` (mode 0644).
void write_file(const std::string& path, const std::string& text = "");
// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::string& path);
void make_dir(const std::string& path, mode_t mode = 0755);
void make_fifo(const std::string& path);
void make_symlink(const std::string& target, const std::string& link_path);
void make_hard_link(const std::string& existing, const std::string& new_path);

// Sets the modification (and access) time of `path`; a symbolic link itself
// is changed, not its target.
void set_mtime(const std::string& path, std::time_t when);
// The same, `days` days before now.
void set_mtime_days_ago(const std::string& path, int days);
// Sets the modification time with `touch -d <date_text>` (GNU date syntax).
void touch_d(const std::string& path, const std::string& date_text);
// The modification time (of a link itself), or -1 when there is no entry.
std::time_t mtime_of(const std::string& path);
// Local midnight at the start of the day `days` days before today.
std::time_t midnight_days_ago(int days);
// Local midnight at the start of the given calendar date.
std::time_t local_time_of(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0);

// True when the entry exists (a dangling symbolic link exists).
bool exists(const std::string& path);
// The permission bits (07777) of the entry itself, or -1 when there is none.
int mode_of(const std::string& path);
void set_mode(const std::string& path, mode_t mode);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);

// A description of everything below `root` (links not followed): one line
// per entry with its relative path, type, permission bits, size,
// modification time and, for a link, its target; sorted.  Two snapshots are
// equal when nothing below `root` was created, removed or changed.
std::string snapshot(const std::string& root);

// The user id and group id that as_nobody runs as.
uid_t nobody_uid();
gid_t nobody_gid();

}  // namespace e2e
