/*
 * Runs the culldirs binary as a child process, on plain pipes or on a pseudo-terminal, and builds
 * and inspects the file trees it works on. Both runners prepare a ChildPlan, fork, hand over to
 * exec_child, and learn from a close-on-exec pipe whether the program started. They then collect
 * output until the run ends or its time is up, reap the child and fill in a result record. The
 * file helpers mostly act on a link itself rather than on its target, and snapshot turns a tree
 * into text that can be compared. Trouble in the harness is mostly reported with ADD_FAILURE,
 * which marks the test as failed but lets it go on.
 */
#include "e2e_support.h"

#include "expected_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; child_environment walks the array to copy the
// test's own environment.
extern char** environ;

namespace e2e {

// The program prints a credit line between these two texts. It has no constant here, because
// banner_length accepts any non-empty line in that place.
const char* const BANNER_TITLE = "CULLDIRS (Directory culler) for OS/2 and DOS\n";
const char* const BANNER_VERSION = "Version 1.02\n\n";

std::string culldirs_binary()
{
    return CULLDIRS_BINARY;
}

std::string usage_text()
{
    return expected_output::USAGE;
}

std::string test_banner()
{
    return expected_output::test_banner();
}

std::string status_line(const std::string& path)
{
    return expected_output::status(path);
}

std::string blank_status_line()
{
    return expected_output::BLANK_STATUS;
}

std::string deleted_line(const std::string& path)
{
    return expected_output::deleted(path);
}

std::string question(const std::string& path)
{
    return "Unable to remove " + path + ", Are you sure (Y/N)? ";
}

// Length of the banner at the front of `out`, or 0 when it is not there.
static size_t banner_length(const std::string& out)
{
    // print_banner puts out an empty line before the title, and BANNER_TITLE does not contain that
    // newline.
    std::string head = std::string("\n") + BANNER_TITLE;
    if (out.compare(0, head.size(), head) != 0)
        return 0;
    // The search starts just past the title, so it finds the end of the credit line. A newline
    // found right at head.size() means that line is empty, which counts as no banner.
    size_t credit_end = out.find('\n', head.size());
    if (credit_end == std::string::npos || credit_end == head.size())
        return 0;
    size_t version_at = credit_end + 1;
    std::string version = BANNER_VERSION;
    if (out.compare(version_at, version.size(), version) != 0)
        return 0;
    // A banner that matched has a length above 0, so callers can take 0 to mean that it is absent.
    return version_at + version.size();
}

::testing::AssertionResult has_banner(const std::string& out)
{
    if (banner_length(out) != 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the output does not begin with the banner: \""
                                         << visible(out) << "\"";
}

std::string after_banner(const std::string& out)
{
    // Without a banner the whole output comes back behind a marker, so a comparison with the
    // expected text fails and still shows what was printed.
    size_t length = banner_length(out);
    if (length == 0)
        return "<no banner> " + out;
    return out.substr(length);
}

std::string visible(const std::string& text)
{
    std::string shown;
    // Reading the bytes as unsigned keeps those from 0x80 up positive; as a negative char they
    // would be widened to more than two hex digits. An escape byte becomes \x1b, and a backslash
    // is doubled so that it cannot be confused with the start of such a code.
    for (unsigned char c : text) {
        switch (c) {
        case '\r': shown += "\\r"; break;
        case '\n': shown += "\\n"; break;
        case '\t': shown += "\\t"; break;
        case '\\': shown += "\\\\"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char code[8];
                std::snprintf(code, sizeof code, "\\x%02x", c);
                shown += code;
            } else {
                shown += static_cast<char>(c);
            }
        }
    }
    return shown;
}

int count_of(const std::string& haystack, const std::string& needle)
{
    // An empty needle is found at every position and would not move the search forward, so the
    // loop below would not end.
    if (needle.empty())
        return 0;
    int count = 0;
    // The search goes on behind the whole match, so overlapping matches count once: "aa" occurs
    // once in "aaa".
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}

// Gives the form in which the program shows a path: "/tmp/a/" becomes "C:\tmp\a", or "C:\TMP\A"
// with upper. Just the ASCII letters change case.
std::string dos_path(const std::string& posix_path, bool upper)
{
    std::string shown = "C:";
    if (posix_path.empty() || posix_path == "/")
        return shown + "\\";
    for (char c : posix_path) {
        if (c == '/')
            c = '\\';
        else if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        shown += c;
    }
    // One trailing separator is dropped, but "C:\" has three characters and keeps its own, since
    // that names the root directory.
    if (shown.size() > 3 && shown.back() == '\\')
        shown.pop_back();
    return shown;
}

// ---------------------------------------------------------------------------
// Child processes

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock is used, so setting the system time during a run neither shortens nor stretches
// a timeout.
int elapsed_ms(Clock::time_point since)
{
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

double elapsed_seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Folds both kinds of ending into one number, as shells do: an exit status stays as it is, and
// death by signal gives 128 plus the signal, so SIGKILL reads as 137.
int status_of(int wait_status)
{
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return -1;
}

// The environment of the child: ours, with the overrides and removals.
std::vector<std::string> child_environment(const RunOptions& options, const std::string& cwd)
{
    // The map holds one value for a name, so an override replaces the inherited entry instead of
    // standing beside it. The order of the steps sets the priority: inherited values, then
    // removals, then PWD, then options.env, which can therefore bring back a removed name or
    // replace PWD.
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals)
            continue;
        // The split is at the first "=", so a value may itself contain that character.
        merged[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
    }
    for (const std::string& name : options.unset_env)
        merged.erase(name);
    // exec_child changes the directory, so the inherited PWD would name the directory of the test
    // instead.
    merged["PWD"] = cwd;
    for (const auto& [name, value] : options.env)
        merged[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : merged)
        result.push_back(name + "=" + value);
    return result;
}

// Everything the child needs, prepared before fork() so that the child only
// makes system calls.
struct ChildPlan {
    std::string binary;
    std::vector<std::string> argv_text;
    std::vector<std::string> envp_text;
    // These pointers lead into the strings of argv_text and envp_text. Those vectors must not
    // change once the pointers are taken, and a copied plan would still point into the strings of
    // the original.
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::string cwd;
    bool as_nobody = false;
    uid_t uid = 0;
    gid_t gid = 0;

    ChildPlan(const std::vector<std::string>& args, const std::string& directory,
              const RunOptions& options)
        : binary(culldirs_binary()), envp_text(child_environment(options, directory)),
          cwd(directory),
          as_nobody(options.as_nobody)
    {
        argv_text.push_back(binary);
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        for (std::string& text : argv_text)
            argv.push_back(text.data());
        // execve finds the end of both arrays by a null pointer.
        argv.push_back(nullptr);
        for (std::string& text : envp_text)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        // The look-up of the user and group may read files and allocate memory, so it is done here
        // and not between fork and exec.
        if (as_nobody) {
            uid = nobody_uid();
            gid = nobody_gid();
        }
    }
};

// In the child: change directory and user, then exec.  On failure the
// errno goes down `report_fd` and the child ends with status 127.
[[noreturn]] void exec_child(const ChildPlan& plan, int report_fd)
{
    // The program starts as from an interactive shell: every signal at its
    // default and none blocked.  A test suite run in the background of a
    // shell has SIGINT and SIGQUIT ignored, and the child would inherit that.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        signal(signal_number, SIG_DFL);
    // A blocked signal mask survives exec just as ignored signals do, so it is emptied as well.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    int error = 0;
    // The directory is entered before the user changes, so this step still has the rights of the
    // test's own user.
    if (chdir(plan.cwd.c_str()) != 0)
        error = errno;
    if (!error && plan.as_nobody) {
        // The order matters: once the user ID is given up, the process no longer has the right to
        // change its groups. All three IDs are set, so the old user cannot be taken back.
        if (setgroups(0, nullptr) != 0 || setresgid(plan.gid, plan.gid, plan.gid) != 0 ||
            setresuid(plan.uid, plan.uid, plan.uid) != 0)
            error = errno;
    }
    if (!error) {
        // A successful execve does not return, so the lines below run just for a failure here or
        // in an earlier step.
        execve(plan.binary.c_str(), plan.argv.data(), plan.envp.data());
        error = errno;
    }
    ssize_t ignored = write(report_fd, &error, sizeof error);
    (void)ignored;
    // _exit skips the exit handlers and the stdio buffers copied from the test process, which
    // would otherwise be run and written a second time.
    _exit(127);
}

// Reads what the exec report pipe says: 0 when the exec went through.
int exec_error(int report_fd)
{
    int error = 0;
    ssize_t got;
    do {
        // This blocks until the child writes an errno or its exec closes the last write end, which
        // reads as 0 bytes. The caller must have closed its own write end first, or the end would
        // not come.
        got = read(report_fd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report_fd);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Appends what can be read from `fd` now; false once it is at its end (or
// fails, as a pty master does with EIO when the slave side is gone).
bool drain(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        // The descriptor must be non-blocking; otherwise this read would wait for more output once
        // the available bytes are used up.
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing is waiting at the moment, but the other side is still open, so the caller should
        // poll again.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

void set_nonblocking(int fd)
{
    // The flags already set are read first and kept, since F_SETFL replaces the whole set.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void report_exec_failure(int error)
{
    if (error)
        ADD_FAILURE() << "could not start " << culldirs_binary() << ": " << std::strerror(error);
}

// `stty -g` of the terminal whose slave side is `slave_name`.
std::string stty_of(const std::string& slave_name)
{
    // The child gives stty the terminal as its standard input, which is the terminal stty reports
    // on. Failures come back as text in angle brackets, so they show up when the settings before
    // and after a run are compared.
    int out_pipe[2];
    if (pipe(out_pipe) != 0)
        return "<no pipe>";
    pid_t pid = fork();
    if (pid == 0) {
        // O_NOCTTY keeps the opened terminal from becoming the controlling terminal of this
        // process.
        int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0)
            _exit(126);
        dup2(slave, 0);
        dup2(out_pipe[1], 1);
        close(out_pipe[0]);
        close(out_pipe[1]);
        execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent's write end must be closed before the loop, or the read below would not reach the
    // end of the pipe.
    close(out_pipe[1]);
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = read(out_pipe[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
    close(out_pipe[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // Status 126 means the child could not open the terminal, 127 that stty could not be started.
    if (status_of(wait_status) != 0)
        return "<stty failed: " + std::to_string(status_of(wait_status)) + ">";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// True when the terminal is out of canonical mode, i.e. the program has set
// it up to read a single key.
bool terminal_is_raw(const std::string& slave_name)
{
    // The device is opened anew by name for a single look and closed again. A terminal that cannot
    // be opened counts as not raw, so a waiting caller just tries again.
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0)
        return false;
    termios settings{};
    bool raw = tcgetattr(slave, &settings) == 0 && !(settings.c_lflag & ICANON);
    close(slave);
    return raw;
}

void write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // A write may take just part of the text, so the loop goes on from what was accepted. An
        // error other than an interruption ends it without a message.
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<size_t>(put);
    }
}

}  // namespace

RunResult run_culldirs(const std::vector<std::string>& args, const std::string& cwd,
                       const std::map<std::string, std::string>& env)
{
    RunOptions options;
    options.env = env;
    return run_culldirs(args, cwd, options);
}

// Runs the program without a terminal. The loop below ends when both output pipes are at their
// end, not when the child exits, and the exit status is fetched after that.
RunResult run_culldirs(const std::vector<std::string>& args, const std::string& cwd,
                       const RunOptions& options)
{
    RunResult result;
    ChildPlan plan(args, cwd, options);
    int out_pipe[2], err_pipe[2], report_pipe[2];
    // Just the report pipe and the input file close themselves on exec. For the report pipe that
    // closing is the sign that the program has started.
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe2(report_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    int null_fd = open(options.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (null_fd < 0) {
        ADD_FAILURE() << "cannot open " << options.stdin_path << ": " << std::strerror(errno);
        return result;
    }
    // The clock starts before the fork, so the time needed to start the program counts towards the
    // timeout.
    auto started = Clock::now();
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        // The child leads a session and process group of its own, so the kill of -pid below also
        // reaches processes it started and spares the test. It has no controlling terminal either.
        setsid();
        // The copy made by dup2 does not inherit the close-on-exec flag, so descriptor 0 stays
        // open in the program although null_fd closes.
        dup2(null_fd, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        close(report_pipe[0]);
        exec_child(plan, report_pipe[1]);
    }
    close(null_fd);
    // As long as the parent held these write ends, the pipes would not come to their end and the
    // loop below would run into its timeout.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(report_pipe[1]);
    report_exec_failure(exec_error(report_pipe[0]));
    set_nonblocking(out_pipe[0]);
    set_nonblocking(err_pipe[0]);

    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        int left = options.timeout_ms - elapsed_ms(started);
        if (left <= 0) {
            result.timed_out = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        // poll skips an entry with a negative descriptor. A finished pipe left in the list would
        // report its hang-up at once on every call and turn the wait into a busy loop.
        if (!out_open)
            fds[0].fd = -1;
        if (!err_open)
            fds[1].fd = -1;
        // A wait lasts at most 100 ms, and less when less time is left: with 40 ms to go it waits
        // 40. After an interruption revents is still 0 from the initialiser, so neither pipe is
        // read.
        int ready = poll(fds, 2, left < 100 ? left : 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            out_open = drain(out_pipe[0], result.out);
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            err_open = drain(err_pipe[0], result.err);
    }
    // After a kill there may still be output in the pipes; on a pipe already at its end this reads
    // nothing more.
    drain(out_pipe[0], result.out);
    drain(err_pipe[0], result.err);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    result.status = status_of(wait_status);
    result.seconds = elapsed_seconds(started);
    if (result.timed_out)
        ADD_FAILURE() << "culldirs did not end within " << options.timeout_ms
                      << " ms; it printed: \"" << visible(result.out) << "\"";
    return result;
}

PtyResult run_culldirs_on_pty(const std::vector<std::string>& args, const std::string& cwd,
                              const std::string& keys, const PtyOptions& options)
{
    // Each character becomes a step of its own, so "yn" answers the first prompt with "y" and the
    // second with "n".
    std::vector<PtyStep> steps;
    for (char key : keys)
        steps.push_back(PtyStep{std::string(1, key), 0});
    return run_culldirs_on_pty(args, cwd, steps, options);
}

// Runs the program on a terminal and plays one step for each prompt it shows: keys to type or a
// signal to send. Standard error goes through a separate pipe and stays out of the transcript.
// Prompts beyond the last step get no answer, so the run then goes on until the program ends or
// the timeout stops it.
PtyResult run_culldirs_on_pty(const std::vector<std::string>& args, const std::string& cwd,
                              const std::vector<PtyStep>& steps, const PtyOptions& options)
{
    PtyResult result;
    const RunOptions& run = options.run;
    ChildPlan plan(args, cwd, run);
    int err_pipe[2], report_pipe[2], go_pipe[2];
    if (pipe(err_pipe) != 0 || pipe2(report_pipe, O_CLOEXEC) != 0 ||
        pipe2(go_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    int master = -1;
    // forkpty makes the child a session leader with the slave side as its controlling terminal and
    // as descriptors 0 to 2. Its process group has the number pid, which the kills of -pid below
    // rely on.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        dup2(err_pipe[1], 2);
        close(err_pipe[0]);
        close(err_pipe[1]);
        close(report_pipe[0]);
        // The child drops its own write end of the go pipe, so its wait also ends if the parent
        // goes away without sending the byte.
        close(go_pipe[1]);
        // Wait until the parent has read the terminal's settings.
        char go;
        while (read(go_pipe[0], &go, 1) < 0 && errno == EINTR) {
        }
        exec_child(plan, report_pipe[1]);
    }
    close(err_pipe[1]);
    close(report_pipe[1]);
    close(go_pipe[0]);
    std::string slave_name = ptsname(master) ? ptsname(master) : "";
    // The device belongs to the test's user at first; with this change of owner the program can
    // open its terminal by name after it has become nobody.
    if (run.as_nobody)
        (void)chown(slave_name.c_str(), plan.uid, static_cast<gid_t>(-1));
    // The settings are recorded while the child still waits on the go pipe, so nothing the program
    // does to the terminal can be in them.
    result.stty_before = stty_of(slave_name);
    auto started = Clock::now();
    write_all(go_pipe[1], "g");
    close(go_pipe[1]);
    report_exec_failure(exec_error(report_pipe[0]));
    set_nonblocking(master);
    set_nonblocking(err_pipe[0]);

    size_t scanned = 0;          // how far the transcript was searched for the prompt
    bool master_open = true;
    bool exited = false;
    int wait_status = 0;
    // The step whose keys were typed last, when no output has come since.
    std::string pending_keys;
    size_t pending_length = 0;
    int pending_since_ms = 0;
    int retypes = 0;

    while (!exited) {
        if (elapsed_ms(started) > run.timeout_ms) {
            result.timed_out = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{master_open ? master : -1, POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        // The short wait also sets the pace for the waitpid check below, as neither descriptor is
        // sure to report the exit of the child.
        poll(fds, 2, 10);
        if (master_open)
            master_open = drain(master, result.transcript);
        drain(err_pipe[0], result.err);

        for (size_t at = result.transcript.find(options.prompt, scanned); at != std::string::npos;
             at = result.transcript.find(options.prompt, scanned)) {
            // scanned moves just past a prompt that was found. None is counted twice, and a prompt
            // split over two reads is found once its second half has arrived.
            scanned = at + options.prompt.size();
            ++result.prompts_seen;
        }

        pid_t waited = waitpid(pid, &wait_status, WNOHANG);
        if (waited == pid) {
            exited = true;
            break;
        }

        // A key typed while the program flushed the type-ahead is lost: the
        // program then echoes nothing.  Type it again.
        if (!pending_keys.empty()) {
            // Any growth of the transcript since the key was typed is taken as the program's
            // answer to it.
            if (result.transcript.size() > pending_length) {
                // After 700 ms of silence the keys are typed again, at most four times, and the
                // waiting period starts anew after each repeat.
                pending_keys.clear();
            } else if (elapsed_ms(started) - pending_since_ms > 700 && retypes < 4) {
                ++retypes;
                write_all(master, pending_keys);
                pending_since_ms = elapsed_ms(started);
            }
        }

        // One step is taken per pass, and just while there are more prompts than steps taken. With
        // two prompts seen and one step taken, the second step follows now.
        if (result.prompts_seen > result.steps_taken &&
            result.steps_taken < static_cast<int>(steps.size())) {
            const PtyStep& step = steps[static_cast<size_t>(result.steps_taken)];
            ++result.steps_taken;
            if (step.signal) {
                // Give the program the moment it needs to set up the terminal
                // for the key, so that the signal comes while it waits.
                for (int i = 0; i < 200 && !terminal_is_raw(slave_name); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                kill(-pid, step.signal);
            } else {
                // A key typed before the program has switched the terminal to single-key input
                // could be flushed as type-ahead. The wait for the switch lasts about a second at
                // most (200 times 5 ms), and the key is sent even if it was not seen.
                for (int i = 0; i < 200 && !terminal_is_raw(slave_name); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Output that arrived during the wait is taken in before the length is noted;
                // otherwise it would later pass for the echo of the key.
                drain(master, result.transcript);
                pending_keys = step.keys;
                pending_length = result.transcript.size();
                pending_since_ms = elapsed_ms(started);
                retypes = 0;
                write_all(master, step.keys);
            }
        }
    }
    if (!exited) {
        // After a timeout the killed child is still to be reaped, and its status is wanted for the
        // result.
        while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
        }
    }
    // What the program wrote just before it ended.
    for (int i = 0; i < 5 && drain(master, result.transcript); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The program's own count of prompts includes any in that last output.
    for (size_t at = result.transcript.find(options.prompt, scanned); at != std::string::npos;
         at = result.transcript.find(options.prompt, scanned)) {
        scanned = at + options.prompt.size();
        ++result.prompts_seen;
    }
    result.status = status_of(wait_status);
    result.seconds = elapsed_seconds(started);
    // The master must still be open here: the slave device goes away with it, and stty_of opens
    // that device by name.
    result.stty_after = stty_of(slave_name);
    drain(err_pipe[0], result.err);
    close(err_pipe[0]);
    close(master);
    if (result.timed_out)
        ADD_FAILURE() << "culldirs did not end within " << run.timeout_ms
                      << " ms on the terminal; it printed: \"" << visible(result.transcript)
                      << "\"";
    return result;
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Runs a program (no shell) and gives its exit status.
int run_program(const std::vector<std::string>& words)
{
    // execvp takes pointers to writable characters, so the words are copied. It searches PATH for
    // the program, and its standard error remains that of the test, so complaints of the tool stay
    // visible.
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        execvp(argv[0], argv.data());
        // A program that cannot be started thus shows up as status 127, the value shells use for
        // it.
        _exit(127);
    }
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    return status_of(wait_status);
}

}  // namespace

TempDir::TempDir(const std::string& prefix)
{
    // mkdtemp replaces the six X in place and creates the directory with mode 0700, so another
    // user cannot enter it until a test widens the mode.
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return;
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The path is empty when mkdtemp failed, and then there is nothing to remove.
    if (path_.empty())
        return;
    // Modes back first; chmod -R and rm -r act on links, never through them,
    // and rm stays on this file system, so nothing mounted below is touched.
    run_program({"chmod", "-R", "u+rwX", path_});
    run_program({"rm", "-rf", "--one-file-system", path_});
}

std::string TempDir::operator/(const std::string& relative) const
{
    return path_ + "/" + relative;
}

void write_file(const std::string& path, const std::string& text)
{
    // O_NOFOLLOW makes the open fail on a symbolic link instead of writing through it to the
    // target. An existing file is emptied and keeps its mode; a new one gets 0644 less the umask.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "cannot create " << path << ": " << std::strerror(errno);
        return;
    }
    write_all(fd, text);
    close(fd);
}

std::string read_file(const std::string& path)
{
    // With O_NONBLOCK a FIFO without a writer opens at once and reads as empty instead of hanging
    // the test. A file that cannot be opened gives the same empty text as an empty one.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return "";
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

void make_dir(const std::string& path, mode_t mode)
{
    // The umask may take bits from the mode given to mkdir, so the exact mode is set again by
    // chmod.
    if (mkdir(path.c_str(), mode) != 0)
        ADD_FAILURE() << "mkdir " << path << ": " << std::strerror(errno);
    else
        chmod(path.c_str(), mode);
}

void make_fifo(const std::string& path)
{
    if (mkfifo(path.c_str(), 0644) != 0)
        ADD_FAILURE() << "mkfifo " << path << ": " << std::strerror(errno);
}

void make_symlink(const std::string& target, const std::string& link_path)
{
    // The target is stored as written and need not exist, so dangling links can be made; a
    // relative one counts from the directory of the link.
    if (symlink(target.c_str(), link_path.c_str()) != 0)
        ADD_FAILURE() << "symlink " << link_path << ": " << std::strerror(errno);
}

void make_hard_link(const std::string& existing, const std::string& new_path)
{
    if (link(existing.c_str(), new_path.c_str()) != 0)
        ADD_FAILURE() << "link " << new_path << ": " << std::strerror(errno);
}

void set_mtime(const std::string& path, std::time_t when)
{
    // Access and modification time both get whole seconds, and the flag below dates a symbolic
    // link itself, not its target.
    timespec times[2] = {{when, 0}, {when, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        ADD_FAILURE() << "utimensat " << path << ": " << std::strerror(errno);
}

void set_mtime_days_ago(const std::string& path, int days)
{
    // A day here is exactly 86400 seconds back from this moment, not a calendar day;
    // midnight_days_ago counts calendar days.
    set_mtime(path, std::time(nullptr) - static_cast<std::time_t>(days) * 24 * 60 * 60);
}

void touch_d(const std::string& path, const std::string& date_text)
{
    // With -h, touch dates a symbolic link itself, as set_mtime does.
    int status = run_program({"touch", "-h", "-d", date_text, path});
    if (status != 0)
        ADD_FAILURE() << "touch -d '" << date_text << "' " << path << " gave " << status;
}

std::time_t mtime_of(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return -1;
    return info.st_mtime;
}

std::time_t midnight_days_ago(int days)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_sec = 0;
    local.tm_min = 0;
    local.tm_hour = 0;
    // mktime brings a day outside the month back into range: on 5 March of a common year, 30 days
    // ago gives day -25, which becomes 3 February.
    local.tm_mday -= days;
    // The value -1 lets mktime find out whether daylight-saving time applies on the target day;
    // cutoff_from_days keeps today's flag instead.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::time_t local_time_of(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // The record counts years from 1900 and months from 0, so 25 December 1992 is stored as year
    // 92, month 11, day 25.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

bool exists(const std::string& path)
{
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link whose target is gone still exists here.
    return lstat(path.c_str(), &info) == 0;
}

int mode_of(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return -1;
    // The mask drops the file type and keeps the set-ID and sticky bits along with the
    // permissions: 040755 gives 0755.
    return static_cast<int>(info.st_mode & 07777);
}

void set_mode(const std::string& path, mode_t mode)
{
    // chmod follows a symbolic link, so this changes the target, unlike mode_of, which reads the
    // link.
    if (chmod(path.c_str(), mode) != 0)
        ADD_FAILURE() << "chmod " << path << ": " << std::strerror(errno);
}

std::vector<std::string> list_dir(const std::string& path)
{
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    // A directory that cannot be opened gives the same empty list as one without entries.
    if (!directory)
        return names;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(directory);
    // readdir gives names in no fixed order, so they are sorted to make results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds a line for each entry below root and then goes down into directories. The shown path is
// relative to root, so two trees in different places can be compared. As lstat does not follow
// links, a link to a directory is listed but not entered, and a loop of links cannot trap the
// walk.
static void describe_below(const std::string& root, const std::string& relative,
                           std::vector<std::string>& lines)
{
    std::string here = relative.empty() ? root : root + "/" + relative;
    for (const std::string& name : list_dir(here)) {
        std::string path = here + "/" + name;
        std::string shown = relative.empty() ? name : relative + "/" + name;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            lines.push_back(shown + " <vanished>");
            continue;
        }
        char type = S_ISDIR(info.st_mode)    ? 'd'
                    : S_ISLNK(info.st_mode)  ? 'l'
                    : S_ISREG(info.st_mode)  ? 'f'
                    : S_ISFIFO(info.st_mode) ? 'p'
                                             : '?';
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        // The size and link count of a directory depend on the file system and its entries, so
        // both are written as 0. Its modification time is kept. A line reads like "a/b f 0644 12",
        // followed by the time and the link count.
        std::string line = shown + " " + type + " " + mode + " " +
                           std::to_string(S_ISDIR(info.st_mode) ? 0 : info.st_size) + " " +
                           std::to_string(info.st_mtime) + " links=" +
                           std::to_string(S_ISDIR(info.st_mode) ? 0 : info.st_nlink);
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            // readlink does not end the text with a null, so the target is built from the length
            // it returns, and a failure gives an empty target.
            ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
            line += " -> " + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
        }
        lines.push_back(line);
        if (S_ISDIR(info.st_mode))
            describe_below(root, shown, lines);
    }
}

// The root itself has no line; just what lies below it is described.
std::string snapshot(const std::string& root)
{
    std::vector<std::string> lines;
    describe_below(root, "", lines);
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

uid_t nobody_uid()
{
    passwd* user = getpwnam("nobody");
    // 65534 is the number commonly used for this user, taken when the user database does not know
    // the name.
    return user ? user->pw_uid : 65534;
}

gid_t nobody_gid()
{
    // Systems differ in the name of this group, so both names are tried before the number is used.
    if (group* grp = getgrnam("nogroup"))
        return grp->gr_gid;
    if (group* grp = getgrnam("nobody"))
        return grp->gr_gid;
    return 65534;
}

}  // namespace e2e
