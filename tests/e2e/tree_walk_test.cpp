// The tree walk of the binary (-R, -D) on real trees: the order of passes
// and removals, and everything that keeps the walk inside the start
// directory: links, mounts, other processes that move directories or swap
// them for links while it runs, names that differ only in letter case,
// paths too long to hold, and siblings that cannot be entered.

#include "e2e_support.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

// The longest full path the POSIX build holds, its terminating NUL included.
constexpr int PATH_CAPACITY = 4096;

void old_file(const std::string& path, const std::string& text = "old")
{
    write_file(path, text);
    set_mtime_days_ago(path, 100);
}

// The offset of `needle` in `haystack`, failing the test when it is absent.
size_t where(const std::string& haystack, const std::string& needle)
{
    size_t at = haystack.find(needle);
    EXPECT_NE(at, std::string::npos) << "missing \"" << visible(needle) << "\" in\n"
                                     << visible(haystack);
    return at;
}

class TreeWalk : public E2eTest {
protected:
    std::string start = dir / "start";

    void SetUp() override { make_dir(start); }

    // The program run in the start directory on every file of it.
    RunResult walk(const std::string& options, int timeout_ms = 10000)
    {
        RunOptions run;
        run.timeout_ms = timeout_ms;
        return run_culldirs({options, "-N30", "*.*"}, start, run);
    }

    // How the program names an entry below the start directory.
    std::string shown(const std::string& relative) const
    {
        return dos_path(start + (relative.empty() ? "" : "/" + relative));
    }
};

// ---------------------------------------------------------------------------
// Order

TEST_F(TreeWalk, RemovesAnEmptiedTreeDeepestFirstAndKeepsTheStart)
{
    make_dir(start + "/a");
    make_dir(start + "/a/a1");
    make_dir(start + "/a/a1/a2");
    make_dir(start + "/b");
    old_file(start + "/a/a1/a2/f2.txt");
    old_file(start + "/a/a1/f1.txt");
    old_file(start + "/a/fa.txt");
    old_file(start + "/b/fb.txt");
    old_file(start + "/top.txt");

    RunResult r = walk("-RDL");
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << visible(r.out);
    EXPECT_TRUE(exists(start));
    EXPECT_EQ(list_dir(start), std::vector<std::string>{});

    // Each file deleted once, each directory removed once.
    for (const char* file : {"a/a1/a2/f2.txt", "a/a1/f1.txt", "a/fa.txt", "b/fb.txt", "top.txt"})
        EXPECT_EQ(count_of(r.out, deleted_line(shown(file))), 1) << file;
    for (const char* sub : {"a/a1/a2", "a/a1", "a", "b"})
        EXPECT_EQ(count_of(r.out, "\r" + shown(sub) + " is REMOVED\n"), 1) << sub;
    EXPECT_EQ(count_of(r.out, " is REMOVED\n"), 4) << "the start directory is never removed";

    // A directory's files go after those of its subdirectories, and a
    // directory is removed after its own pass, before its parent's
    // removal; the start directory's files go last.
    std::string out = r.out;
    EXPECT_LT(where(out, deleted_line(shown("a/a1/a2/f2.txt"))),
              where(out, deleted_line(shown("a/a1/f1.txt"))));
    EXPECT_LT(where(out, deleted_line(shown("a/a1/f1.txt"))),
              where(out, deleted_line(shown("a/fa.txt"))));
    EXPECT_LT(where(out, deleted_line(shown("a/a1/f1.txt"))), where(out, shown("a/a1/a2") + " is REMOVED"));
    EXPECT_LT(where(out, shown("a/a1/a2") + " is REMOVED"), where(out, shown("a/a1") + " is REMOVED"));
    EXPECT_LT(where(out, shown("a/a1") + " is REMOVED"), where(out, shown("a") + " is REMOVED"));
    for (const char* file : {"a/a1/a2/f2.txt", "a/a1/f1.txt", "a/fa.txt", "b/fb.txt"})
        EXPECT_LT(where(out, deleted_line(shown(file))), where(out, deleted_line(shown("top.txt"))));
}

TEST_F(TreeWalk, KeepsEveryDirectoryOnThePathToAFileThatStays)
{
    make_dir(start + "/a");
    make_dir(start + "/a/b");
    make_dir(start + "/c");
    write_file(start + "/a/b/new.txt", "new");  // written now: after the cutoff
    old_file(start + "/a/old.txt");
    old_file(start + "/c/old.txt");

    RunResult r = walk("-RD");
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(read_file(start + "/a/b/new.txt"), "new");
    EXPECT_FALSE(exists(start + "/a/old.txt"));
    EXPECT_FALSE(exists(start + "/c"));
    EXPECT_EQ(count_of(r.out, "Unable to remove direcory: " + shown("a/b") + "\n"), 1) << visible(r.out);
    EXPECT_EQ(count_of(r.out, "Unable to remove direcory: " + shown("a") + "\n"), 1) << visible(r.out);
    EXPECT_EQ(r.status, 1);
}

// ---------------------------------------------------------------------------
// Links and mounts

TEST_F(TreeWalk, ALinkToAnOutsideDirectoryIsAFileNeverEntered)
{
    struct Case {
        const char* name;
        int link_age_days;
        bool link_removed;
    };
    for (const Case& c : {Case{"old link", 100, true}, Case{"new link", 0, false}}) {
        SCOPED_TRACE(c.name);
        TempDir area;
        std::string outside = area / "outside";
        std::string inside = area / "start";
        make_dir(outside);
        make_dir(outside + "/sub");
        old_file(outside + "/f.txt");
        old_file(outside + "/sub/g.txt");
        make_dir(inside);
        make_dir(inside + "/real");
        old_file(inside + "/real/h.txt");
        make_symlink(outside, inside + "/link");
        set_mtime_days_ago(inside + "/link", c.link_age_days);
        std::string before = snapshot(outside);

        RunResult r = run_culldirs({"-RD", "-N30", "*.*"}, inside);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(snapshot(outside), before) << visible(r.out);
        EXPECT_EQ(exists(inside + "/link"), !c.link_removed);
        EXPECT_FALSE(exists(inside + "/real"));
    }
}

// Unmounts (lazily) when it goes, so the temporary directory can be removed
// without reaching into what was mounted.
struct Mounted {
    std::string point;
    ~Mounted()
    {
        if (!point.empty())
            umount2(point.c_str(), MNT_DETACH);
    }
};

TEST_F(TreeWalk, AMountInsideTheTreeIsLeftUntouchedAndItsParentKept)
{
    struct Case {
        const char* name;
        bool bind;
    };
    for (const Case& c : {Case{"tmpfs", false}, Case{"bind mount of an outside directory", true}}) {
        SCOPED_TRACE(c.name);
        TempDir area;
        std::string inside = area / "start";
        std::string parent = inside + "/p";
        std::string point = parent + "/m";
        std::string source = area / "source";
        make_dir(inside);
        make_dir(parent);
        make_dir(point);
        make_dir(source);
        old_file(parent + "/f.txt");
        make_dir(inside + "/q");
        old_file(inside + "/q/g.txt");

        Mounted mounted;
        int status = c.bind ? mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr)
                            : mount("culldirs-test", point.c_str(), "tmpfs", 0, "size=1m");
        if (status != 0)
            GTEST_SKIP() << "cannot mount here (" << std::strerror(errno)
                         << "): the mount cases need CAP_SYS_ADMIN";
        mounted.point = point;
        make_dir(point + "/deep");
        old_file(point + "/deep/x.txt");
        old_file(point + "/y.txt");
        std::string before = snapshot(point);

        RunResult r = run_culldirs({"-RD", "-N30", "*.*"}, inside);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(snapshot(point), before) << visible(r.out);
        EXPECT_TRUE(exists(parent)) << "the parent of a mount is kept";
        EXPECT_FALSE(exists(parent + "/f.txt")) << "the parent's own files are passed";
        EXPECT_FALSE(exists(inside + "/q"));
    }
}

// ---------------------------------------------------------------------------
// Other processes at work while the walk runs

// A tree below `root` that keeps the walk busy for a while: `width`
// directories of `depth` levels with old files at every level.
void busy_tree(const std::string& root, int width, int depth)
{
    for (int i = 0; i < width; ++i) {
        std::string path = root + "/w" + std::to_string(i);
        for (int level = 0; level < depth; ++level) {
            make_dir(path);
            for (int f = 0; f < 3; ++f)
                old_file(path + "/f" + std::to_string(f) + ".txt");
            path += "/l" + std::to_string(level);
        }
    }
}

TEST_F(TreeWalk, RaceASubdirectorySwappedForALinkToOutside)
{
    std::string outside = dir / "outside";
    make_dir(outside);
    make_dir(outside + "/sub");
    old_file(outside + "/precious.txt");
    old_file(outside + "/sub/precious.txt");
    make_dir(outside + "/empty");
    const std::string before = snapshot(outside);

    const int runs = 50;
    int swaps = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int run = 0; run < runs && std::chrono::steady_clock::now() < deadline; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::string inside = dir / ("start" + std::to_string(run));
        std::string victim = inside + "/victim";
        std::string swap = inside + "/swap";
        make_dir(inside);
        busy_tree(inside, 3, 4);
        make_dir(victim);
        busy_tree(victim, 2, 3);
        make_symlink(outside, swap);
        set_mtime_days_ago(swap, 100);

        // Trades the directory and the link back and forth by name; when the
        // walk has removed the link, it is put back.
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop.load()) {
                if (renameat2(AT_FDCWD, victim.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps;
                else if (symlink(outside.c_str(), swap.c_str()) != 0)
                    (void)symlink(outside.c_str(), victim.c_str());
            }
        });
        RunResult r = run_culldirs({"-RD", "-N30", "*.*"}, inside);
        stop = true;
        swapper.join();
        ASSERT_FALSE(r.timed_out);
        ASSERT_EQ(snapshot(outside), before) << visible(r.out);
    }
    EXPECT_GT(swaps, 0) << "the swapper never got to swap";
}

TEST_F(TreeWalk, RaceTheCurrentDirectoryMovedAboveTheStart)
{
    // dir/outer is where a climb through ".." of the moved directory would
    // lead; dir/top.txt is beside the start directory.
    std::string outer = dir / "outer";
    make_dir(outer);
    make_dir(outer + "/keep");
    old_file(outer + "/precious.txt");
    old_file(outer + "/keep/precious.txt");
    old_file(dir / "top.txt", "top");
    const std::string before = snapshot(outer);

    const int runs = 50;
    int moved = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int run = 0; run < runs && std::chrono::steady_clock::now() < deadline; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::string inside = dir / ("start" + std::to_string(run));
        std::string target = inside + "/a/b";
        std::string away = outer + "/moved" + std::to_string(run);
        make_dir(inside);
        make_dir(inside + "/a");
        make_dir(target);
        busy_tree(target, 2, 3);
        old_file(target + "/fb.txt");
        busy_tree(inside, 2, 2);

        // The directory is moved the moment the walk opens it to go in.
        int watch_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch_fd, 0);
        ASSERT_GE(inotify_add_watch(watch_fd, target.c_str(), IN_OPEN), 0);
        std::atomic<bool> stop{false};
        std::thread mover([&] {
            pollfd p{watch_fd, POLLIN, 0};
            while (!stop.load()) {
                if (poll(&p, 1, 10) > 0) {
                    if (rename(target.c_str(), away.c_str()) == 0)
                        ++moved;
                    return;
                }
            }
        });
        RunResult r = run_culldirs({"-RD", "-N30", "*.*"}, inside);
        stop = true;
        mover.join();
        close(watch_fd);
        ASSERT_FALSE(r.timed_out);

        // What the moved directory held was inside the start directory when
        // it was taken; everything that was outside from the first is intact.
        std::string now = snapshot(outer);
        std::string without_moved;
        for (size_t line = 0; line < now.size();) {
            size_t end = now.find('\n', line) + 1;
            if (now.compare(line, 5, "moved") != 0)
                without_moved += now.substr(line, end - line);
            line = end;
        }
        ASSERT_EQ(without_moved, before) << visible(r.out);
        ASSERT_EQ(read_file(dir / "top.txt"), "top");
        ASSERT_TRUE(exists(inside)) << "the start directory is never removed";
    }
    EXPECT_GT(moved, 0) << "the walk never opened the watched directory";
}

// ---------------------------------------------------------------------------
// How entries are removed

std::string shell_quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST_F(TreeWalk, UnderStraceNoRemovalIsGivenAPathWithASlash)
{
    if (system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    make_dir(start + "/a");
    make_dir(start + "/a/b");
    make_dir(start + "/c");
    old_file(start + "/a/b/f.txt");
    old_file(start + "/a/f.txt");
    old_file(start + "/c/f.txt");
    old_file(start + "/f.txt");
    make_symlink(dir / "nowhere", start + "/a/dangling");
    set_mtime_days_ago(start + "/a/dangling", 100);

    std::string trace = dir / "trace.txt";
    std::string command = "cd " + shell_quoted(start) + " && timeout 20 strace -f -s 4096 -o " +
                          shell_quoted(trace) + " -e trace=unlink,unlinkat,rmdir " +
                          shell_quoted(culldirs_binary()) + " -RD -N30 '*.*' </dev/null >/dev/null 2>&1";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    ASSERT_EQ(list_dir(start), std::vector<std::string>{}) << "the run did not clean the tree";

    // pid unlinkat(AT_FDCWD, "name", AT_REMOVEDIR) = 0, or unlink("name")
    std::regex call(R"((unlink|unlinkat|rmdir)\((?:[^,"]*, )?"([^"]*)\")");
    std::ifstream lines(trace);
    std::string line;
    int removals = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, call))
            continue;
        ++removals;
        EXPECT_EQ(m[2].str().find('/'), std::string::npos) << line;
    }
    // 5 files and 3 directories.
    EXPECT_GE(removals, 8) << read_file(trace);
}

// ---------------------------------------------------------------------------
// Names and paths

TEST_F(TreeWalk, DirectoriesThatDifferOnlyInCaseAreEachWalkedOnce)
{
    for (const char* name : {"Next", "NEXT", "next"}) {
        make_dir(start + "/" + name);
        make_dir(start + "/" + name + "/In");
        old_file(start + "/" + name + "/f.txt");
        old_file(start + "/" + name + "/In/g.txt");
    }

    RunResult r = walk("-RDL", 10000);
    ASSERT_FALSE(r.timed_out) << "the walk did not end";
    EXPECT_EQ(r.status, 0) << visible(r.out);
    EXPECT_EQ(list_dir(start), std::vector<std::string>{});
    for (const char* name : {"Next", "NEXT", "next"}) {
        std::string sub = name;
        EXPECT_EQ(count_of(r.out, deleted_line(shown(sub + "/f.txt"))), 1) << visible(r.out);
        EXPECT_EQ(count_of(r.out, deleted_line(shown(sub + "/In/g.txt"))), 1) << visible(r.out);
        EXPECT_EQ(count_of(r.out, "\r" + shown(sub) + " is REMOVED\n"), 1) << visible(r.out);
    }
}

TEST_F(TreeWalk, AnEntryTooDeepToNameIsReportedAndItsParentsKept)
{
    // A chain of directories with long names, each level one backslash and
    // 201 characters more.  The start directory's name is padded so that
    // the deepest level that fits leaves room for the name of its file:
    // only the directory below it is too long to name.
    const std::string long_name(200, 'd');
    const size_t step = 1 + long_name.size() + 1;
    const size_t most = PATH_CAPACITY - 1;
    const size_t base = dos_path(dir.path()).size() + 1;
    size_t pad = 5;
    while ((most - (base + pad)) % step < 20)
        ++pad;
    start = dir / std::string(pad, 's');
    make_dir(start);
    const int first_too_long = static_cast<int>((most - (base + pad)) / step);
    const int levels = first_too_long + 3;

    // Made relative to each other: the full path grows beyond what the
    // kernel takes in one path.
    std::vector<int> fds;
    int fd = open(start.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    const timespec old_times[2] = {{std::time(nullptr) - 100 * 86400, 0},
                                   {std::time(nullptr) - 100 * 86400, 0}};
    for (int level = 0; level < levels; ++level) {
        std::string name = long_name + std::to_string(level % 10);
        ASSERT_EQ(mkdirat(fds.back(), name.c_str(), 0755), 0);
        int next = openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        fds.push_back(next);
        int file = openat(next, "f.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(futimens(file, old_times), 0);
        close(file);
    }
    make_dir(start + "/other");
    old_file(start + "/other/f.txt");

    RunResult r = walk("-RD");
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists(start + "/other")) << "the rest of the tree is cleaned";

    // One line names the entry that cannot be entered; it is the only
    // message that is not about a directory kept.
    std::string blocked = long_name + std::to_string(first_too_long % 10);
    std::vector<std::string> messages;
    for (size_t at = 0; (at = r.out.find("Unable", at)) != std::string::npos;) {
        size_t end = r.out.find('\n', at);
        messages.push_back(r.out.substr(at, end - at));
        at = end;
    }
    int naming = 0;
    for (const std::string& message : messages) {
        if (message.rfind("Unable to remove direcory: ", 0) == 0)
            continue;
        EXPECT_NE(message.find(blocked), std::string::npos) << message;
        ++naming;
    }
    EXPECT_EQ(naming, 1) << visible(r.out);

    // Levels above it were passed and kept; from it down nothing changed.
    for (int level = 0; level < levels; ++level) {
        struct stat st;
        bool has_file = fstatat(fds[static_cast<size_t>(level) + 1], "f.txt", &st, 0) == 0;
        EXPECT_EQ(has_file, level >= first_too_long) << "level " << level;
        std::string name = long_name + std::to_string(level % 10);
        EXPECT_EQ(fstatat(fds[static_cast<size_t>(level)], name.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0)
            << "level " << level << " was removed";
    }
    for (int open_fd : fds)
        close(open_fd);
}

TEST_F(TreeWalk, ASiblingThatCannotBeEnteredIsPassedOverAndTheRestCleaned)
{
    // The program runs as nobody.  One directory, not the first one the
    // search reports, stays root's with mode 0700: a plain directory to the
    // search (a mode without the owner's write bit would make it read-only,
    // and such a directory is never entered at all), but nobody cannot go
    // in.
    set_mode(dir.path(), 0755);
    const int count = 6;
    for (int i = 0; i < count; ++i) {
        std::string sub = start + "/s" + std::to_string(i);
        make_dir(sub);
        old_file(sub + "/f.txt");
        make_dir(sub + "/in");
        old_file(sub + "/in/g.txt");
    }
    old_file(start + "/top.txt");
    ASSERT_EQ(system(("chown -R nobody " + shell_quoted(start)).c_str()), 0);

    std::vector<std::string> order;
    DIR* listing = opendir(start.c_str());
    ASSERT_NE(listing, nullptr);
    while (dirent* entry = readdir(listing))
        if (entry->d_name[0] == 's')
            order.push_back(entry->d_name);
    closedir(listing);
    ASSERT_EQ(order.size(), static_cast<size_t>(count));
    const std::string closed = order[1];
    ASSERT_EQ(system(("chown -R root " + shell_quoted(start + "/" + closed)).c_str()), 0);
    set_mode(start + "/" + closed, 0700);

    RunOptions run;
    run.as_nobody = true;
    RunResult r = run_culldirs({"-RDL", "-N30", "*.*"}, start, run);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(list_dir(start), std::vector<std::string>{closed}) << visible(r.out);
    EXPECT_EQ(count_of(r.out, "Unable to find " + shown(closed) + " as a directory\n"), 1)
        << visible(r.out);
    for (const std::string& sub : order) {
        if (sub == closed)
            continue;
        EXPECT_EQ(count_of(r.out, deleted_line(shown(sub + "/in/g.txt"))), 1) << sub;
        EXPECT_EQ(count_of(r.out, "\r" + shown(sub) + " is REMOVED\n"), 1) << sub;
    }
    EXPECT_EQ(count_of(r.out, deleted_line(shown("top.txt"))), 1);
    EXPECT_EQ(read_file(start + "/" + closed + "/f.txt"), "old");
}

// Where statx is refused (an old kernel, a sandbox), a bind mount is still
// told from a plain directory though it is on the same device: by its mount
// ID from name_to_handle_at, and where that is refused too, from
// /proc/self/fdinfo.  strace makes the calls fail as such a system would.
TEST_F(TreeWalk, AMountInsideTheTreeIsLeftUntouchedWhenStatxIsRefused)
{
    if (system("strace -f -o /dev/null -e inject=statx:error=EPERM true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is missing or cannot trace and inject here";
    struct Case {
        const char* name;
        const char* refused;  // the calls made to fail
        const char* error;
    };
    for (const Case& c : {Case{"statx refused", "statx", "EPERM"},
                          Case{"statx missing", "statx", "ENOSYS"},
                          Case{"statx and name_to_handle_at refused", "statx,name_to_handle_at", "EPERM"}}) {
        SCOPED_TRACE(c.name);
        TempDir area;
        std::string inside = area / "start";
        std::string parent = inside + "/p";
        std::string point = parent + "/m";
        std::string outside = area / "outside";
        make_dir(inside);
        make_dir(parent);
        make_dir(point);
        make_dir(outside);
        old_file(parent + "/f.txt");
        make_dir(inside + "/q");
        old_file(inside + "/q/g.txt");
        make_dir(outside + "/deep");
        old_file(outside + "/deep/x.txt");
        old_file(outside + "/y.txt");

        Mounted mounted;
        if (mount(outside.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "cannot mount here (" << std::strerror(errno)
                         << "): the bind mount needs CAP_SYS_ADMIN";
        mounted.point = point;
        std::string before = snapshot(outside);

        std::string output = area / "out.txt";
        std::string command = "cd " + shell_quoted(inside) +
                              " && timeout 20 strace -f -o /dev/null -e inject=" + c.refused +
                              ":error=" + c.error + " " + shell_quoted(culldirs_binary()) +
                              " -RDL -N30 " + shell_quoted(inside + "/*.*") + " </dev/null >" +
                              shell_quoted(output) + " 2>&1";
        int status = system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        std::string out = read_file(output);
        EXPECT_EQ(snapshot(outside), before) << visible(out);
        EXPECT_EQ(count_of(out, "DELETED"), 2) << "only f.txt and g.txt\n" << visible(out);
        EXPECT_TRUE(exists(parent)) << "the parent of a mount is kept";
        EXPECT_FALSE(exists(parent + "/f.txt")) << "the parent's own files are passed";
        EXPECT_FALSE(exists(inside + "/q")) << visible(out);
    }
}

}  // namespace
