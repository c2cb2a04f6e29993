// The keyboard: read_key_echo, one keystroke from the controlling terminal.
//
// The key is read from /dev/tty, never from standard input, so a run from
// cron or with input from a file or a pipe has no keyboard and the answer to
// the question is no.  The terminal is put into non-canonical mode without
// echo for the one key, type-ahead is thrown away first, and a key that
// sends several bytes at once (an arrow, a function key, a character of more
// than one byte) counts as one key that is neither "Y" nor "y".
//
// The terminal's settings are put back on every way out: on return, and
// from the handlers of the signals that may come while the question waits.
// A signal that ends the process restores them and then takes its default
// action; a stop signal restores them, stops, and on continuing in the
// foreground sets the key-reading mode again.

#include "platform/posix/posix_host.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int ESCAPE = 0x1B;

// How long the bytes of one key may take to follow each other.
constexpr int FOLLOWING_BYTE_MS = 30;

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int STOPPING_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int ENDING_COUNT = sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0];
constexpr int STOPPING_COUNT = sizeof STOPPING_SIGNALS / sizeof STOPPING_SIGNALS[0];
constexpr int HANDLED_COUNT = ENDING_COUNT + STOPPING_COUNT + 1;  // and SIGCONT

// What the handlers work on, set while a key is being read.
volatile sig_atomic_t terminal = -1;
struct termios saved_settings;
struct termios key_settings;

int handled_signals[HANDLED_COUNT];
struct sigaction previous_actions[HANDLED_COUNT];
int installed[HANDLED_COUNT];

}  // namespace

static void restore_settings()
{
    if (terminal >= 0)
        tcsetattr(terminal, TCSANOW, &saved_settings);
}

// Only a process in the foreground may set the terminal; one continued in
// the background leaves it to the shell.
static void set_key_mode_if_foreground()
{
    if (terminal >= 0 && tcgetpgrp(terminal) == getpgrp())
        tcsetattr(terminal, TCSANOW, &key_settings);
}

static void take_default_action(int signal_number)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
}

static void on_ending_signal(int signal_number)
{
    restore_settings();
    take_default_action(signal_number);
}

static void on_stopping_signal(int signal_number);

static void install_handler(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    // No handler of these interrupts another.
    sigemptyset(&action.sa_mask);
    for (int other : ENDING_SIGNALS)
        sigaddset(&action.sa_mask, other);
    for (int other : STOPPING_SIGNALS)
        sigaddset(&action.sa_mask, other);
    sigaddset(&action.sa_mask, SIGCONT);
    sigaction(signal_number, &action, nullptr);
}

static void on_stopping_signal(int signal_number)
{
    int saved_errno = errno;
    restore_settings();
    take_default_action(signal_number);  // stops here until continued
    install_handler(signal_number, on_stopping_signal);
    set_key_mode_if_foreground();
    errno = saved_errno;
}

static void on_continue(int)
{
    int saved_errno = errno;
    set_key_mode_if_foreground();
    errno = saved_errno;
}

static void install_handlers()
{
    int count = 0;
    for (int signal_number : ENDING_SIGNALS)
        handled_signals[count++] = signal_number;
    for (int signal_number : STOPPING_SIGNALS)
        handled_signals[count++] = signal_number;
    handled_signals[count++] = SIGCONT;
    for (int i = 0; i < HANDLED_COUNT; ++i) {
        int signal_number = handled_signals[i];
        installed[i] = 0;
        if (sigaction(signal_number, nullptr, &previous_actions[i]) != 0)
            continue;
        // A signal the process was started to ignore stays ignored.
        if (previous_actions[i].sa_handler == SIG_IGN)
            continue;
        void (*handler)(int) = signal_number == SIGCONT ? on_continue
                               : i < ENDING_COUNT      ? on_ending_signal
                                                       : on_stopping_signal;
        install_handler(signal_number, handler);
        installed[i] = 1;
    }
}

static void restore_handlers()
{
    for (int i = 0; i < HANDLED_COUNT; ++i)
        if (installed[i])
            sigaction(handled_signals[i], &previous_actions[i], nullptr);
}

// 1 when another byte arrives within the time the bytes of one key take.
static int byte_follows(int descriptor)
{
    struct pollfd waiting = {descriptor, POLLIN, 0};
    int ready;
    do {
        ready = poll(&waiting, 1, FOLLOWING_BYTE_MS);
    } while (ready == -1 && errno == EINTR);
    return ready > 0 && (waiting.revents & POLLIN);
}

// Reads the one key; its byte, 0 for a key of several bytes, -1 when none
// can be read.
static int read_one_key(int descriptor)
{
    unsigned char byte;
    ssize_t got;
    do {
        got = read(descriptor, &byte, 1);
    } while (got == -1 && errno == EINTR);
    if (got != 1)
        return -1;
    int several = byte == ESCAPE;
    // Throw away the rest of the key, however long it is.
    for (int i = 0; i < 64 && byte_follows(descriptor); ++i) {
        unsigned char rest[16];
        if (read(descriptor, rest, sizeof rest) <= 0)
            break;
        several = 1;
    }
    if (several)
        return 0;
    if (byte >= 0x20 && byte < 0x7F) {
        ssize_t echoed;
        do {
            echoed = write(descriptor, &byte, 1);
        } while (echoed == -1 && errno == EINTR);
    }
    return byte;
}

int read_key_echo()
{
    output_flush();
    int descriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor == -1)
        return -1;
    if (tcgetattr(descriptor, &saved_settings) != 0) {
        close(descriptor);
        return -1;
    }
    key_settings = saved_settings;
    key_settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;

    terminal = descriptor;
    install_handlers();
    int key = -1;
    if (tcsetattr(descriptor, TCSANOW, &key_settings) == 0) {
        tcflush(descriptor, TCIFLUSH);  // type-ahead is not an answer
        key = read_one_key(descriptor);
    }
    tcsetattr(descriptor, TCSADRAIN, &saved_settings);
    restore_handlers();
    terminal = -1;
    close(descriptor);
    return key;
}
