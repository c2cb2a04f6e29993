// The file pass of the binary on real files: selection by modification
// time, test mode and listing, read-only files and the question (on a
// pseudo-terminal and without any terminal), hidden and system entries,
// links, names the program must not act on or print raw, and the cutoff
// given as a date.

#include "e2e_support.h"

#include <algorithm>
#include <csignal>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

// Output on a terminal has "\n" turned into "\r\n" by the terminal; undo it.
std::string without_crlf(const std::string& text)
{
    // A "\r" is dropped just when "\n" comes right after it. The lone "\r" that starts a status
    // line or a "DELETED" line stays, so the result can be compared with what status_line() and
    // deleted_line() build.
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        plain += text[i];
    }
    return plain;
}

// Checks that `out` is `head`, then the `lines` in any order, then `tail`:
// the pass reports files in the order the directory gives them.
::testing::AssertionResult is_in_any_order(const std::string& out, const std::string& head,
                                           std::vector<std::string> lines,
                                           const std::string& tail)
{
    // The lambda captures by reference, so it shows `lines` as they stand when it is called: in
    // the caller's order if head or tail did not fit, sorted if the lines between them differed.
    auto failure = [&]() {
        std::string shown;
        for (const std::string& line : lines)
            shown += visible(line) + " | ";
        return ::testing::AssertionFailure()
               << "\n  got:      \"" << visible(out) << "\"\n  expected: \"" << visible(head)
               << "\" + any order of [" << shown << "] + \"" << visible(tail) << "\"";
    };
    // The size test has to come first. It keeps out.size() - tail.size() from wrapping round below
    // zero, and it stops head and tail from matching the same bytes of a short output.
    if (out.size() < head.size() + tail.size() || out.compare(0, head.size(), head) != 0 ||
        out.compare(out.size() - tail.size(), tail.size(), tail) != 0)
        return failure();
    std::string middle = out.substr(head.size(), out.size() - head.size() - tail.size());
    std::vector<std::string> got;
    // Each piece keeps its "\n", so "\rA DELETED\n\rB DELETED\n" gives two pieces that compare
    // directly with deleted_line(). Text left over without a line end becomes a last piece of its
    // own and is not lost.
    for (size_t start = 0; start < middle.size();) {
        size_t end = middle.find('\n', start);
        end = end == std::string::npos ? middle.size() : end + 1;
        got.push_back(middle.substr(start, end - start));
        start = end;
    }
    // Sorting both sides makes this a comparison of contents with repeats counted: a file reported
    // twice fails, as does a missing or an extra line. An empty `lines` requires that nothing
    // stands between head and tail.
    std::sort(got.begin(), got.end());
    std::sort(lines.begin(), lines.end());
    if (got != lines)
        return failure();
    return ::testing::AssertionSuccess();
}

// googletest builds a new fixture for each test, so each one starts with its own empty `dir`.
// Rounds of a loop inside one test share that directory and have to put back what an earlier round
// removed or changed.
class FilePass : public E2eTest {
protected:
    std::string here() const { return dos_path(dir.path()); }
    // The name is appended as it is, without conversion, so control characters in it stay in the
    // expected text.
    std::string shown(const std::string& name) const { return here() + "\\" + name; }

    // An old read-only file.
    void locked(const std::string& name, const std::string& text = "locked")
    {
        // The order matters: writing the file sets its modification time to now and its mode to
        // 0644, so the age and the read-only mode have to follow.
        write_file(dir / name, text);
        set_mtime_days_ago(dir / name, 100);
        set_mode(dir / name, 0444);
    }
    void old_file(const std::string& name, int days = 100)
    {
        // The file holds its own name as text. Its time is set after the write, which would
        // otherwise make it new again.
        write_file(dir / name, name);
        set_mtime_days_ago(dir / name, days);
    }
};

TEST_F(FilePass, SelectsByModificationTimeAndListsOrTestsAsAsked)
{
    // `deletes` and `lists` are separate because the two do not go together: plain -N30 deletes
    // without a word, while -T lists the same files and leaves them in place.
    struct Case {
        std::vector<std::string> args;
        bool deletes;
        bool lists;      // "DELETED" lines
        bool status;     // status lines (L)
        bool test;       // test banners (T)
    } cases[] = {
        {{"-N30"}, true, false, false, false},
        {{"-N30", "-L"}, true, true, true, false},
        {{"-N30", "-T"}, false, true, false, true},
        {{"-LTN30"}, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The files are written again in each round, because the rounds without T remove old.txt
        // and edge.txt.
        write_file(dir / "old.txt", "old");
        touch_d(dir / "old.txt", "40 days ago");
        write_file(dir / "new.txt", "new");
        set_mtime_days_ago(dir / "new.txt", 20);
        // At the cutoff itself, and one packed step (two seconds) after it.
        write_file(dir / "edge.txt", "edge");
        // With -N30 the cutoff is local midnight at the start of the day 30 days ago, and it is
        // inclusive: edge.txt, exactly on it, is expected to go, while after.txt, two seconds
        // later, has to stay.
        set_mtime(dir / "edge.txt", midnight_days_ago(30));
        write_file(dir / "after.txt", "after");
        set_mtime(dir / "after.txt", midnight_days_ago(30) + 2);
        // A directory whose name matches is never the file pass's business.
        if (!exists(dir / "old.dir"))
            make_dir(dir / "old.dir");
        set_mtime_days_ago(dir / "old.dir", 400);

        RunResult run = run_culldirs(c.args, dir.path());

        // For -LTN30 the whole output is: test banner, status line, the two "DELETED" lines in
        // either order, status line again, blanked status line, an empty line and the test banner.
        // For plain -N30 head, lines and tail are all empty.
        std::string head = (c.test ? test_banner() : "") + (c.status ? status_line(here()) : "");
        std::string tail = (c.status ? status_line(here()) + blank_status_line() : "") +
                           (c.test ? "\n" + test_banner() : "");
        std::vector<std::string> lines;
        if (c.lists)
            lines = {deleted_line(shown("old.txt")), deleted_line(shown("edge.txt"))};
        EXPECT_TRUE(is_in_any_order(after_banner(run.out), head, lines, tail));
        EXPECT_EQ(exists(dir / "old.txt"), !c.deletes);
        EXPECT_EQ(exists(dir / "edge.txt"), !c.deletes);
        EXPECT_TRUE(exists(dir / "new.txt"));
        EXPECT_TRUE(exists(dir / "after.txt"));
        EXPECT_TRUE(exists(dir / "old.dir"));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(FilePass, WithoutNTheCutoffIsTheStartOfTheRun)
{
    old_file("old.txt", 1);
    write_file(dir / "future.txt", "future");
    // A full day ahead leaves a wide margin, so the time the run itself takes cannot bring this
    // file to the cutoff.
    set_mtime(dir / "future.txt", std::time(nullptr) + 24 * 60 * 60);

    RunResult run = run_culldirs({"-T"}, dir.path());

    // One file qualifies, so directory order plays no part and the output can be compared exactly.
    // A line for future.txt would break the match.
    EXPECT_EQ(visible(after_banner(run.out)),
              visible(test_banner() + deleted_line(shown("old.txt")) + "\n" + test_banner()));
    EXPECT_TRUE(exists(dir / "old.txt"));
    EXPECT_TRUE(exists(dir / "future.txt"));
}

TEST_F(FilePass, ReadOnlyFileIsListedInTestModeAndForcedWithO)
{
    // With O the program prints the "Y" after the question itself, since run_culldirs gives it no
    // terminal to type on. The "DELETED" line comes on top of that when L is given too.
    struct Case {
        std::vector<std::string> args;
        std::string expected;   // after the banner
        bool gone;
    } cases[] = {
        {{"-T"}, test_banner() + deleted_line(shown("ro.txt")) + "\n" + test_banner(), false},
        {{"-O"}, question(shown("ro.txt")) + "Y\n", true},
        {{"-OL"},
         status_line(here()) + question(shown("ro.txt")) + "Y\n" + deleted_line(shown("ro.txt")) +
             status_line(here()) + blank_status_line(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        locked("ro.txt");
        RunResult run = run_culldirs(c.args, dir.path());
        EXPECT_EQ(visible(after_banner(run.out)), visible(c.expected));
        EXPECT_EQ(exists(dir / "ro.txt"), !c.gone);
        // A file that survives must still be read-only, which shows that test mode did not touch
        // its mode. It is then made writable so that locked() can write it again in the next
        // round.
        if (!c.gone) {
            EXPECT_EQ(mode_of(dir / "ro.txt"), 0444);
            set_mode(dir / "ro.txt", 0644);
        }
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(FilePass, KeyOnTheTerminalAnswersTheQuestion)
{
    struct Case {
        const char* name;
        std::string key;
        bool gone;
    } cases[] = {
        {"n", "n", false}, {"N", "N", false}, {"Enter", "\r", false}, {"x", "x", false},
        {"y", "y", true},  {"Y", "Y", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        locked("ro.txt", "keep me");
        // Taken before the run, so that a refused question can be shown to leave the time as well
        // as the mode and the text alone.
        std::time_t written = mtime_of(dir / "ro.txt");

        // The pattern is in capitals and the file is ro.txt, so the test also relies on names
        // being matched without regard to case.
        PtyResult run = run_culldirs_on_pty({"-L", "*.TXT"}, dir.path(), {PtyStep{c.key, 0}});

        std::string transcript = without_crlf(run.transcript);
        EXPECT_EQ(run.prompts_seen, 1) << visible(transcript);
        size_t asked = transcript.find(question(shown("ro.txt")));
        // This has to be an ASSERT: with npos the offset computed on the next line would be
        // meaningless.
        ASSERT_NE(asked, std::string::npos) << visible(transcript);
        std::string after = transcript.substr(asked + question(shown("ro.txt")).size());
        // For "n" the text after the question has to begin with "n\n". For Enter, which is itself
        // a "\r", the echo is not checked and the test looks at the outcome alone.
        if (c.key != "\r") {
            EXPECT_EQ(after.compare(0, 2, c.key + "\n"), 0)
                << "the key and a line end after the question: " << visible(after);
        }
        EXPECT_EQ(after.find(deleted_line(shown("ro.txt"))) != std::string::npos, c.gone)
            << visible(after);
        EXPECT_EQ(exists(dir / "ro.txt"), !c.gone);
        if (!c.gone) {
            EXPECT_EQ(mode_of(dir / "ro.txt"), 0444);
            EXPECT_EQ(read_file(dir / "ro.txt"), "keep me");
            EXPECT_EQ(mtime_of(dir / "ro.txt"), written);
            set_mode(dir / "ro.txt", 0644);
        }
        EXPECT_EQ(run.status, 0);
        // The program takes the terminal out of canonical mode to read a single key. Equal `stty
        // -g` texts show that it put every setting in them back, whichever key was pressed.
        EXPECT_EQ(run.stty_after, run.stty_before);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(FilePass, KeyOfSeveralBytesIsOneKeyAndNotYes)
{
    locked("first.txt");
    locked("second.txt");

    // The first step types the three bytes an up arrow sends. If they were read as three separate
    // keys, the leftover "[" would answer the second question as a no, and the file that "y" was
    // meant for would still be there.
    PtyResult run = run_culldirs_on_pty({"*.TXT"}, dir.path(),
                                        {PtyStep{"\x1b[A", 0}, PtyStep{"y", 0}});

    std::string transcript = without_crlf(run.transcript);
    ASSERT_EQ(run.prompts_seen, 2) << visible(transcript);
    // The directory decides which file comes first, so the order of the questions is read from the
    // transcript before checking which file each answer applied to.
    size_t at_first = transcript.find(question(shown("first.txt")));
    size_t at_second = transcript.find(question(shown("second.txt")));
    ASSERT_NE(at_first, std::string::npos);
    ASSERT_NE(at_second, std::string::npos);
    std::string asked_first = at_first < at_second ? "first.txt" : "second.txt";
    std::string asked_second = at_first < at_second ? "second.txt" : "first.txt";
    EXPECT_TRUE(exists(dir / asked_first)) << "the arrow key was taken for yes";
    EXPECT_EQ(mode_of(dir / asked_first), 0444);
    EXPECT_FALSE(exists(dir / asked_second)) << "the \"y\" did not answer the second question";
    EXPECT_EQ(run.stty_after, run.stty_before);
}

TEST_F(FilePass, WithoutATerminalNothingIsForcedAndNothingWaits)
{
    // Standard input that says yes must not be read as the answer.
    TempDir elsewhere;
    write_file(elsewhere / "yes", "y\ny\n");
    // The explicit std::string gives both elements the same type, which the braced list in a
    // range-based for needs.
    for (const std::string& input : {std::string("/dev/null"), elsewhere / "yes"}) {
        SCOPED_TRACE(input);
        locked("ro.txt");
        RunOptions options;
        options.stdin_path = input;
        // Two limits work together: the child is killed after five seconds, so a run that waits
        // cannot hang the suite, and the check for under two seconds catches a shorter wait that
        // ends by itself.
        options.timeout_ms = 5000;

        RunResult run = run_culldirs({"-L", "*.TXT"}, dir.path(), options);

        EXPECT_FALSE(run.timed_out);
        EXPECT_LT(run.seconds, 2.0);
        // The question is followed by a bare line end: no key is echoed and no "DELETED" line
        // appears. The exit status is still 0, so a question nobody could answer counts as a no
        // and not as an error.
        EXPECT_EQ(visible(after_banner(run.out)),
                  visible(status_line(here()) + question(shown("ro.txt")) + "\n" +
                          status_line(here()) + blank_status_line()));
        EXPECT_TRUE(exists(dir / "ro.txt"));
        EXPECT_EQ(mode_of(dir / "ro.txt"), 0444);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        set_mode(dir / "ro.txt", 0644);
    }
}

// Dotfiles are hidden, FIFOs system entries; one that is both needs both
// letters.  A FIFO is never opened: a run that opened it would block here.
TEST_F(FilePass, HiddenAndSystemEntriesOnlyWithTheirLetters)
{
    // The four flags stand for neither attribute, hidden, system, and both. With -LH or -LS the
    // dotted FIFO stays, because one of its two letters is missing.
    struct Case {
        const char* args;
        bool plain_gone, dotfile_gone, fifo_gone, dotfifo_gone;
    } cases[] = {
        {"-L", true, false, false, false},   {"-LH", true, true, false, false},
        {"-LS", true, false, true, false},   {"-LHS", true, true, true, true},
        {"-TS", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Entries that survived the round before still have their old time, so they are made again
        // only when they are gone.
        if (!exists(dir / "plain"))
            old_file("plain");
        if (!exists(dir / ".dotfile"))
            old_file(".dotfile");
        for (const char* fifo : {"pipe", ".pipe"}) {
            if (!exists(dir / fifo))
                make_fifo(dir / fifo);
            set_mtime_days_ago(dir / fifo, 100);
        }
        RunOptions options;
        options.timeout_ms = 5000;

        RunResult run = run_culldirs({c.args}, dir.path(), options);

        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(exists(dir / "plain"), !c.plain_gone);
        EXPECT_EQ(exists(dir / ".dotfile"), !c.dotfile_gone);
        EXPECT_EQ(exists(dir / "pipe"), !c.fifo_gone);
        EXPECT_EQ(exists(dir / ".pipe"), !c.dotfifo_gone);
        // Listed and removed are the same thing except under -TS, which lists the plain FIFO but
        // removes nothing. The dotted FIFO is not listed there either, since H is missing.
        bool listed_pipe = std::string(c.args) == "-TS" || c.fifo_gone;
        // The search text holds the full path, with a backslash right before "pipe", so a line for
        // ".pipe" cannot be taken for it.
        EXPECT_EQ(run.out.find(deleted_line(shown("pipe"))) != std::string::npos, listed_pipe);
        EXPECT_EQ(run.out.find(deleted_line(shown(".dotfile"))) != std::string::npos,
                  c.dotfile_gone);
        EXPECT_EQ(run.out.find(deleted_line(shown(".pipe"))) != std::string::npos,
                  c.dotfifo_gone);
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(FilePass, MatchingLinksAreRemovedAndTheirTargetsKept)
{
    TempDir outside;
    write_file(outside / "target.txt", "target");
    write_file(outside / "locked.txt", "locked");
    set_mode(outside / "locked.txt", 0444);
    make_dir(outside / "tdir");
    write_file(outside / "tdir/inner.txt", "inner");
    // Times are set after everything has been created, because adding inner.txt to tdir renews the
    // directory's own modification time.
    for (const char* name : {"target.txt", "locked.txt", "tdir", "tdir/inner.txt"})
        set_mtime_days_ago(outside / name, 100);
    make_symlink(outside / "target.txt", dir / "to-file");
    make_symlink(outside / "locked.txt", dir / "to-locked");
    make_symlink(outside / "tdir", dir / "to-dir");
    make_symlink(outside / "none", dir / "dangling");
    // set_mtime_days_ago changes the link itself, so this works for the dangling link too and
    // leaves the times of the targets alone.
    for (const char* name : {"to-file", "to-locked", "to-dir", "dangling"})
        set_mtime_days_ago(dir / name, 100);
    // The snapshot covers modes and modification times as well as names, so it would also show a
    // chmod that went through to-locked to its target.
    std::string outside_before = snapshot(outside.path());

    RunResult run = run_culldirs({"-L", "-O"}, dir.path());

    // No question is expected, although to-locked points to a read-only file: the mode of the
    // target does not make the link a read-only entry.
    EXPECT_TRUE(is_in_any_order(after_banner(run.out), status_line(here()),
                                {deleted_line(shown("to-file")), deleted_line(shown("to-locked")),
                                 deleted_line(shown("to-dir")), deleted_line(shown("dangling"))},
                                status_line(here()) + blank_status_line()));
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(snapshot(outside.path()), outside_before);
    EXPECT_EQ(run.status, 0);
}

TEST_F(FilePass, NameHoldingABackslashIsLeftAlone)
{
    // The C++ escape stands for one backslash, so the name on disk is a\b.txt. Shown as a DOS path
    // it would look just like a file b.txt in a directory a.
    old_file("a\\b.txt");
    old_file("c.txt");

    // The order is needed: -T leaves c.txt in place for the -L run, which then deletes it. Finding
    // c.txt in both outputs shows that the pass did run and skipped just the other name.
    for (const char* args : {"-T", "-L"}) {
        SCOPED_TRACE(args);
        RunResult run = run_culldirs({args, "*.*"}, dir.path());
        EXPECT_EQ(run.out.find("a\\b"), std::string::npos) << visible(run.out);
        EXPECT_NE(run.out.find(deleted_line(shown("c.txt"))), std::string::npos);
        EXPECT_TRUE(exists(dir / "a\\b.txt"));
        EXPECT_EQ(run.status, 0);
    }
    EXPECT_FALSE(exists(dir / "c.txt"));
}

TEST_F(FilePass, ControlCharactersInNamesReachATerminalAsQuestionMarks)
{
    // A hex escape in a string literal takes in all hex digits that follow it. These end correctly
    // because "[", "]" and "." are not hex digits; a letter from a to f put right after one would
    // change the byte.
    const std::string evil = "evil\x1b[31mred\x07.txt";
    // Each control byte becomes one question mark, and the printable rest of the sequence stays:
    // "\x1b[31m" is shown as "?[31m".
    const std::string evil_shown = "evil?[31mred?.txt";
    const std::string locked_name = "ro\x1b]0;title\x7f.txt";
    const std::string locked_shown = "ro?]0;title?.txt";

    // Into a pipe the bytes stay as they are.
    old_file(evil);
    RunResult piped = run_culldirs({"-T", "*.TXT"}, dir.path());
    EXPECT_EQ(visible(after_banner(piped.out)),
              visible(test_banner() + deleted_line(shown(evil)) + "\n" + test_banner()));

    // On a terminal: the listing and the question.
    locked(locked_name);
    // The single "n" is enough, because just the read-only file raises a question; the writable
    // one is deleted and listed without asking.
    PtyResult shown_run = run_culldirs_on_pty({"-L", "*.TXT"}, dir.path(), "n");
    std::string transcript = without_crlf(shown_run.transcript);
    EXPECT_NE(transcript.find(deleted_line(shown(evil_shown))), std::string::npos)
        << visible(transcript);
    EXPECT_NE(transcript.find(question(shown(locked_shown))), std::string::npos)
        << visible(transcript);
    for (char control : {'\x1b', '\x07', '\x7f'})
        EXPECT_EQ(transcript.find(control), std::string::npos)
            << "raw control byte " << static_cast<int>(control) << " in " << visible(transcript);
    // The question marks are for display alone: the file is removed under its real name, raw bytes
    // included.
    EXPECT_FALSE(exists(dir / evil));
    EXPECT_TRUE(exists(dir / locked_name));
}

// The mode of a file with two names is shared with the other name, here
// outside the directory: forcing it would change that file too.
TEST_F(FilePass, ReadOnlyFileWithTwoLinksKeepsItsModeEvenWithO)
{
    TempDir outside;
    locked("shared.txt", "shared");
    // Both directories are made under /tmp, which matters because a hard link cannot cross file
    // systems. The two names share one inode, and with it one mode and one modification time.
    make_hard_link(dir / "shared.txt", outside / "other-name.txt");

    RunResult run = run_culldirs({"-OL", "*.TXT"}, dir.path());

    // The "Y" is printed because O answers the question, but no "DELETED" line follows it.
    EXPECT_EQ(visible(after_banner(run.out)),
              visible(status_line(here()) + question(shown("shared.txt")) + "Y\n" +
                      status_line(here()) + blank_status_line()));
    EXPECT_TRUE(exists(dir / "shared.txt"));
    EXPECT_EQ(mode_of(dir / "shared.txt"), 0444);
    EXPECT_EQ(mode_of(outside / "other-name.txt"), 0444);
    EXPECT_EQ(read_file(outside / "other-name.txt"), "shared");
    EXPECT_EQ(run.status, 1) << "a file the user agreed to force was left in place";
}

TEST_F(FilePass, TerminalSettingsAreRestoredWhenInterruptedAtTheQuestion)
{
    // Ctrl-C is typed as the byte 0x03 and so passes through the terminal, while the other cases
    // send the signal straight to the process group. An empty `keys` goes with each of those
    // signals.
    struct Case {
        const char* name;
        PtyStep step;
    } cases[] = {
        {"CtrlCTyped", {"\x03", 0}},
        {"SIGINT", {"", SIGINT}},
        {"SIGTERM", {"", SIGTERM}},
        {"SIGHUP", {"", SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        locked("ro.txt");

        PtyResult run = run_culldirs_on_pty({"*.TXT"}, dir.path(), {c.step});

        EXPECT_FALSE(run.timed_out);
        // One step taken means that the question had come out, so the interruption did not hit the
        // program before it got that far.
        EXPECT_EQ(run.steps_taken, 1);
        // `stty -g` prints its settings without a "<". A text holding one would not be real
        // settings, and finding it unchanged afterwards would prove nothing.
        EXPECT_EQ(run.stty_before.find('<'), std::string::npos) << run.stty_before;
        EXPECT_EQ(run.stty_after, run.stty_before);
        EXPECT_TRUE(exists(dir / "ro.txt"));
        EXPECT_EQ(mode_of(dir / "ro.txt"), 0444);
        set_mode(dir / "ro.txt", 0644);
    }
}

// The date is read in the time zone of the run; in UTC there is no daylight
// saving to move midnight.
TEST_F(FilePass, CutoffGivenAsADate)
{
    // The two arrays run in parallel, from the oldest time to the newest. That is why one number,
    // `deleted`, can describe the result of a case.
    const char* names[] = {"before.txt", "midnight.txt", "two-seconds-after.txt", "later.txt"};
    const char* times[] = {"1992-12-24 12:00:00 UTC", "1992-12-25 00:00:00 UTC",
                           "1992-12-25 00:00:02 UTC", "1992-12-26 12:00:00 UTC"};
    // -N12/25/92 puts the cutoff at 00:00:00 on that day, so before.txt and midnight.txt go, which
    // makes 2. A day later two-seconds-after.txt goes too, which makes 3. 1/1/80 is accepted but
    // older than all four files; 12/31/79 and the four-digit year are refused, and then nothing
    // may be deleted.
    struct Case {
        const char* arg;
        int deleted;     // how many of names[], from the first, are deleted
        bool message;    // "Unable to determine experation date"
    } cases[] = {
        {"-N12/25/92", 2, false},
        {"-N12-25-92", 2, false},
        {"-N12\\25\\92", 2, false},
        {"-N12/26/92", 3, false},
        {"-N1/1/80", 0, false},
        {"-N12/31/79", 0, true},
        {"-N1/15/2024", 0, true},
    };
    // TZ is set for the child alone. The file times name UTC themselves, so the result does not
    // depend on the zone the tests run in.
    RunOptions utc;
    utc.env["TZ"] = "UTC";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        // All four files are written and dated again in each round, since earlier rounds deleted
        // some of them.
        for (int i = 0; i < 4; ++i) {
            write_file(dir / names[i], names[i]);
            touch_d(dir / names[i], times[i]);
        }

        RunResult run = run_culldirs({c.arg, "*.TXT"}, dir.path(), utc);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(exists(dir / names[i]), i >= c.deleted) << names[i];
        // Without L or T a run with a usable date prints nothing after the banner, even when it
        // deletes files. A refused date gives the one message and exit status 1.
        EXPECT_EQ(visible(after_banner(run.out)),
                  visible(c.message ? "Unable to determine experation date\n" : ""));
        EXPECT_EQ(run.status, c.message ? 1 : 0);
    }
}

}  // namespace
